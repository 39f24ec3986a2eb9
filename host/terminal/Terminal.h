#pragma once

#include <vexa/terminal/TerminalSession.h>

#include <QMutex>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTextBrowser;
class QTextEdit;

namespace vexa {
class ModuleObject;
}

namespace Internal {
class TerminalHighlighter;
} // namespace Internal

/*!
 * The developer terminal window: one per process, created on first use; the view of the local session.
 *
 * A line is a command name and a parameter text. Built-in commands walk and edit the tree or act on the
 * session; other names run the commands registered in the command manager. The window owns the local
 * TerminalSession: its current path, root mode, history and wait cache are the window's, and what its lines
 * print lands in the window. Remote clients have sessions of their own (see Server) and never show here.
 */
class Terminal : public QWidget {
    Q_OBJECT
public:
    /// The terminal, made on the first call.
    static Terminal* instance();
    /// The terminal when it has been made, else null.
    static Terminal* existing();
    /*!
     * Registers "vexa.terminal.show" without making the terminal: setting it true makes the terminal (when
     * it does not exist yet) and shows it, false hides it. The window is made when it is first shown, so a
     * start-up that only binds the hot key pays nothing for it.
     */
    static void watchShowNode();
    ~Terminal() override;

    /// The local session, shown in this window.
    TerminalSession* session() const { return m_session; }

    /// Runs one line in the local session; false when it was only cached (a wait runs, or su is braked).
    bool execLine(const QString& line);
    /// Clears the input and prints the line after the prompt (su lines without their parameters).
    void echoLine(const QString& line);
    /// Records the line in the history (su lines without their parameters).
    void addHistory(const QString& line);

    QStringList history() const { return m_session->history(); }
    /// Full name of the current node; empty for the root.
    QString currentPath() const { return m_session->currentPath(); }
    vexa::ModuleObject* currentMobj() const { return m_session->currentMobj(); }
    bool isRoot() const { return m_session->isRoot(); }
    bool isWaiting() const { return m_session->isWaiting(); }
    int pendingCount() const { return m_session->pendingCount(); }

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
    explicit Terminal(QWidget* parent = nullptr);
    void setupForm();
    void addOutsideCommand(const QString& name);
    void removeOutsideCommand(const QString& name);
    void greet();
    void complete();
    bool completeCommandName(const QString& text);
    bool completeTreePath(const QString& name, const QString& argument);
    void appendParagraph(const QString& text);
    void clearOutput();

    // form
    QTextBrowser* m_browser = nullptr;
    QLabel* m_prompt = nullptr;
    QTextEdit* m_editor = nullptr;

    TerminalSession* m_session = nullptr; // child
    QMutex m_mutex;
    bool m_hint = false;
    int m_historyIndex = -1;
    Internal::TerminalHighlighter* m_editorHighlighter = nullptr;
    Internal::TerminalHighlighter* m_browserHighlighter = nullptr;
};
