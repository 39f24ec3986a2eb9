#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vsim {

/// One routine of a module: its name, module, module file (canonical path) and the instruction lines between
/// PROC and ENDPROC.
struct Routine {
    QString name;
    QString module;
    QString file;
    QStringList lines;
};

/*!
 * The program the virtual controller holds: the modules of one folder with their data declarations
 * (name to data node in JSON form, see readDeclaration()) and their routines.
 *
 * A declaration with the scope word LOCAL belongs to its module file alone: it is kept apart from the
 * global data, never replaces or hides a global of another file, and is seen only by that file's routines
 * (see variable()). Everything else is global; of two globals with one name the file loaded last wins.
 */
class Project {
public:
    /// Loads every module file (".mod", ".modx", ".sys") of \a folder, replacing what was held. False with
    /// \a error filled when the folder cannot be read. Entries that are no regular file are skipped (see
    /// loadFile()); \a error then names the last one.
    bool loadFolder(const QString& folder, QString* error = nullptr);
    /*!
     * Adds (or replaces) the module file \a path. Only a regular file (or a link to one) of at most 16 MB is
     * read: a FIFO, device or socket is refused without being waited on. Routines and LOCAL data are kept
     * under the file's canonical path.
     */
    bool loadFile(const QString& path, QString* error = nullptr);
    void clear();

    QString folder() const { return m_folder; }
    /// The global data: every declaration without LOCAL.
    const QMap<QString, QJsonObject>& variables() const { return m_variables; }
    QMap<QString, QJsonObject>& variables() { return m_variables; }
    /// The data \a name as the routines of the module file \a file see it: the file's own LOCAL
    /// declaration first, else the global one; null when neither exists.
    const QJsonObject* variable(const QString& name, const QString& file) const;
    /// The routine \a name, preferring one from the module file \a file when it is given; null when absent.
    const Routine* routine(const QString& name, const QString& file = QString()) const;
    QStringList routineNames() const;

private:
    void parse(const QString& file, const QString& text);

    QString m_folder;
    QMap<QString, QJsonObject> m_variables;
    /// Canonical module file path to the LOCAL declarations of that file.
    QHash<QString, QMap<QString, QJsonObject>> m_locals;
    QList<Routine> m_routines;
};

} // namespace vsim
