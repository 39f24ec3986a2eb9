#pragma once

#include <QString>

namespace vsim {

class Project;

/*!
 * The lines of a routine besides motions that the virtual controller carries out: labels ("next:"),
 * jumps ("GOTO next"), assignments to numeric data ("k := k + 1"), "Incr k" and "Decr k", and the compact
 * IF that guards one of them ("IF k <= 12 GOTO next"; the comparisons <, <=, =, <>, >=, >). A trailing ';'
 * is allowed. Every other line is none of these and is passed over, as before.
 */
class Statement {
public:
    enum class Kind {
        None,   ///< not a statement of these kinds
        Done,   ///< carried out (or its IF did not hold)
        Jump,   ///< go on at the label target()
        Failed, ///< a statement that cannot be carried out: a name that is not there, a value that is none
    };

    /// Carries out \a line on the data of \a project as the routines of the module file \a file see it.
    static Statement execute(const QString& line, Project& project, const QString& file);
    /// Whether \a line is the label \a name.
    static bool isLabel(const QString& line, const QString& name);

    Kind kind() const { return m_kind; }
    QString target() const { return m_target; }
    /// The data the statement wrote (empty when none).
    QString changed() const { return m_changed; }

private:
    Kind m_kind = Kind::None;
    QString m_target;
    QString m_changed;
};

} // namespace vsim
