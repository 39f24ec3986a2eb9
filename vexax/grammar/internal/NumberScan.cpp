#include "NumberScan.h"

#include <QRegularExpression>
#include <QStringRef>

namespace vx::grammar::Internal {

namespace {

const QRegularExpression& numberPattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression re(QStringLiteral("((?:[-\\+]?\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][-\\+]?\\d+)?)"));
        re.optimize();
        return re;
    }();
    return pattern;
}

/// The text with every unpaired surrogate replaced by U+FFFD.
QString withPairedSurrogates(const QString& text) {
    QString clean = text;
    const int n = clean.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < n && clean.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            clean[i] = QChar(QChar::ReplacementCharacter);
    }
    return clean;
}

} // namespace

NumberScan::NumberScan(const QString& text, int wanted)
    : m_text(text) {
    scan(wanted);
    // The pattern engine refuses a text with a broken UTF-16 sequence anywhere and finds nothing at all;
    // the numbers around a stray half of a character pair must still read.
    if (size() < wanted && !m_text.isValidUtf16()) {
        m_text = withPairedSurrogates(m_text);
        m_spans.clear();
        scan(wanted);
    }
}

void NumberScan::scan(int wanted) {
    const QRegularExpression& pattern = numberPattern();
    int from = 0;
    while (size() < wanted && from <= m_text.size()) {
        const QRegularExpressionMatch match = pattern.match(m_text, from);
        if (!match.hasMatch())
            break;
        m_spans.append({match.capturedStart(1), match.capturedLength(1)});
        // A number is never empty, so the search always moves on.
        from = match.capturedEnd(0);
    }
}

QString NumberScan::text(int i) const {
    if (i < 0 || i >= size())
        return QString();
    return m_text.mid(m_spans[i].start, m_spans[i].length);
}

double NumberScan::toDouble(int i) const {
    if (i < 0 || i >= size())
        return 0.0;
    bool ok = false;
    const double value = QStringRef(&m_text, m_spans[i].start, m_spans[i].length).toDouble(&ok);
    return ok ? value : 0.0;
}

int NumberScan::toInt(int i) const {
    if (i < 0 || i >= size())
        return 0;
    bool ok = false;
    const int value = QStringRef(&m_text, m_spans[i].start, m_spans[i].length).toInt(&ok);
    return ok ? value : 0;
}

} // namespace vx::grammar::Internal
