#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QSyntaxHighlighter>

namespace Internal {

/*!
 * Colours the terminal's text: the banner and title, log lines, JSON and XML blocks (until an empty line),
 * the prompt and command names after it. The browser's highlighter looks for a prompt; the editor's takes
 * the whole line as typed input.
 */
class TerminalHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    /// Block states.
    enum State { None = -1, Plain = 0, Prompt = 1, Json = 2, Xml = 3 };

    TerminalHighlighter(QTextDocument* document, bool matchPrompt, const QStringList& keywords);

    void addKeyword(const QString& keyword);
    void removeKeyword(const QString& keyword);
    QStringList keywords() const { return m_keywords.keys(); }

protected:
    void highlightBlock(const QString& text) override;

private:
    bool m_matchPrompt;
    QHash<QString, QRegularExpression> m_keywords;
    QRegularExpression m_prompt;
};

} // namespace Internal
