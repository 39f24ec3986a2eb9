/*
 * Carries out one routine line that is not a motion against the project's data. The line is
 * trimmed and loses one trailing ';', then it is tried against the label, GOTO, Incr/Decr,
 * assignment and IF patterns in that order, and the first one that matches decides the result.
 * Numbers come from Expression through a lookup bound to the project and module file. Writes go
 * through store, which refuses data with "dims", fractions for int or bool data, and values out of
 * range. A compact IF evaluates both sides, compares them with holds and, when the comparison
 * holds, runs its guarded text by calling execute again.
 */
#include <vexa/sim/Statement.h>

#include <vexa/sim/Expression.h>
#include <vexa/sim/Project.h>

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace vsim {

namespace {

// A label is one name and a colon with nothing after it, so "next:" matches but "k := 1" does not,
// because '=' follows the colon.
const QRegularExpression& labelPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\s*:\\s*$"));
    return pattern;
}

// Case-insensitive, so "goto next" jumps too; the target must be one identifier with nothing after
// it.
const QRegularExpression& gotoPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*GOTO\\s+([A-Za-z_]\\w*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Capture 1 is the keyword in whatever case it was written, and capture 2 is the data name.
const QRegularExpression& stepPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(Incr|Decr)\\s+([A-Za-z_]\\w*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Everything after ':=' is kept untrimmed and handed to Expression as the value.
const QRegularExpression& assignmentPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\s*:=(.*)$"));
    return pattern;
}

// Capture 1 holds the condition and the guarded statement together; they are split later by how
// much text each expression reads.
const QRegularExpression& ifPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*IF\\s+(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

/// Writes \a value into the scalar data \a name; false when there is none or it is no number.
bool store(Project& project, const QString& file, const QString& name, double value) {
    // Data carrying "dims" is not a scalar and is refused.
    QJsonObject* data = project.variable(name, file);
    if (!data || data->contains(QStringLiteral("dims")))
        return false;
    const QString type = data->value(QStringLiteral("type")).toString();
    const bool whole = type.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0 ||
                       type.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0;
    // int and bool data take only whole values: 2.5 into an int fails, while 3.0 is stored as "3".
    if (whole && std::nearbyint(value) != value)
        return false;
    // Out of its type's range is a fault that stops the program, never a wrapped or clamped value.
    if (!std::isfinite(value) ||
        (whole && (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())))
        return false;
    // Other values are written with 17 significant digits, so 0.1 is stored as
    // "0.10000000000000001" and reads back as the same double.
    data->insert(QStringLiteral("value"),
                 whole ? QString::number(qint64(value)) : QString::number(value, 'g', 17));
    return true;
}

// Any operator not listed here is taken as equality; from the comparison pattern only "=" gets
// this far.
bool holds(double left, QStringView op, double right) {
    if (op == QLatin1String("<"))
        return left < right;
    if (op == QLatin1String("<="))
        return left <= right;
    if (op == QLatin1String(">"))
        return left > right;
    if (op == QLatin1String(">="))
        return left >= right;
    if (op == QLatin1String("<>"))
        return left != right;
    return left == right;
}

} // namespace

// Compares the captured name with \a name exactly and case-sensitively; whitespace around the
// label is allowed.
bool Statement::isLabel(const QString& line, const QString& name) {
    const QRegularExpressionMatch match = labelPattern().match(line);
    return match.hasMatch() && match.captured(1) == name;
}

Statement Statement::execute(const QString& line, Project& project, const QString& file) {
    Statement result;
    QString text = line.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    // One lookup is built here and shared by every branch below, so reads see the data as the
    // module file \a file sees it.
    const Expression::Lookup lookup = Expression::projectLookup(project, file);

    if (labelPattern().match(text).hasMatch()) {
        result.m_kind = Kind::Done;
        return result;
    }
    if (const QRegularExpressionMatch match = gotoPattern().match(text); match.hasMatch()) {
        result.m_kind = Kind::Jump;
        result.m_target = match.captured(1);
        return result;
    }
    if (const QRegularExpressionMatch match = stepPattern().match(text); match.hasMatch()) {
        const QString name = match.captured(2);
        // When the lookup yields no value for the name, the line is Failed and nothing is written.
        const std::optional<double> value = lookup(name, {});
        // Incr adds 1 and Decr subtracts 1: with k at 4 they give 5 and 3.
        const double delta =
            match.captured(1).compare(QLatin1String("Incr"), Qt::CaseInsensitive) == 0 ? 1 : -1;
        result.m_kind = value && store(project, file, name, *value + delta) ? Kind::Done : Kind::Failed;
        // changed() names the data only after a write succeeded; a Failed line leaves it empty.
        result.m_changed = result.m_kind == Kind::Done ? name : QString();
        return result;
    }
    if (const QRegularExpressionMatch match = assignmentPattern().match(text); match.hasMatch()) {
        const QString name = match.captured(1);
        const std::optional<double> value = Expression::evaluate(match.capturedRef(2), lookup);
        result.m_kind = value && store(project, file, name, *value) ? Kind::Done : Kind::Failed;
        result.m_changed = result.m_kind == Kind::Done ? name : QString();
        return result;
    }
    if (const QRegularExpressionMatch match = ifPattern().match(text); match.hasMatch()) {
        const QString rest = match.captured(1);
        // Failed is the default, so every early return below reports a malformed condition.
        result.m_kind = Kind::Failed;
        int used = 0;
        // Reads an expression from the start of rest and sets used to the number of characters it
        // took; a comparison operator must come right after it.
        const std::optional<double> left = Expression::evaluatePrefix(rest, lookup, &used);
        if (!left)
            return result;
        // The two-character operators come first in the alternation, so "<=" is not read as "<"
        // followed by a stray "=".
        static const QRegularExpression comparison(QStringLiteral("^\\s*(<=|>=|<>|<|>|=)"));
        const QRegularExpressionMatch op = comparison.match(rest.midRef(used));
        if (!op.hasMatch())
            return result;
        // afterOp is an offset into rest; used is then reset to the right side's length counted
        // from afterOp, so the guarded text begins at afterOp + used.
        const int afterOp = used + op.capturedEnd(0);
        const std::optional<double> right = Expression::evaluatePrefix(rest.midRef(afterOp), lookup, &used);
        if (!right)
            return result;
        const QString guarded = rest.mid(afterOp + used).trimmed();
        // A compact IF guards exactly one statement: an empty guard or a nested IF fails.
        if (guarded.isEmpty() || ifPattern().match(guarded).hasMatch())
            return result;
        // When the condition is false, a guarded label, or any text that is not a GOTO, Incr/Decr
        // or assignment, still makes the IF fail.
        if (!holds(*left, op.capturedRef(1), *right)) {
            // What it guards must still be a statement: a typo is found before the day the IF holds.
            result.m_kind = gotoPattern().match(guarded).hasMatch() ||
                                    stepPattern().match(guarded).hasMatch() ||
                                    assignmentPattern().match(guarded).hasMatch()
                                ? Kind::Done
                                : Kind::Failed;
            return result;
        }
        // When the condition holds, the guarded text runs as a line of its own; if it is no
        // statement at all, the IF stays Failed.
        const Statement inner = execute(guarded, project, file);
        return inner.m_kind == Kind::None ? result : inner;
    }
    // A line that matches no pattern returns None, and the caller passes over it.
    return result;
}

} // namespace vsim
