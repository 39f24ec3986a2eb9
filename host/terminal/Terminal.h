#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QTextBrowser;
class QTextEdit;
class QTimer;

namespace vexa {
class ModuleObject;
}

namespace Internal {
class TerminalHighlighter;
class TreeCommands;
class UtilityCommands;
} // namespace Internal

/*!
 * The developer terminal: one window per process, created on first use, over the module object tree.
 *
 * A line is a command name and a parameter text. Built-in commands walk and edit the tree or act on the
 * terminal; other names run the commands registered in the command manager. Output goes to the window, or,
 * while a remote client's lines run (see Server), to that client.
 *
 * Root mode belongs to whoever entered it: the window has its own root state and so has every remote client,
 * so one never inherits the other's.
 */
class Terminal : public QWidget {
    Q_OBJECT
public:
    static Terminal* instance();
    ~Terminal() override;

    /// Runs one line; false when it was only cached because a wait runs.
    bool execLine(const QString& line);
    /// Clears the input and prints the line after the prompt (su lines without their parameters).
    void echoLine(const QString& line);
    /// Records the line in the history (su lines without their parameters).
    void addHistory(const QString& line);

    QStringList history() const { return m_history; }
    /// Full name of the current node; empty for the root.
    QString currentPath() const { return m_path; }
    vexa::ModuleObject* currentMobj() const;
    /// Root state of whoever runs the current line: the window, or the remote client it came from.
    bool isRoot() const;
    bool isWaiting() const;
    int pendingCount() const { return int(m_pending.size()); }

    /// While not empty, output goes to that network client. Clearing it sends what is still buffered.
    void setRemoteClient(const QString& name);
    QString remoteClient() const { return m_remoteClient; }
    /// Adds a client that receives messages from now on.
    void addRemoteClient(const QString& name);
    QStringList remoteClients() const { return m_remoteClients; }

public slots:
    void out(const QString& text);
    void error(const QString& text);
    void msg(const QString& text);
    void appendInput(const QString& text);
    void unknownOption(const QString& option);
    void execUnknown(const QString& param);

    void execHello(const QString& param);
    void execHelp(const QString& param);
    void execM(const QString& param);
    void execC(const QString& param);
    void execR(const QString& param);
    void execP(const QString& param);
    void execNames(const QString& param);
    void execGet(const QString& param);
    void execSet(const QString& param);
    void execInsert(const QString& param);
    void execRemove(const QString& param);
    void execImport(const QString& param);
    void execExport(const QString& param);
    void execWait(const QString& param);
    void execSh(const QString& param);
    void execHistory(const QString& param);
    void execLog(const QString& param);
    void execCp(const QString& param);
    void execClear(const QString& param);
    void execReorder(const QString& param);
    void execSu(const QString& param);
    void execProcess(const QString& param);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Internal::TreeCommands;
    friend class Internal::UtilityCommands;
    using Handler = void (Terminal::*)(const QString&);

    /// A line cached while a wait runs, with the client it came from (empty: the window).
    struct PendingLine {
        QString line;
        QString origin;
    };

    explicit Terminal(QWidget* parent = nullptr);
    void setupForm();
    void fillCommands();
    void addOutsideCommand(const QString& name);
    void removeOutsideCommand(const QString& name);
    void greet();
    void runLine(const QString& line);
    void complete();
    bool completeCommandName(const QString& text);
    bool completeTreePath(const QString& name, const QString& argument);
    void setRoot(bool root);
    void appendParagraph(const QString& text);
    void sendToClient(const QString& name, const QByteArray& bytes);
    void flushRemote();

    // form
    QTextBrowser* m_browser = nullptr;
    QLabel* m_prompt = nullptr;
    QTextEdit* m_editor = nullptr;

    bool m_root = false;
    QMutex m_mutex;
    bool m_hint = false;
    QString m_path;
    QStringList m_history;
    int m_historyIndex = -1;
    QHash<QString, Handler> m_commands;
    QStringList m_commandOrder;
    QStringList m_outsideCommands;
    QList<PendingLine> m_pending;
    QTimer* m_waitTimer = nullptr;
    bool m_logTracking = false;
    QString m_remoteClient;
    QStringList m_remoteClients;

    QString m_origin;            // who runs the current line (empty: the window)
    int m_depth = 0;             // lines running inside each other (scripts)
    QSet<QString> m_rootClients; // remote clients in root mode
    QByteArray m_remoteBuffer;   // output for the remote client, sent in batches
    Internal::TerminalHighlighter* m_editorHighlighter = nullptr;
    Internal::TerminalHighlighter* m_browserHighlighter = nullptr;
    std::unique_ptr<Internal::TreeCommands> m_tree;
    std::unique_ptr<Internal::UtilityCommands> m_utility;
};
