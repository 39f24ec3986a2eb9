/*
 * Tracks the connection through connectionUp(), connectionDown(), connectionFailed() and
 * closedAtOnce(). It schedules attempts on the single-shot m_retry timer and uses m_stable with
 * m_since to tell a lasting connection from a flapping one. m_logged records the last state
 * logged, so each state is logged only once until it changes.
 */
#include "Reconnector.h"

#include <vexa/core/QLog.h>

namespace vx::Internal {

Reconnector::Reconnector(std::function<void()> attempt, std::function<QString()> address, QObject* parent)
    : QObject(parent)
    , m_attempt(std::move(attempt))
    , m_address(std::move(address)) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // Rechecked when the timer fires, because the connection may have come up or been unwanted
        // since scheduling.
        if (m_wanted && !m_up && m_intervalMs > 0)
            m_attempt();
    });
    m_stable.setSingleShot(true);
    m_stable.setInterval(StableMs);
    connect(&m_stable, &QTimer::timeout, this, [this] {
        // The connection has lasted StableMs: flapping ends and the delayed "connected" line is
        // written.
        m_flapping = false;
        logUp();
    });
}

void Reconnector::setInterval(int ms) {
    m_intervalMs = qMax(0, ms);
    if (m_intervalMs == 0)
        m_retry.stop();
}

void Reconnector::setWanted(bool wanted) {
    m_wanted = wanted;
    if (!wanted)
        m_retry.stop();
}

void Reconnector::connectionUp() {
    m_up = true;
    m_retry.stop();
    // Marks the start so connectionDown() can measure how long the connection lasted.
    m_since.start();
    m_stable.start();
    // While flapping, the "connected" line waits until m_stable fires.
    if (!m_flapping)
        logUp();
}

void Reconnector::connectionDown() {
    const bool wasUp = m_up;
    m_up = false;
    m_stable.stop();
    // For example, up at 0 ms and down at 1200 ms with retrying on counts as flapping; the warning
    // appears once, then nothing more until a connection lasts 5000 ms.
    if (wasUp && m_since.isValid() && m_since.elapsed() < StableMs && m_wanted && m_intervalMs > 0) {
        if (!m_flapping && m_logged != Logged::Down)
            vexa::logW() << "<xservice> the controller at " << m_address()
                         << " closes every connection at once; trying again every " << m_intervalMs
                         << " ms without further log lines";
        m_flapping = true;
        m_logged = Logged::Down;
    } else if (m_logged != Logged::Down && m_logged != Logged::Failed) {
        if (m_wanted && m_intervalMs > 0)
            vexa::logI() << "<xservice> disconnected from " << m_address() << "; trying again every "
                         << m_intervalMs << " ms";
        else
            vexa::logI() << "<xservice> disconnected";
        m_logged = Logged::Down;
    }
    scheduleRetry();
}

void Reconnector::connectionFailed(const QString& reason) {
    // While up, the error belongs to an open connection; connectionDown() handles it, so no retry
    // is scheduled here.
    if (m_up)
        return; // an error on an open connection: its disconnect follows
    // A refused attempt ends flapping, so the next successful connect is logged at once.
    m_flapping = false;
    if (m_logged != Logged::Failed) {
        if (m_wanted && m_intervalMs > 0)
            vexa::logW() << "<xservice> cannot connect to " << m_address() << ": " << reason
                         << "; trying again every " << m_intervalMs << " ms";
        else
            vexa::logW() << "<xservice> cannot connect to " << m_address() << ": " << reason;
        m_logged = Logged::Failed;
    }
    scheduleRetry();
}

void Reconnector::closedAtOnce() {
    m_up = false;
    m_stable.stop();
    // Warns only on entering this state with retrying on; afterwards m_logged is Down and further
    // calls stay silent.
    if (!m_flapping && m_logged != Logged::Down && m_wanted && m_intervalMs > 0)
        vexa::logW() << "<xservice> the controller at " << m_address()
                     << " closes every connection at once; trying again every " << m_intervalMs
                     << " ms without further log lines";
    m_flapping = true;
    m_logged = Logged::Down;
    scheduleRetry();
}

void Reconnector::scheduleRetry() {
    // An active timer is not restarted, so repeated failures do not keep pushing the next attempt
    // back.
    if (m_wanted && m_intervalMs > 0 && !m_retry.isActive())
        m_retry.start(m_intervalMs);
}

void Reconnector::logUp() {
    // Ensures a single "connected" line however often connectionUp() and m_stable reach it.
    if (m_logged == Logged::Up)
        return;
    vexa::logI() << "<xservice> connected to " << m_address();
    m_logged = Logged::Up;
}

} // namespace vx::Internal
