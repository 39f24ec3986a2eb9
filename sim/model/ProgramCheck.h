#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vsim {

class Project;
struct Routine;

/*!
 * What the routines of a loaded project cannot run, found before anything runs: the controller refuses such a
 * project at load, naming the file, the line and the reason, instead of passing a line over or stopping half
 * way through a motion.
 *
 * The instructions it runs are the motion lines (MoveAbsJ, MoveJ, MoveL, MoveAbsL to a declared target, or to
 * Offs() of one with three offsets or Reltool() with three or six, then a speed "v<mm/s>", a zone "fine" or
 * "z<mm>", and optionally a declared tool and a work object), labels, GOTO to a label of the same routine,
 * assignments to numeric data, Incr and Decr, and the compact IF that guards one of the others. Every name an
 * expression reads must be declared numeric data (or an element of a numeric array with as many indices as
 * it has), and no expression nests deeper than Expression::MaxNesting.
 */
class ProgramCheck {
public:
    /// "file:line: reason" for every line of \a project's routines it cannot run.
    static QStringList problems(const Project& project);
    /// A motion line: the instruction (1) and its arguments (2), a trailing ';' left out.
    static const QRegularExpression& motionLine();
    /// The arguments of "a, Offs(p,1,s{k,2},3), v100": split at the commas outside brackets, trimmed; an
    /// empty one stays (a motion line must not have one).
    static QStringList topLevelArguments(const QString& text);
    /// Why the line \a index of \a routine cannot run; empty when it can.
    static QString lineProblem(const Project& project, const Routine& routine, int index);
};

} // namespace vsim
