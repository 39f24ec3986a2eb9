#pragma once

#include <QPair>
#include <QStringList>

class TerminalSession;

namespace Internal {

/// The terminal's commands over the session itself: greeting, help, history, wait, scripts, log tracking,
/// root mode and local programs. Each runs against the session it is given.
class UtilityCommands {
public:
    /// Usage and description of "hello" (first) and of the commands help lists after the tree commands.
    static QPair<QString, QString> helloHelpText();
    static QList<QPair<QString, QString>> helpTexts();
    /// The line help prints for a usage and a description (empty outside the detailed form).
    static QString helpLine(const QString& usage, const QString& description);
    /// Splits a command text at spaces; "\ " is a space inside one argument. Empty parts are kept.
    static QStringList splitArguments(const QString& text);

    static void hello(TerminalSession& session, const QString& param);
    static void help(TerminalSession& session, const QString& param);
    static void history(TerminalSession& session, const QString& param);
    static void wait(TerminalSession& session, const QString& param);
    static void sh(TerminalSession& session, const QString& param);
    static void log(TerminalSession& session, const QString& param);
    static void su(TerminalSession& session, const QString& param);
    static void process(TerminalSession& session, const QString& param);

private:
    static bool askCredentials(TerminalSession& session, QString* user, QString* password);
};

} // namespace Internal
