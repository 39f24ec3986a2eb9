#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace vsim {

class Project;

/*!
 * The numbers a routine computes with: decimal numbers, the program's numeric data by name, an element of a
 * numeric array ("slot{k,1}", counted from 1), the four operators with the usual precedence, unary minus and
 * parentheses: "slot{k,3} + up{3} * 2".
 */
class Expression {
public:
    /// The deepest nesting of parentheses, signs and indices an expression may have: a program text with
    /// more is refused, and no text can run the reader out of its stack.
    static constexpr int MaxNesting = 64;

    /// The value of a name with its indices (empty for plain data); nothing when it cannot be read.
    using Lookup = std::function<std::optional<double>(const QString& name, const QList<int>& indices)>;

    /// Reads the data of \a project as the routines of the module file \a file see it.
    static Lookup projectLookup(const Project& project, const QString& file);

    /// The value of the whole of \a text; nothing when it is no expression or a name cannot be read.
    static std::optional<double> evaluate(QStringView text, const Lookup& lookup);
    /*!
     * Reads the longest expression at the start of \a text: its value, and in \a used how many characters
     * it took (trailing spaces included), so the caller reads on from there. Nothing when none starts there.
     */
    static std::optional<double> evaluatePrefix(QStringView text, const Lookup& lookup, int* used);
    /*!
     * Whether the whole of \a text reads as an expression whose names \a lookup knows, without computing it
     * for real (a division by what is zero now is no fault at load); \a why says what is wrong when not.
     */
    static bool check(QStringView text, const Lookup& lookup, QString* why);
    /// The same for the longest expression at the start of \a text; \a used as for evaluatePrefix().
    static bool checkPrefix(QStringView text, const Lookup& lookup, int* used, QString* why);
};

} // namespace vsim
