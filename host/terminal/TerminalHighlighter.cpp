/*
 * Colours each block of a QTextDocument from its own text and the state left by the block before
 * it. Banner lines, the title line and blank lines reset the state to None. A line starting with
 * '{', '[' or "<?" begins a JSON or XML run, and later lines stay in that run until a blank line.
 * Log lines take their own colour and pass a running JSON or XML state on. Other lines are split
 * into prompt and input, and keyword matches in the input are marked yellow. Adding or removing a
 * keyword rehighlights the whole document.
 */
#include <vexa/terminal/TerminalHighlighter.h>

#include <QFont>

namespace Internal {

// The prompt pattern matches a bare '>' at the start of the line, or text that begins with a word
// character and runs to the last '>' on the line, because the .* is greedy.
TerminalHighlighter::TerminalHighlighter(QTextDocument* document, bool matchPrompt,
                                         const QStringList& keywords)
    : QSyntaxHighlighter(document)
    , m_matchPrompt(matchPrompt)
    , m_prompt(QStringLiteral("^(?:\\w.*)?>")) {
    for (const QString& keyword : keywords)
        addKeyword(keyword);
}

void TerminalHighlighter::addKeyword(const QString& keyword) {
    // Empty and duplicate keywords return early, so they cost no rehighlight.
    if (keyword.isEmpty() || m_keywords.contains(keyword))
        return;
    // Outside command names carry dots, which must match only themselves.
    m_keywords.insert(keyword, QRegularExpression(
                                   QStringLiteral("^\\s*\\b%1\\b").arg(QRegularExpression::escape(keyword))));
    // rehighlight() runs highlightBlock again over every block, so text already shown picks up the
    // new keyword.
    rehighlight();
}

void TerminalHighlighter::removeKeyword(const QString& keyword) {
    // QHash::remove returns the number of entries it removed, so an unknown keyword triggers no
    // rehighlight.
    if (m_keywords.remove(keyword) > 0)
        rehighlight();
}

void TerminalHighlighter::highlightBlock(const QString& text) {
    // A banner line opens with "<<  " and closes with "  >>", each with two spaces.
    if (text.startsWith(QLatin1String("<<  ")) && text.endsWith(QLatin1String("  >>"))) {
        QTextCharFormat banner;
        banner.setForeground(QColor(88, 88, 88));
        banner.setBackground(QColor(16, 16, 16));
        banner.setFontFamily(QStringLiteral("Source Code Pro"));
        banner.setFontWeight(81);
        banner.setFontPointSize(6);
        banner.setFontLetterSpacing(100);
        setFormat(0, text.size(), banner);
        // None keeps the next block from inheriting a JSON or XML run.
        setCurrentBlockState(None);
        return;
    }
    if (text.startsWith(tr("Vexa Terminal"))) {
        QTextCharFormat title;
        title.setForeground(QColor(144, 233, 233));
        title.setFontWeight(75);
        setFormat(0, text.size(), title);
        setCurrentBlockState(None);
        return;
    }
    // Setting None here is what ends a JSON or XML run, because the next block then sees no Json
    // or Xml previous state.
    if (text.trimmed().isEmpty()) {
        setCurrentBlockState(None);
        return;
    }

    // For the first block this is -1, which is None.
    int state = previousBlockState();
    static const struct {
        const char* head;
        Qt::GlobalColor colour;
    } logHeads[] = {{"[I|", Qt::darkCyan},
                    {"[W|", Qt::darkYellow},
                    {"[E|", Qt::darkRed},
                    {"[S|", Qt::darkMagenta},
                    {"[d|", Qt::darkGreen}};
    // Log lines are tested before the '{'/'[' check because "[I|" and the other heads start with
    // '['. A log line inside a data run keeps the run going, and any other log line leaves Plain.
    for (const auto& head : logHeads) {
        if (text.startsWith(QLatin1String(head.head))) {
            setFormat(0, text.size(), QColor(head.colour));
            // A log line is not the start of a JSON array.
            setCurrentBlockState(state == Json || state == Xml ? state : Plain);
            return;
        }
    }

    // A state of Json or Xml from the previous block carries on even when this line starts with
    // neither mark.
    if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')))
        state = Json;
    else if (text.startsWith(QLatin1String("<?")))
        state = Xml;
    if (state == Json || state == Xml) {
        QTextCharFormat data;
        data.setForeground(QColor(204, 204, 204));
        data.setFontItalic(state == Xml);
        setFormat(0, text.size(), data);
        setCurrentBlockState(state);
        return;
    }

    int promptLength = 0;
    if (m_matchPrompt) {
        const QRegularExpressionMatch match = m_prompt.match(text);
        if (match.hasMatch()) {
            promptLength = match.capturedLength();
            // Colours the prompt plus the one character after it, clamped to the line. For "a.b>
            // get x" the match length is 4, so the first five characters "a.b> " are coloured.
            setFormat(0, qMin(promptLength + 1, text.size()), QColor(0, 153, 204));
            state = Prompt;
        } else {
            state = Plain;
        }
    } else {
        // The editor has no prompt, so its whole line is input with promptLength 0.
        state = Prompt;
    }
    setCurrentBlockState(state);
    // Plain output lines never get keyword colouring.
    if (state != Prompt)
        return;

    const QString input = text.mid(promptLength);
    // Every keyword pattern is anchored to the start of the input, so only the command name can
    // match. The match includes any leading spaces, and offsets are shifted by promptLength back
    // into block coordinates.
    for (auto it = m_keywords.cbegin(); it != m_keywords.cend(); ++it) {
        QRegularExpressionMatchIterator matches = it.value().globalMatch(input);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(promptLength + match.capturedStart(), match.capturedLength(), QColor(Qt::yellow));
        }
    }
}

} // namespace Internal
