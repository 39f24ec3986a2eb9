#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace vsim {

/// One routine of a module: its name, module, module file (canonical path) and the instruction lines between
/// PROC and ENDPROC, with the line number in the file of each and where each label stands.
struct Routine {
    QString name;
    QString module;
    QString file;
    QStringList lines;
    QVector<int> lineNumbers;
    /// Label name to the index of its line in lines: a jump finds it without a scan.
    QHash<QString, int> labels;
};

/*!
 * The program the virtual controller holds: the modules of one folder with their data declarations
 * (name to data node in JSON form, see readDeclaration()) and their routines.
 *
 * An array of numbers ("CONST double slot{12,3} = [[0,0,0],...]") is held as "dims" (the sizes) and "items"
 * (every number, last index fastest) besides its "value" text; a routine reads it element by element.
 *
 * A declaration with the scope word LOCAL belongs to its module file alone: it is kept apart from the
 * global data, never replaces or hides a global of another file, and is seen only by that file's routines
 * (see variable()). Everything else is global; of two globals with one name the file loaded last wins.
 *
 * The module text of one project is bounded: at most MaxModuleBytes a file and MaxProjectBytes in all,
 * since every declaration read costs some hundred bytes of memory.
 */
class Project {
public:
    /// A module file larger than this is not a program text.
    static constexpr qint64 MaxModuleBytes = 16 * 1024 * 1024;
    /// All module files of a project together.
    static constexpr qint64 MaxProjectBytes = 2 * MaxModuleBytes;
    /// The most numbers one array declaration holds.
    static constexpr int MaxArrayItems = 1 << 20;

    /*!
     * Loads every module file (".mod", ".modx", ".sys") of \a folder, replacing what was held. False with
     * \a error filled when the folder cannot be read. Entries that are no regular file, links whose target
     * lies outside the folder and files past MaxProjectBytes are skipped with a warning (see loadFile());
     * \a error then names the last one. ProjectLoader does the same a slice at a time.
     */
    bool loadFolder(const QString& folder, QString* error = nullptr);
    /*!
     * Adds (or replaces) the module file \a path. Only a regular file (or a link to one) of at most
     * MaxModuleBytes is read, and only while the project stays within MaxProjectBytes: a FIFO, device or
     * socket is refused without being waited on. Routines and LOCAL data are kept under the file's canonical
     * path.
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
    /// The same data, to be written by a routine of \a file.
    QJsonObject* variable(const QString& name, const QString& file);
    /// The routine \a name, preferring one from the module file \a file when it is given; null when absent.
    const Routine* routine(const QString& name, const QString& file = QString()) const;
    QStringList routineNames() const;
    const QList<Routine>& routines() const { return m_routines; }
    /// Whether the module file \a file (canonical path) is read into this project.
    bool holds(const QString& file) const { return m_sizes.contains(file); }
    /// The names of the global data declared with the type "tool" (a later declaration of the name may be of
    /// another type).
    const QSet<QString>& toolNames() const { return m_toolNames; }
    /*!
     * Takes over the values of the persistent (PERS) globals that \a before held: a reload keeps a PERS
     * value while the controller runs, where the same module declares the same name with the same type.
     * A pallet's slot counter so survives a build.
     */
    void keepPersistent(const Project& before);
    /*!
     * What this project cannot run, one "file:line: reason" each, in the order found: a name declared twice
     * (in one module, or globally across modules), a routine declared twice, a literal that is not exactly
     * the numbers its type has, a label written twice in one routine. The lines of the routines are checked
     * apart (ProgramCheck).
     */
    const QStringList& problems() const { return m_problems; }
    /// "name:line" of the module file \a file at line \a line, as problems name a place.
    static QString place(const QString& file, int line);

private:
    friend class ProjectLoader;
    /// A module file being read: its text and how far the reading got.
    struct Parse {
        QString file; // canonical path
        QByteArray bytes;
        int offset = 0;
        QString module;
        int routine = -1;   // index in m_routines of the routine whose lines come next; -1: none
        int lineNumber = 0; // of the line being read
    };
    /*!
     * Reads the module file \a path (opened inside \a within when that is given) into \a parse, dropping
     * what the project held of it; false with \a error filled when it is refused.
     */
    bool open(const QString& path, const QString& within, Parse* parse, QString* error);
    /// Notes \a reason for the line \a parse is at.
    void problem(const Parse* parse, const QString& reason);
    /// Notes where \a name (\a what, for the reason) is declared in \a at, and a problem when it was before.
    void declared(const Parse* parse, const QString& name, QHash<QString, QString>* at, const QString& what);
    /// Notes a problem when the data \a name is declared again (LOCAL: in the module file being read).
    void declaredData(const Parse* parse, const QString& name, bool local);
    /// "file:line" of the first declaration of the data \a name in the files read (\a localFile: only there);
    /// read again from the files, as it is asked for only when a load is refused.
    QString firstDeclaration(const QString& name, const QString& localFile) const;
    /// Reads lines of \a parse until its end (true) or \a deadline.
    bool parseSome(Parse* parse, const QDeadlineTimer& deadline);
    void parseLine(Parse* parse, const QString& line);

    QString m_folder;
    /// Canonical module file path to the size of its text.
    QHash<QString, qint64> m_sizes;
    QMap<QString, QJsonObject> m_variables;
    QSet<QString> m_toolNames;
    /// The global names declared PERS, to the module that declares them.
    QHash<QString, QString> m_persistent;
    QStringList m_problems;
    /// Where each global routine was declared first ("file:line"), and each LOCAL one of a module file
    /// (under "file|name"). Data names are looked up where they are kept: a project holds a million of them.
    QHash<QString, QString> m_routineAt;
    /// The module files read, in order: where a name declared twice was declared first is looked up there.
    QStringList m_files;
    /// Canonical module file path to the LOCAL declarations of that file.
    QHash<QString, QMap<QString, QJsonObject>> m_locals;
    QList<Routine> m_routines;
};

/*!
 * The load of a project folder a slice at a time, as Project::loadFolder() does it at once: the event loop
 * that drives it answers other requests between two slices. Declarations are read with the program tree's
 * nodes, which belong to the loop's thread, so the slices run there too.
 */
class ProjectLoader {
public:
    ProjectLoader();
    ~ProjectLoader();
    ProjectLoader(const ProjectLoader&) = delete;
    ProjectLoader& operator=(const ProjectLoader&) = delete;

    /// Lists the module files of \a folder; false with \a error filled when the folder cannot be read.
    bool start(const QString& folder, QString* error = nullptr);
    /// Loads on until every file is read (true) or \a deadline passes (false: call again).
    bool proceed(const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    /// The last entry skipped, and why; empty when none was.
    QString error() const { return m_error; }
    /// The project read, once proceed() said it is done.
    Project take();

private:
    Project m_project;
    QString m_within; // the folder's canonical path
    QStringList m_files;
    int m_next = 0;
    std::unique_ptr<Project::Parse> m_parse;
    QString m_error;
};

} // namespace vsim
