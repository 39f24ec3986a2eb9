/*
 * Checks each line of every loaded routine against the small set of instructions the controller
 * runs, without running any of them. problems() walks the routines and asks lineProblem() about
 * each line. lineProblem() strips the comment and a trailing ';', lets empty lines and recorded
 * labels pass, and then tries, in order, a motion line, the plain statements (GOTO, Incr, Decr,
 * assignment) and the compact IF; anything else is refused by its first word. Declared data comes
 * from the Project: declaredNumbers() decides what an expression may read, and scalarProblem()
 * decides what a statement may write.
 */
#include <vexa/sim/ProgramCheck.h>

#include <vexa/sim/DeclarationReader.h>
#include <vexa/sim/Expression.h>
#include <vexa/sim/Project.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace vsim {

namespace {

// Anchored, so only a whole string that is a single name matches: "wobj1" passes, "wobj1.x" and
// "1wobj" do not.
const QRegularExpression& identifier() {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z_]\\w*$"));
    return form;
}

/// The numbers the routines of \a file read: numeric data by name, arrays with as many indices as they have.
Expression::Lookup declaredNumbers(const Project& project, const QString& file) {
    // The lookup captures the project by reference, so it must not outlive it. Every name it
    // accepts reads as 1.0, whatever its declared value, so a check never depends on the data's
    // current contents.
    return [&project, file](const QString& name, const QList<int>& indices) -> std::optional<double> {
        const QJsonObject* data = project.variable(name, file);
        if (!data)
            return std::nullopt;
        // A scalar has no "dims" entry and counts as 0 dimensions. "slot{2}" needs
        // "slot{k,1}"-style indices to match exactly: two indices against one dimension give
        // nullopt.
        const int dims = data->value(QStringLiteral("dims")).toArray().size();
        if (dims != indices.size())
            return std::nullopt;
        // Arrays are only stored when all their items read as numbers, so any array is numeric to
        // read.
        if (dims > 0)
            return 1.0;
        const QString type = data->value(QStringLiteral("type")).toString().toLower();
        // bool may be read here, as 0 or 1 in a comparison, but scalarProblem() does not let it be
        // written.
        static const QStringList numeric{QStringLiteral("int"), QStringLiteral("double"),
                                         QStringLiteral("num"), QStringLiteral("bool")};
        return numeric.contains(type) ? std::optional<double>(1.0) : std::nullopt;
    };
}

/// Why \a name cannot be written with a number by a routine of \a file; empty when it can.
QString scalarProblem(const Project& project, const QString& file, const QString& name) {
    // Locals of the routine's file shadow globals of the same name, as in Project::variable().
    const QJsonObject* data = project.variable(name, file);
    if (!data)
        return QStringLiteral("%1 is not declared").arg(name);
    if (data->contains(QStringLiteral("dims")))
        return QStringLiteral("%1 is an array, written element by element only").arg(name);
    // Unlike declaredNumbers(), bool is missing here: a bool can be read in an expression but not
    // written with a number.
    static const QStringList numeric{QStringLiteral("int"), QStringLiteral("double"), QStringLiteral("num")};
    if (!numeric.contains(data->value(QStringLiteral("type")).toString().toLower()))
        return QStringLiteral("%1 is no numeric data").arg(name);
    return QString();
}

// Checks the arguments in their written order: target, speed, zone, tool and work object. The
// first problem found is the only one reported.
QString motionProblem(const Project& project, const Routine& routine, const QString& arguments) {
    const QStringList args = ProgramCheck::topLevelArguments(arguments);
    if (args.size() < 3 || args.size() > 5)
        return QStringLiteral(
            "a motion takes a target, a speed, a zone, and optionally a tool and a work object");
    // topLevelArguments() keeps empty pieces, so "p1,,z10" gives three arguments, the middle one
    // empty, and is caught here.
    for (const QString& arg : args) {
        if (arg.isEmpty())
            return QStringLiteral("an argument of the motion is empty");
    }
    QString target = args.at(0);
    static const QRegularExpression offset(QStringLiteral("^(Offs|Reltool)\\s*\\((.*)\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch shifted = offset.match(target);
    if (shifted.hasMatch()) {
        const QStringList inner = ProgramCheck::topLevelArguments(shifted.captured(2));
        // The first inner argument is the base position, so Offs(p,10,0,5) gives 4 parts and 3
        // offsets. A Reltool with six offsets also turns the tool.
        const int offsets = inner.size() - 1;
        const bool reltool = shifted.captured(1).compare(QLatin1String("Reltool"), Qt::CaseInsensitive) == 0;
        if (offsets != 3 && !(reltool && offsets == 6))
            return QStringLiteral("%1 takes %2 offsets, not %3")
                .arg(shifted.captured(1), reltool ? QStringLiteral("three or six") : QStringLiteral("three"))
                .arg(offsets);
        for (int i = 1; i < inner.size(); ++i) {
            QString why;
            // Each offset may be any expression that reads declared numbers, for example "d*2" or
            // "s{k,2}".
            if (!Expression::check(inner.at(i), declaredNumbers(project, routine.file), &why))
                return why;
        }
        // From here on the base position inside Offs or Reltool is checked as the target itself.
        target = inner.at(0);
    }
    const QJsonObject* data = project.variable(target, routine.file);
    if (!data)
        return QStringLiteral("the target %1 is not declared").arg(target);
    // A declaration holding a "near" or "trans" key counts as a position; what holds those keys is
    // decided by readDeclaration().
    if (!data->contains(QStringLiteral("near")) && !data->contains(QStringLiteral("trans")))
        return QStringLiteral("%1 is not a position").arg(target);
    static const QRegularExpression speed(QStringLiteral("^v(\\d+(?:\\.\\d+)?)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch speedMatch = speed.match(args.at(1));
    // The "> 0" test refuses "v0" and "v0.0", which the pattern alone would accept.
    if (!speedMatch.hasMatch() || !(speedMatch.captured(1).toDouble() > 0.0))
        return QStringLiteral("\"%1\" is not a speed (v5, v100, ...)").arg(args.at(1));
    static const QRegularExpression zone(QStringLiteral("^(fine|z\\d+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!zone.match(args.at(2)).hasMatch())
        return QStringLiteral("\"%1\" is not a zone (fine, z10, ...)").arg(args.at(2));
    if (args.size() > 3) {
        const QString tool = args.at(3);
        // Only global tool declarations are in toolNames(), so a LOCAL tool is refused here.
        if (tool != QLatin1String("tool0") && !project.toolNames().contains(tool))
            return QStringLiteral("the tool %1 is not declared").arg(tool);
    }
    // Only the form of a work object is checked; its name need not be declared.
    if (args.size() > 4 && !identifier().match(args.at(4)).hasMatch())
        return QStringLiteral("\"%1\" is not a work object").arg(args.at(4));
    return QString();
}

/// Why the statement \a text (no IF) cannot run; empty when it can. \a known: it is one of the statements.
QString statementProblem(const Project& project, const Routine& routine, const QString& text, bool* known) {
    *known = true;
    // GOTO takes a single bare label name, and only labels of the same routine count. The lookup
    // in labels is case-sensitive.
    static const QRegularExpression jump(QStringLiteral("^GOTO\\s+([A-Za-z_]\\w*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression step(QStringLiteral("^(Incr|Decr)\\s+([A-Za-z_]\\w*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_]\\w*)\\s*:=(.*)$"));
    if (const QRegularExpressionMatch m = jump.match(text); m.hasMatch()) {
        return routine.labels.contains(m.captured(1))
                   ? QString()
                   : QStringLiteral("the label %1 is not in the routine %2").arg(m.captured(1), routine.name);
    }
    if (const QRegularExpressionMatch m = step.match(text); m.hasMatch()) {
        const QString why = scalarProblem(project, routine.file, m.captured(2));
        if (!why.isEmpty())
            return why;
        const QJsonObject* data = project.variable(m.captured(2), routine.file);
        // scalarProblem() has just proved the variable exists, so data is not null here.
        return data->value(QStringLiteral("type"))
                           .toString()
                           .compare(QLatin1String("int"), Qt::CaseInsensitive) == 0
                   ? QString()
                   : QStringLiteral("%1 counts only whole numbers: declare it int").arg(m.captured(2));
    }
    if (const QRegularExpressionMatch m = assignment.match(text); m.hasMatch()) {
        const QString why = scalarProblem(project, routine.file, m.captured(1));
        if (!why.isEmpty())
            return why;
        QString exprWhy;
        // The whole text after ":=" must be one expression; checkPrefix is not used here, so
        // trailing words are refused by Expression::check.
        if (!Expression::check(m.capturedRef(2), declaredNumbers(project, routine.file), &exprWhy))
            return exprWhy;
        return QString();
    }
    *known = false;
    // Nothing matched. An empty reason with known false tells the caller to try the other forms.
    return QString();
}

} // namespace

// The lazy argument group plus the optional ';' and spaces leave both a final ';' and trailing
// blanks out of capture 2.
const QRegularExpression& ProgramCheck::motionLine() {
    static const QRegularExpression pattern(
        QStringLiteral("^(MoveAbsJ|MoveJ|MoveL|MoveAbsL)\\s+(.*?)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A comma splits only at depth 0, where (, [ and { each add one level and their closers remove
// one. For example, "a, Offs(p,1,s{k,2},3), v100" gives "a", "Offs(p,1,s{k,2},3)" and "v100". The
// last piece is always appended, so "" gives one empty part.
QStringList ProgramCheck::topLevelArguments(const QString& text) {
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current.trimmed());
    return parts;
}

QString ProgramCheck::lineProblem(const Project& project, const Routine& routine, int index) {
    // value() gives an empty string for an index out of range, which then passes as an empty line.
    QString text = routine.lines.value(index);
    const int comment = commentStart(text);
    if (comment >= 0)
        text = text.left(comment);
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text = text.left(text.size() - 1).trimmed();
    // Only the line at which the label was recorded passes: "loop:" gives "loop", whose recorded
    // index must equal this line's index. A second "loop:" is not at that index and falls through
    // to the other forms.
    if (text.isEmpty() || routine.labels.value(text.left(text.size() - 1).trimmed(), -1) == index)
        return QString();
    if (const QRegularExpressionMatch motion = ProgramCheck::motionLine().match(text); motion.hasMatch())
        return motionProblem(project, routine, motion.captured(2));
    bool known = false;
    const QString why = statementProblem(project, routine, text, &known);
    if (known)
        return why;
    static const QRegularExpression guard(QStringLiteral("^IF\\s+(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = guard.match(text); m.hasMatch()) {
        const QString rest = m.captured(1);
        // The same lookup serves both sides of the comparison.
        const Expression::Lookup lookup = declaredNumbers(project, routine.file);
        int used = 0;
        QString exprWhy;
        // checkPrefix accepts the longest expression at the start of rest and reports how many
        // characters it used.
        if (!Expression::checkPrefix(rest, lookup, &used, &exprWhy))
            return exprWhy;
        // Two-character operators come first in the alternation, so "<=" is not read as "<"
        // followed by "=".
        static const QRegularExpression comparison(QStringLiteral("^\\s*(<=|>=|<>|<|>|=)"));
        const QRegularExpressionMatch op = comparison.match(rest.midRef(used));
        if (!op.hasMatch())
            return QStringLiteral("the IF compares nothing: use <, <=, =, <>, >= or >");
        const int afterOp = used + op.capturedEnd(0);
        // used is overwritten here and now counts from afterOp, which is why the guarded statement
        // starts at afterOp + used.
        if (!Expression::checkPrefix(rest.midRef(afterOp), lookup, &used, &exprWhy))
            return exprWhy;
        const QString guarded = rest.mid(afterOp + used).trimmed();
        bool guardedKnown = false;
        const QString guardedWhy = statementProblem(project, routine, guarded, &guardedKnown);
        // A nested IF is never known to statementProblem(), so one IF cannot guard another.
        if (!guardedKnown)
            return QStringLiteral("an IF guards one GOTO, assignment, Incr or Decr, not \"%1\"").arg(guarded);
        return guardedWhy;
    }
    // The first word ends at a blank, '(' or ';'. For example, "WaitTime 1" is reported as
    // "WaitTime".
    const QString word = text.section(QRegularExpression(QStringLiteral("[\\s(;]")), 0, 0);
    return QStringLiteral("the controller does not run \"%1\"").arg(word);
}

// Reports are in routine load order and then line order. Each uses the routine's recorded source
// line number, not the index within the routine.
QStringList ProgramCheck::problems(const Project& project) {
    QStringList found;
    for (const Routine& routine : project.routines()) {
        for (int i = 0; i < routine.lines.size(); ++i) {
            const QString why = lineProblem(project, routine, i);
            if (!why.isEmpty())
                found.append(QStringLiteral("%1: %2").arg(
                    Project::place(routine.file, routine.lineNumbers.value(i)), why));
        }
    }
    return found;
}

} // namespace vsim
