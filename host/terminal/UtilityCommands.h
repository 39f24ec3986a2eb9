#pragma once

#include <QPair>
#include <QRandomGenerator>
#include <QStringList>

class Terminal;

namespace Internal {

/// The terminal's commands over itself: greeting, help, history, wait, scripts, log tracking, root mode and
/// local programs.
class UtilityCommands {
public:
    explicit UtilityCommands(Terminal* terminal);

    /// Usage and description of "hello" (first) and of the commands help lists after the tree commands.
    static QPair<QString, QString> helloHelpText();
    static QList<QPair<QString, QString>> helpTexts();
    /// The line help prints for a usage and a description (empty outside the detailed form).
    static QString helpLine(const QString& usage, const QString& description);
    /// Splits a command text at spaces; "\ " is a space inside one argument. Empty parts are kept.
    static QStringList splitArguments(const QString& text);

    void hello(const QString& param);
    void help(const QString& param);
    void history(const QString& param);
    void wait(const QString& param);
    void sh(const QString& param);
    void log(const QString& param);
    void su(const QString& param);
    void process(const QString& param);

    /// Puts the default message handler back when tracking is on.
    void stopLogTracking();

private:
    bool askCredentials(QString* user, QString* password);

    Terminal* m_terminal;
    QRandomGenerator m_random;
};

} // namespace Internal
