#pragma once

#include <QString>

namespace vx::grammar::Internal {

/*!
 * Numbers as the controller's program text writes them, appended to a text without an intermediate string:
 * the library's double form (fixed point, 12 decimals, trailing zeros and a bare decimal point dropped, a
 * zero never signed) and plain integers. The doubles are exact: the same text as QString::number(value,
 * 'f', 12) trimmed, halves rounded away from zero, for every double from the smallest to the largest.
 */
class DecimalText {
public:
    static void appendDouble(QString& out, double value);
    static void appendInteger(QString& out, qint64 value);
    /// The double form alone.
    static QString ofDouble(double value);

private:
    /// Writes the text of \a value ending at \a end; returns where it starts. \a end has room for 330 chars.
    static char* writeDouble(char* end, double value);
};

} // namespace vx::grammar::Internal
