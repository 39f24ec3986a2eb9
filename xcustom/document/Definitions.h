#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QCoreApplication>
#include <QStringList>

/*!
 * The document's definitions as the controller reads them: the names it accepts, the values that fit their
 * types, and the definitions module a build writes beside the document ("_xcdef_<base>.mod"), which declares
 * every variable and every point (twice: <name>_p as a Cartesian target, <name>_j as a joint target).
 */
class XCUSTOM_EXPORT Definitions {
    Q_DECLARE_TR_FUNCTIONS(Definitions)
public:
    /// The longest name the controller language takes.
    static constexpr int MaxNameLength = 32;
    /// What a build removes beside the document before it writes: the dashboard's older temporary modules.
    static const char* const TemporaryPattern;
    /// The module a move-to writes beside the document; a build and each load remove it.
    static constexpr char MoveToModule[] = "_xctemp.mod";

    /// A name of the controller language: ASCII letters, digits and '_', starting with a letter, at most
    /// MaxNameLength characters.
    static bool isControllerName(const QString& name);
    /// Why the variable \a name of \a type with \a value cannot be declared; empty when it can.
    static QString variableProblem(const QString& name, const QString& type, const QString& value,
                                   bool checkName = true);
    /// Why \a name cannot name a point (the controller reads it with "_p" and "_j" added); empty when it can.
    static QString pointNameProblem(const QString& name);
    /// Why the point \a name cannot be declared (its names with "_p" and "_j", its numbers); empty when it
    /// can.
    static QString pointProblem(const vx::Node* point);
    /*!
     * Why the parts of \a entry that reach program text besides its name and value cannot be written: a note
     * with a line break (any Unicode line or paragraph separator), a scope other than GLOBAL, LOCAL or TASK,
     * a storage other than VAR, PERS or CONST. \a what names the entry in the reason. Empty when all is fine.
     */
    static QString declarationProblem(const vx::Node* entry, const QString& what);
    /// One line per variable or point of \a define the controller could not read (the note on each too).
    static QStringList problems(const vx::Node* define);

    /// Whether the active program language writes declarations at all (a controller kind without one writes
    /// nothing, and a build for it cannot be made).
    static bool languageWrites();
    /// "_xcdef_" + the file name of \a documentPath up to its first '.' + ".mod".
    static QString fileName(const QString& documentPath);
    /*!
     * The definitions module text for \a define, which stays as it is: each entry is compiled from a copy
     * that carries the name it is declared under (a point twice, as "<name>_p" and "<name>_j"). \a errors
     * gets one line per entry the grammar could not write. \a blockPrograms (see blockPrograms()) closes
     * the module.
     */
    static QString moduleText(const vx::Node* define, const QString& baseName, QStringList* errors,
                              const QString& blockPrograms = QString());
    /*!
     * The program text the blocks of \a pages add to the definitions module (see programWriters()), in page
     * and block order. \a errors gets one line per block that cannot be written, and one per routine two
     * blocks would both declare.
     */
    static QString blockPrograms(const vx::Node* pages, QStringList* errors);
    /// Deletes the regular files of \a folder named by TemporaryPattern, and a left-over move-to module
    /// (links are left alone); \a failed gets the names that stayed. True when none stayed.
    static bool removeTemporaries(const QString& folder, QStringList* failed);
    /// Writes \a text into \a path atomically (UTF-8); \a error gets the reason of a failure.
    static bool writeFile(const QString& path, const QString& text, QString* error);
};
