#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vx::Internal {

/*!
 * Keeps the controller connection up and logs its state: one log line per change of state, never one per
 * attempt, so a controller that is down (or accepts and closes at once, again and again) cannot flood the
 * log.
 *
 * While the connection is wanted (connect asked, no disconnect asked) and the interval is above 0, a refused
 * or lost connection is tried again after the interval, by calling the attempt function. A connection that
 * ends within StableMs of opening counts as flapping: its further connects and disconnects are not logged
 * until one lasts StableMs.
 *
 * Thread: the GUI thread; every call and the attempt function run there.
 */
class Reconnector : public QObject {
    Q_OBJECT
public:
    static constexpr int StableMs = 5000;

    Reconnector(std::function<void()> attempt, std::function<QString()> address, QObject* parent = nullptr);

    /// Milliseconds between attempts; 0 switches retrying off (state changes are still logged).
    void setInterval(int ms);
    int interval() const { return m_intervalMs; }
    /// Whether someone wants the connection: connect asked (true) or disconnect asked (false).
    void setWanted(bool wanted);
    bool isWanted() const { return m_wanted; }

    void connectionUp();
    void connectionDown();
    void connectionFailed(const QString& reason);
    /// The peer took the connection and closed it before it answered the handshake.
    void closedAtOnce();

    /// Whether a retry is scheduled.
    bool isRetrying() const { return m_retry.isActive(); }

private:
    enum class Logged { Nothing, Up, Down, Failed };

    void scheduleRetry();
    void logUp();

    std::function<void()> m_attempt;
    std::function<QString()> m_address;
    QTimer m_retry;
    QTimer m_stable;
    QElapsedTimer m_since;
    int m_intervalMs = 0;
    bool m_wanted = false;
    bool m_up = false;
    bool m_flapping = false;
    Logged m_logged = Logged::Nothing;
};

} // namespace vx::Internal
