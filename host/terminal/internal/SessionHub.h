#pragma once

#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>

class TerminalSession;

namespace Internal {

/*!
 * What the terminal's sessions share: the names of the outside commands (the command manager's, in the
 * order help lists them), the messages meant for every listener, and the tracking of the program's log.
 *
 * A message (an outside command's message(), a tracked log line) goes to every remote session; while there is
 * none it goes to the local sessions (the window). Sessions add themselves when made and leave when
 * destroyed, so a closed connection is never written to.
 *
 * Threads: GUI thread only, except the log handler, which hands lines logged on other threads over with a
 * queued call. Created on first use, lives until the process exits.
 */
class SessionHub : public QObject {
    Q_OBJECT
public:
    static SessionHub* instance();
    ~SessionHub() override;

    /// Sorted at start, then in the order commands were registered.
    const QStringList& outsideCommands() const { return m_outsideCommands; }

    void add(TerminalSession* session);
    void remove(TerminalSession* session);
    int remoteCount() const;

    bool isLogTracking() const { return m_logTracking; }
    /// Installs (or removes) the process-wide message handler that passes log lines to broadcast().
    void setLogTracking(bool on);

    /// The slogan chooser's generator, seeded once per process.
    QRandomGenerator& random() { return m_random; }

public slots:
    void broadcast(const QString& text);

signals:
    void outsideCommandAdded(const QString& name);
    void outsideCommandRemoved(const QString& name);

private:
    SessionHub();
    void addOutsideCommand(const QString& name);
    void removeOutsideCommand(const QString& name);

    QStringList m_outsideCommands;
    QList<TerminalSession*> m_sessions;
    bool m_logTracking = false;
    QRandomGenerator m_random;
};

} // namespace Internal
