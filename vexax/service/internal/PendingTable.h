#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <functional>

namespace vx::Internal {

/*!
 * Hands the service's answers from the thread that reads them to the caller that waits for them.
 *
 * The caller registers a request id. On the reading thread itself it reads until take() has its answer; on
 * any other thread it blocks in wait(). The reading thread offers every message it has parsed. A message
 * whose id is pending is stored with its entry and wakes the waiter, which then copies it into the tree
 * itself. A message nobody waits for is queued; the owner posts one drain to the tree's thread per batch.
 * Every message gets a sequence number, so a waiter can first apply the queued messages that arrived before
 * its answer and keep the order in which the peer sent them.
 */
class PendingTable {
public:
    struct Message {
        quint64 seq = 0;
        QJsonObject body;
    };

    enum class Offer {
        Claimed,     ///< a waiter took it
        Queued,      ///< queued; a drain is posted already
        QueuedFirst, ///< queued as the first of a batch: the caller must post a drain
    };

    /// Registers \a id; false when a request with this id is pending (nothing changes then).
    bool add(const QString& id);
    bool contains(const QString& id) const;

    /*!
     * Blocks until the answer for \a id arrives (true, \a answer filled), or until \a timeoutMs passed or
     * \a up returns false (false). The entry is gone afterwards in every case.
     */
    bool wait(const QString& id, int timeoutMs, const std::function<bool()>& up, Message* answer);

    /// The reading thread: delivers a message with the id \a id.
    Offer offer(const QString& id, const QJsonObject& body);

    enum class State {
        Answered, ///< \a answer filled, the entry gone
        Waiting,
        Gone, ///< no such entry
    };
    /// Without blocking, for a waiter that reads the answers itself: whether the answer for \a id came.
    State take(const QString& id, Message* answer);
    /// Forgets \a id: its waiter gave up.
    void remove(const QString& id);

    /// Takes the queued messages older than \a before, in arrival order.
    QList<Message> takeQueued(quint64 before);
    /// Takes every queued message and ends the batch (the drain itself).
    QList<Message> takeAllQueued();

    /// Wakes every waiter to look at its state again (the connection went down).
    void wakeAll();

private:
    struct Entry {
        bool answered = false;
        Message answer;
    };

    mutable QMutex m_mutex;
    QWaitCondition m_arrived;
    QHash<QString, Entry> m_pending;
    QList<Message> m_queued;
    quint64 m_seq = 0;
    bool m_drainPosted = false;
};

} // namespace vx::Internal
