/*
 * Keeps per-id entries and a queue of unclaimed messages under one mutex. offer() stamps each
 * message with a rising sequence number and either fills a pending entry and wakes waiters, or
 * queues it. wait() and take() collect a filled entry. takeQueued() and takeAllQueued() hand
 * queued messages to the drain in arrival order.
 */
#include "PendingTable.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace vx::Internal {

bool PendingTable::add(const QString& id) {
    QMutexLocker locker(&m_mutex);
    if (m_pending.contains(id))
        return false;
    m_pending.insert(id, Entry());
    return true;
}

bool PendingTable::contains(const QString& id) const {
    QMutexLocker locker(&m_mutex);
    return m_pending.contains(id);
}

bool PendingTable::wait(const QString& id, int timeoutMs, const std::function<bool()>& up, Message* answer) {
    // Started before the lock; a negative timeout becomes 0, so the loop checks once and gives up.
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    QMutexLocker locker(&m_mutex);
    for (;;) {
        auto it = m_pending.find(id);
        // The entry was removed (remove() or another call) while waiting: reported as no answer.
        if (it == m_pending.end())
            return false;
        if (it->answered) {
            if (answer)
                *answer = it->answer;
            m_pending.erase(it);
            return true;
        }
        // Timeout and the connection check are tested on each wake-up, under the mutex.
        if (deadline.hasExpired() || (up && !up())) {
            m_pending.erase(it);
            return false;
        }
        // Releases the mutex while blocked; offer() or wakeAll() wake it.
        m_arrived.wait(&m_mutex, deadline);
    }
}

PendingTable::Offer PendingTable::offer(const QString& id, const QJsonObject& body) {
    QMutexLocker locker(&m_mutex);
    // Counted for claimed and queued messages alike, so a queued message older than an answer has
    // a lower number.
    const quint64 seq = ++m_seq;
    auto it = m_pending.find(id);
    // A second answer for an entry already answered is not overwritten but queued.
    if (it != m_pending.end() && !it->answered) {
        it->answered = true;
        it->answer = Message{seq, body};
        m_arrived.wakeAll();
        return Offer::Claimed;
    }
    m_queued.append(Message{seq, body});
    // Only the first message after a drain reports QueuedFirst, so one drain is posted per batch.
    if (m_drainPosted)
        return Offer::Queued;
    m_drainPosted = true;
    return Offer::QueuedFirst;
}

PendingTable::State PendingTable::take(const QString& id, Message* answer) {
    QMutexLocker locker(&m_mutex);
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return State::Gone;
    if (!it->answered)
        return State::Waiting;
    if (answer)
        *answer = std::move(it->answer);
    m_pending.erase(it);
    return State::Answered;
}

void PendingTable::remove(const QString& id) {
    QMutexLocker locker(&m_mutex);
    m_pending.remove(id);
}

QList<PendingTable::Message> PendingTable::takeQueued(quint64 before) {
    QMutexLocker locker(&m_mutex);
    QList<Message> taken;
    int count = 0;
    // The queue is appended under the lock with rising numbers, so it is in order and the scan can
    // stop at the first message not older than before.
    while (count < m_queued.size() && m_queued.at(count).seq < before)
        ++count;
    taken = m_queued.mid(0, count);
    m_queued.erase(m_queued.begin(), m_queued.begin() + count);
    return taken;
}

QList<PendingTable::Message> PendingTable::takeAllQueued() {
    QMutexLocker locker(&m_mutex);
    QList<Message> taken;
    taken.swap(m_queued);
    // Only the full drain ends the batch; takeQueued() leaves the flag set.
    m_drainPosted = false;
    return taken;
}

void PendingTable::wakeAll() {
    QMutexLocker locker(&m_mutex);
    m_arrived.wakeAll();
}

} // namespace vx::Internal
