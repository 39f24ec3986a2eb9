#pragma once

#include <vexa/terminal/Terminal.h>

#include <QTextBrowser>

/// What the terminal prints for one line, read back from its window.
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
