#pragma once

#include <QString>
#include <QVarLengthArray>

namespace vx::grammar::Internal {

/*!
 * The numbers of a position literal, in text order: an optional sign, digits with an optional fraction
 * or a fraction alone, then an optional exponent. Everything between the numbers (prefixes, braces, the
 * words "cfg" and "EJ") is skipped, so any text holding the numbers in the right order reads the same.
 *
 * Entries that are missing, or whose text does not convert, read as 0.
 */
class NumberScan {
public:
    /// Scans \a text for its first \a wanted numbers; the numbers after them can never be read.
    NumberScan(const QString& text, int wanted);
    NumberScan(const NumberScan&) = delete;
    NumberScan& operator=(const NumberScan&) = delete;

    int size() const { return int(m_spans.size()); }
    /// Text of number \a i; empty when there is no such number.
    QString text(int i) const;
    /// Number \a i as a double; 0 when missing or out of the double range.
    double toDouble(int i) const;
    /// Number \a i as an integer; 0 when missing or when its text is not an integer in range.
    int toInt(int i) const;

private:
    struct Span {
        int start;
        int length;
    };
    void scan(int wanted);

    QString m_text;
    QVarLengthArray<Span, 17> m_spans;
};

} // namespace vx::grammar::Internal
