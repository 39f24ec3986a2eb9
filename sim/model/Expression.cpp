/*
 * Evaluates and checks arithmetic over the program's numeric data with a recursive descent parser:
 * sum() reads terms joined by + and -, product() reads factors joined by * and /, and factor()
 * counts the nesting before nested() takes a sign, a parenthesised sum, a number or a name with
 * optional braced indices. Names are resolved through a Lookup callback, and projectLookup()
 * builds one over a Project. The public functions differ only in two ways: whether the parser runs
 * in checking mode, where a division by zero goes through, and whether text may remain after the
 * expression.
 */
#include <vexa/sim/Expression.h>

#include <vexa/sim/Project.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace vsim {

namespace {

/// A recursive descent over the text; each rule leaves the position after what it read.
class Parser {
public:
    // In checking mode a division by zero keeps the left value, so a load-time check does not
    // depend on data that is zero at the moment; the lookup is held by reference and must outlive
    // the parser.
    Parser(QStringView text, const Expression::Lookup& lookup, bool checking = false)
        : m_text(text)
        , m_lookup(lookup)
        , m_checking(checking) {}

    // Where reading stopped: after the last operand and the spaces that follow it, or before a
    // dangling operator that had no operand.
    int position() const { return m_pos; }
    /// What made the reading fail, where it knows: too deep, or a name not there.
    QString fault() const { return m_fault; }

    // Left-associative: "8 - 3 - 2" reads as (8 - 3) - 2 = 3. A missing right operand ends the sum
    // with what was read so far instead of failing it.
    std::optional<double> sum() {
        std::optional<double> value = product();
        while (value) {
            const int start = m_pos;
            const QChar op = peek();
            if (op != QLatin1Char('+') && op != QLatin1Char('-'))
                break;
            ++m_pos;
            const std::optional<double> right = product();
            if (!right) {
                m_pos = start; // "a +" ends before the operator
                break;
            }
            value = op == QLatin1Char('+') ? *value + *right : *value - *right;
        }
        return value;
    }

private:
    // Moves the position past any whitespace and returns the next character, or a null QChar at
    // the end of the text.
    QChar peek() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        return m_pos < m_text.size() ? m_text.at(m_pos) : QChar();
    }

    std::optional<double> product() {
        std::optional<double> value = factor();
        while (value) {
            const int start = m_pos;
            const QChar op = peek();
            if (op != QLatin1Char('*') && op != QLatin1Char('/'))
                break;
            ++m_pos;
            const std::optional<double> right = factor();
            // There are two different endings here. A missing right operand keeps the left value
            // and rewinds before the operator, as sum() does. A zero divisor outside checking mode
            // makes the whole product fail, so evaluate("6/0") gives nothing while check("6/0")
            // succeeds.
            if (!right || (op == QLatin1Char('/') && *right == 0.0 && !m_checking)) {
                m_pos = start;
                return right ? std::nullopt : value; // a division by zero is no value
            }
            // The zero branch is reached only in checking mode, where the left value is kept
            // unchanged so reading carries on.
            value = op == QLatin1Char('*') ? *value * *right : (*right == 0.0 ? *value : *value / *right);
        }
        return value;
    }

    std::optional<double> factor() {
        // Every rule that nests comes through here: the depth is bounded before the stack is.
        if (m_depth >= Expression::MaxNesting) {
            m_fault = QStringLiteral("the expression is nested deeper than %1").arg(Expression::MaxNesting);
            return std::nullopt;
        }
        // Decremented on return, so the bound applies to the nesting at one point and not to the
        // count of nested parts: "(1)+(2)" never goes deeper than 2.
        ++m_depth;
        const std::optional<double> value = nested();
        --m_depth;
        return value;
    }

    std::optional<double> nested() {
        const QChar c = peek();
        // A sign goes back through factor(), so each sign of "--x" counts as one level of nesting.
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            ++m_pos;
            const std::optional<double> value = factor();
            if (!value)
                return std::nullopt;
            return c == QLatin1Char('-') ? -*value : *value;
        }
        if (c == QLatin1Char('(')) {
            ++m_pos;
            const std::optional<double> value = sum();
            if (!value || peek() != QLatin1Char(')'))
                return std::nullopt;
            ++m_pos;
            return value;
        }
        if (c.isDigit() || c == QLatin1Char('.'))
            return number();
        if (c.isLetter() || c == QLatin1Char('_'))
            return name();
        return std::nullopt;
    }

    std::optional<double> number() {
        const int start = m_pos;
        auto digits = [this] {
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
        };
        digits();
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            digits();
        }
        // An exponent is taken only when a digit follows the e and its optional sign: "1.5e+3"
        // reads as 1500, while in "2e" or "2ex" only the 2 is read and the e is left for the
        // caller.
        if (m_pos < m_text.size() &&
            (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))) {
            int end = m_pos + 1;
            if (end < m_text.size() &&
                (m_text.at(end) == QLatin1Char('+') || m_text.at(end) == QLatin1Char('-')))
                ++end;
            if (end < m_text.size() && m_text.at(end).isDigit()) {
                m_pos = end;
                digits();
            }
        }
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toString().toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }

    std::optional<double> name() {
        const int start = m_pos;
        while (m_pos < m_text.size() &&
               (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        const QString word = m_text.mid(start, m_pos - start).toString();
        QList<int> indices;
        // Braces after the name, possibly after spaces, hold comma-separated indices, and each
        // index is a full expression: "slot{k,3}" passes {value of k, 3}.
        if (peek() == QLatin1Char('{')) {
            ++m_pos;
            for (;;) {
                const std::optional<double> index = sum();
                // An index must be a whole number: "slot{1.5}" fails.
                if (!index || std::nearbyint(*index) != *index)
                    return std::nullopt;
                indices.append(int(*index));
                const QChar next = peek();
                // The closing brace or the comma is consumed before it is tested; any other
                // character makes the name fail.
                ++m_pos;
                if (next == QLatin1Char('}'))
                    break;
                if (next != QLatin1Char(','))
                    return std::nullopt;
            }
        }
        const std::optional<double> value = m_lookup(word, indices);
        // Only the first fault is kept. The message counts the indices, so a failed "slot{1,2}"
        // reads "slot{2} is not an element of a declared array".
        if (!value && m_fault.isEmpty())
            m_fault = indices.isEmpty() ? QStringLiteral("%1 is not declared as a number").arg(word)
                                        : QStringLiteral("%1{%2} is not an element of a declared array")
                                              .arg(word, QString::number(indices.size()));
        return value;
    }

    QStringView m_text;
    const Expression::Lookup& m_lookup;
    int m_pos = 0;
    int m_depth = 0;
    bool m_checking = false;
    QString m_fault;
};

} // namespace

// The returned function holds the project by reference, so the project must outlive it; the file
// name is copied into it.
Expression::Lookup Expression::projectLookup(const Project& project, const QString& file) {
    return [&project, file](const QString& name, const QList<int>& indices) -> std::optional<double> {
        const QJsonObject* data = project.variable(name, file);
        if (!data)
            return std::nullopt;
        const QJsonArray dims = data->value(QStringLiteral("dims")).toArray();
        // The count of indices must match the declared dimensions: plain data takes none, and
        // "slot{2}" on a two-dimensional array gives no value.
        if (dims.size() != indices.size())
            return std::nullopt;
        if (dims.isEmpty()) {
            bool ok = false;
            // Plain data holds its value as text, which is read after trimming spaces.
            const double value = data->value(QStringLiteral("value")).toString().trimmed().toDouble(&ok);
            return ok ? std::optional<double>(value) : std::nullopt;
        }
        // Counted from 1, the last index fastest.
        int offset = 0;
        for (int i = 0; i < dims.size(); ++i) {
            const int size = dims.at(i).toInt();
            if (indices.at(i) < 1 || indices.at(i) > size)
                return std::nullopt;
            // Row-major offset: dims [3, 4] with indices {2, 3} give (2 - 1) * 4 + (3 - 1) = 6.
            offset = offset * size + indices.at(i) - 1;
        }
        return data->value(QStringLiteral("items")).toArray().at(offset).toDouble();
    };
}

std::optional<double> Expression::evaluatePrefix(QStringView text, const Lookup& lookup, int* used) {
    // Not in checking mode, so a division by zero makes the value fail.
    Parser parser(text, lookup);
    const std::optional<double> value = parser.sum();
    // The position is reported even when reading fails.
    if (used)
        *used = parser.position();
    // An overflow such as "1e308 * 10" gives infinity, and that counts as no value.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

bool Expression::checkPrefix(QStringView text, const Lookup& lookup, int* used, QString* why) {
    Parser parser(text, lookup, true);
    const std::optional<double> value = parser.sum();
    if (used)
        *used = parser.position();
    // A fault from the parser (too deep, or an unknown name) is preferred; otherwise the message
    // quotes the whole text.
    if (!value && why)
        *why = parser.fault().isEmpty() ? QStringLiteral("\"%1\" is not an expression").arg(text.toString())
                                        : parser.fault();
    // Unlike evaluatePrefix(), this does not refuse a value that is not finite.
    return value.has_value();
}

bool Expression::check(QStringView text, const Lookup& lookup, QString* why) {
    int used = 0;
    if (!checkPrefix(text, lookup, &used, why))
        return false;
    // Anything but spaces after the expression makes the whole text fail, as in "1 2".
    if (!text.mid(used).trimmed().isEmpty()) {
        if (why)
            *why = QStringLiteral("\"%1\" is not an expression").arg(text.toString());
        return false;
    }
    return true;
}

std::optional<double> Expression::evaluate(QStringView text, const Lookup& lookup) {
    int used = 0;
    const std::optional<double> value = evaluatePrefix(text, lookup, &used);
    // As in check(): a value followed by anything but spaces is no value.
    if (!value || !text.mid(used).trimmed().isEmpty())
        return std::nullopt;
    return value;
}

} // namespace vsim
