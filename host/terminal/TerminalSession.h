#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTimer;
class QWidget;

namespace vexa {
class ModuleObject;
}

/*!
 * One channel of the developer terminal: the local window or one remote client.
 *
 * A session holds what belongs to whoever types: the current path, root mode, the history, the lines cached
 * behind a wait, and the brake on failed logins. Lines run against the session; what they print leaves
 * through output(), and the owner of the channel decides where it lands (the window's browser, a client's
 * socket, or nowhere). Nothing here needs a window: a local session may have a view (the terminal window),
 * which "hello" shows and clears and over which "su" asks for credentials.
 *
 * Root brake: after a wrong credential the session's next "su" is held back (1 s, doubling with each further
 * failure up to 30 s, reset by a success). A remote session shares its brake with every connection from the
 * same peer address, while the program runs: a fresh connection per try gains nothing. The held line waits
 * like a line behind "wait", so the lines after it keep their order, other sessions run on, and no thread
 * ever sleeps for it.
 *
 * Threads: GUI thread only. Owned by whoever owns the channel; destroying it drops its cached lines.
 */
class TerminalSession : public QObject {
    Q_OBJECT
public:
    enum Kind {
        Local,  ///< the window; gets the messages meant for everyone while no remote client exists
        Remote, ///< a network client; gets every message meant for everyone
    };

    static constexpr int HistorySize = 128;
    /// How deep "sh" scripts may run one another.
    static constexpr int MaxScriptDepth = 8;
    static constexpr int FirstBrakeMs = 1000;
    static constexpr int MaxBrakeMs = 30000;
    /// Failed credentials and when the last one was, of this session or of its peer.
    struct Brake {
        int failures = 0;
        QElapsedTimer lastFailure;
    };

    explicit TerminalSession(Kind kind, QObject* parent = nullptr);
    ~TerminalSession() override;

    Kind kind() const { return m_kind; }

    /// Runs one line; false when it was only cached (a wait runs, or an "su" is braked).
    bool execLine(const QString& line);
    /// Prints the line after the prompt ("su" lines without their parameters).
    void echoLine(const QString& line);
    /// Records the line in the history ("su" lines without their parameters) and prints a paragraph break.
    void addHistory(const QString& line);
    QStringList history() const { return m_history; }

    /// Full name of the current node; empty for the root.
    QString currentPath() const { return m_path; }
    void setCurrentPath(const QString& path) { m_path = path; }
    vexa::ModuleObject* currentMobj() const;

    bool isRoot() const { return m_root; }
    void setRoot(bool root);

    /*!
     * Why this session may not read (\a writing false) or write the file \a path; empty when it may. The
     * local window and root mode reach every file; a remote client reaches only files inside the workspace
     * (the folder the program runs in, its log folder among them), the path resolved with its links first.
     * A file read must be a regular file (a FIFO would hold the whole program).
     */
    QString fileProblem(const QString& path, bool writing) const;

    /// Runs the lines of the script \a path ("sh"); \a verbose echoes each and records it in the history.
    void runScript(const QString& path, bool verbose);

    /// Caches every following line for \a msec; they then run one per 2 ms.
    void startWait(int msec);
    /// Whether lines are being cached (a wait or a braked "su").
    bool isWaiting() const;
    int pendingCount() const { return int(m_pending.size()); }

    /// The address of a remote session's peer, whose brake it shares.
    void setPeer(const QString& address) { m_peer = address; }
    /// Records the outcome of a credential check for the brake.
    void loginFailed();
    void loginSucceeded();
    /// How long the next "su" is still held back; 0 when it runs at once.
    int brakeRemainingMs() const;

    /// The window that shows this session, if any.
    QWidget* view() const;
    void setView(QWidget* view);

    /// Built-in command names in the order completion tries them.
    static const QStringList& commandNames();

public slots:
    void out(const QString& text);
    void error(const QString& text);
    /// An unknown option; with an outside command as sender its usage follows.
    void unknownOption(const QString& option);

signals:
    /// One printed line (may be empty: a paragraph break in the window).
    void output(const QString& text);
    void rootChanged(bool root);
    /// "hello" in a visible window starts it afresh.
    void clearRequested();
    /// Every line given so far has run: the cache is empty and no wait runs.
    void idle();

private:
    void runLine(const QString& line);
    void runOutside(const QString& name, const QString& param);

    const Kind m_kind;
    QString m_path;
    bool m_root = false;
    QStringList m_history;
    QStringList m_pending;
    QTimer* m_waitTimer = nullptr;
    bool m_busy = false; // lines were cached since the session was last idle
    QPointer<QWidget> m_view;

    Brake& brake();
    const Brake& brake() const;
    Brake m_brake;
    QString m_peer;
    int m_scriptDepth = 0;
    /// "file:line" of the script line running; empty outside a script.
    QString m_scriptPlace;
};
