#pragma once

#include <vexa/terminal/Terminal.h>
#include <vexa/terminal/TerminalSession.h>

#include <QTextBrowser>

/// A session without any window whose printed lines are kept.
class SessionProbe : public QObject {
public:
    explicit SessionProbe(TerminalSession::Kind kind = TerminalSession::Local)
        : session(kind) {
        connect(&session, &TerminalSession::output, this,
                [this](const QString& text) { lines.append(text); });
    }
    /// What the session prints for one line, lines joined by line feeds.
    QString run(const QString& line) {
        lines.clear();
        session.execLine(line);
        return lines.join(QLatin1Char('\n'));
    }
    TerminalSession session;
    QStringList lines;
};

/// What the terminal window prints for one line, read back from the window.
inline QString runOutput(const QString& line) {
    Terminal* terminal = Terminal::instance();
    auto* browser = terminal->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    browser->clear();
    terminal->execLine(line);
    return browser->toPlainText();
}

/// The whole text of the terminal's window.
inline QString browserText() {
    return Terminal::instance()->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText();
}

inline void clearBrowser() {
    Terminal::instance()->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->clear();
}
