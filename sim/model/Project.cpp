/*
 * Loads robot program modules (.mod, .modx, .sys) into a Project holding routines with their lines
 * and labels, global data and data local to a file, the names of global tools, the module of each
 * global PERS, and the problems found while parsing. open() reads a whole file under a per-module
 * and per-project byte budget and first forgets what an earlier read of the same file contributed.
 * parseSome() then decodes it line by line into parseLine(), and can stop at a deadline and resume
 * from the offset kept in Parse. ProjectLoader chains these steps over a folder's files in name
 * order, so a caller can spread a load over several calls to proceed(). keepPersistent() carries
 * the values of PERS data over from a project loaded earlier.
 */
#include <vexa/sim/Project.h>

#include <vexa/sim/DeclarationReader.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vsim {

namespace {

// Local alias so that readModuleFile() can cap its room without qualifying the name.
constexpr qint64 MaxModuleBytes = Project::MaxModuleBytes;
/// Lines read between two looks at the clock.
constexpr int LinesPerLook = 64;

// Only the head of a declaration is matched; sizes, value and comment are read from the rest of
// the line by other helpers. For "LOCAL PERS num count := 0;" the captures are (1) LOCAL, (2)
// PERS, (3) num and (4) count.
const QRegularExpression& declarationPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(GLOBAL|LOCAL|TASK)\\s+)?(VAR|PERS|CONST)\\s+(\\w+)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

/// The name of an array declaration with its sizes: "slot{12,3}".
const QRegularExpression& arrayPattern() {
    // Applied to the text just after the name, so it matches only when the sizes follow it
    // directly; for "{12, 3}" capture 1 is "12, 3".
    static const QRegularExpression pattern(QStringLiteral("^\\s*\\{\\s*(\\d+(?:\\s*,\\s*\\d+)*)\\s*\\}"));
    return pattern;
}

/// An array's numbers: what follows the '=' of \a line (up to the comment), in the order written.
/// False when a number does not read or the count is not \a count.
bool readArrayItems(const QString& line, int comment, int count, QJsonArray* items) {
    // The value must follow an '=' (the one in ":=" is found) that lies before the comment.
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || (comment >= 0 && comment < equals))
        return false;
    const QString text = line.mid(equals + 1, comment < 0 ? -1 : comment - equals - 1);
    for (QString part : text.split(QLatin1Char(','))) {
        part.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        if (!ok)
            return false;
        items->append(value);
    }
    return items->size() == count;
}

/// Why the list \a list is not exactly \a count finite numbers; empty when it is.
QString numbersProblem(const QString& list, int count) {
    const QStringList parts = list.split(QLatin1Char(','));
    if (parts.size() != count)
        return QStringLiteral("%1 numbers where %2 belong").arg(parts.size()).arg(count);
    for (const QString& part : parts) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return QStringLiteral("\"%1\" is not a finite number").arg(part.trimmed());
    }
    return QString();
}

/*!
 * Why the literal \a text is not exactly a value of \a type: a number missing, one more, one that is not a
 * finite number, an int outside its range. Empty when it is, and for the types taken as written.
 */
QString literalProblem(const QString& type, const QString& text) {
    // fields() removes all whitespace before matching, so "p:{ {1, 2, 3}, ..." and the compact
    // form are checked alike. The list in capture i+1 must then hold counts[i] numbers.
    QString value = text.trimmed();
    const QString kind = type.toLower();
    auto fields = [&value](const QRegularExpression& form, const QList<int>& counts,
                           const QString& shape) -> QString {
        QString compact = value;
        compact.remove(QRegularExpression(QStringLiteral("\\s")));
        const QRegularExpressionMatch match = form.match(compact);
        if (!match.hasMatch())
            return QStringLiteral("the value is not a literal %1").arg(shape);
        for (int i = 0; i < counts.size(); ++i) {
            const QString why = numbersProblem(match.captured(i + 1), counts.at(i));
            if (!why.isEmpty())
                return why;
        }
        return QString();
    };
    if (kind == QLatin1String("robtarget")) {
        static const QRegularExpression form(
            QStringLiteral("^p:\\{\\{([^{}]*)\\},\\{([^{}]*)\\}\\}\\{cfg([^{}]*)\\}\\{EJ([^{}]*)\\}$"));
        // Position 3, quaternion 4, configuration 4 and external joints 6 numbers.
        return fields(form, {3, 4, 4, 6},
                      QStringLiteral("p:{{x,y,z},{q1,q2,q3,q4}}{cfg c1,c2,c3,c4}{EJ e1,...,e6}"));
    }
    if (kind == QLatin1String("jointtarget")) {
        static const QRegularExpression form(QStringLiteral("^j:\\{([^{}]*)\\}\\{EJ([^{}]*)\\}$"));
        return fields(form, {6, 6}, QStringLiteral("j:{j1,...,j6}{EJ e1,...,e6}"));
    }
    if (kind == QLatin1String("int")) {
        bool ok = false;
        // The number is read as 64 bits and then range-checked, so "3000000000" is refused for its
        // range. "1.5" is refused because toLongLong does not read it.
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return QStringLiteral("\"%1\" is not a whole number of the int range").arg(value);
    } else if (kind == QLatin1String("double") || kind == QLatin1String("num")) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return QStringLiteral("\"%1\" is not a finite number").arg(value);
    }
    // Types other than robtarget, jointtarget, int, double and num are not checked here.
    return QString();
}

// A routine header needs the '(' directly after its name (blanks allowed), so "PROC main" without
// parentheses is not a routine.
const QRegularExpression& procPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(?:GLOBAL|LOCAL)\\s+)?PROC\\s+(\\w+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

/// The path the open descriptor \a fd reads, links resolved; empty when the system does not tell.
QString openedPath(int fd) {
    // readlink does not terminate the text, so the length returned is what is used. On a system
    // without /proc the call fails and the path comes back empty.
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
    return length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString();
}

/*!
 * Reads the module file \a path into \a bytes and its canonical path into \a canonical; false with \a why
 * filled for anything but a regular file (a link is followed) of at most \a room (and MaxModuleBytes)
 * bytes. A FIFO, a device or a socket is never read: a FIFO without a writer, or an endless device, would
 * hold the controller for good. The file is opened without blocking and checked again on the open
 * descriptor, so one swapped in after the first look is refused as well. With \a within (a canonical
 * folder) given, a file that is not inside it is refused: a link in the project folder must not bring in
 * text from anywhere else.
 */
bool readModuleFile(const QString& path, const QString& within, qint64 room, QByteArray* bytes,
                    QString* canonical, QString* why) {
    // The order matters: stat() follows a link and refuses a non-regular or too large file before
    // anything is opened; the open descriptor is then checked again; the name comes from the
    // descriptor; and the read takes one byte beyond the room.
    room = qMin(room, MaxModuleBytes);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    // When the room was cut below MaxModuleBytes by the project budget, it is the project limit
    // that is named.
    if (info.st_size > room) {
        *why = room < MaxModuleBytes ? QStringLiteral("the project would pass %1 bytes of module text")
                                           .arg(Project::MaxProjectBytes)
                                     : QStringLiteral("larger than %1 bytes").arg(MaxModuleBytes);
        return false;
    }
    // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer, should one be swapped in
    // after stat().
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // QFile owns the descriptor from here, so each later return closes it through QFile's
    // destructor. Only a failed open needs close().
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return false;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    if (opened.st_size > room) {
        *why = QStringLiteral("larger than %1 bytes").arg(room);
        return false;
    }
    // The name of what was opened, not of what the path names now.
    *canonical = openedPath(fd);
    // Falls back to the path's canonical name when /proc gave nothing, or gave a name that no
    // longer exists.
    if (canonical->isEmpty() || !QFileInfo::exists(*canonical))
        *canonical = QFileInfo(path).canonicalFilePath();
    if (canonical->isEmpty()) {
        *why = QStringLiteral("gone while reading");
        return false;
    }
    // Comparing with the folder plus '/' keeps a sibling such as "/p/proj2" from passing as inside
    // "/p/proj".
    if (!within.isEmpty() && !canonical->startsWith(within + QLatin1Char('/'))) {
        *why = QStringLiteral("a link to %1, outside the project folder").arg(*canonical);
        return false;
    }
    *bytes = file.read(room + 1);
    if (bytes->size() > room) { // grew while being read
        bytes->clear();
        *why = QStringLiteral("larger than %1 bytes").arg(room);
        return false;
    }
    return true;
}

const QStringList& moduleNameFilters() {
    static const QStringList filters{QStringLiteral("*.mod"), QStringLiteral("*.modx"),
                                     QStringLiteral("*.sys")};
    return filters;
}

} // namespace

// Loads every module file of the folder and replaces this project with the result. It returns true
// even when files were skipped; error then holds only the reason for the last file skipped.
bool Project::loadFolder(const QString& folder, QString* error) {
    ProjectLoader loader;
    if (!loader.start(folder, error))
        return false;
    loader.proceed();
    *this = loader.take();
    if (error && !loader.error().isEmpty())
        *error = loader.error();
    return true;
}

// An empty folder means the file is not restricted to any folder. The deadline Forever lets
// parseSome() finish in this single call.
bool Project::loadFile(const QString& path, QString* error) {
    Parse parse;
    if (!open(path, QString(), &parse, error))
        return false;
    parseSome(&parse, QDeadlineTimer(QDeadlineTimer::Forever));
    return true;
}

// The room given to the read is the project budget minus what the other files hold. For example,
// with a budget of 1000 bytes, files holding 900 and this file holding 300 of them, the reread may
// take up to 400 bytes.
bool Project::open(const QString& path, const QString& within, Parse* parse, QString* error) {
    qint64 held = 0;
    for (qint64 size : qAsConst(m_sizes))
        held += size;
    // A file read again gives its room back.
    const qint64 own = m_sizes.value(QFileInfo(path).canonicalFilePath());
    QString why;
    if (!readModuleFile(path, within, MaxProjectBytes - held + own, &parse->bytes, &parse->file, &why)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    }
    // Routines are removed from the back so removeAt() does not shift indices still to be visited.
    for (int i = m_routines.size() - 1; i >= 0; --i) {
        if (m_routines.at(i).file == parse->file)
            m_routines.removeAt(i);
    }
    m_locals.remove(parse->file);
    // What a file read again declared before is forgotten with it.
    const QString prefix = QFileInfo(parse->file).fileName() + QLatin1Char(':');
    // m_routineAt values are places such as "main.mod:12", so the prefix "main.mod:" picks this
    // file's routine entries.
    for (auto it = m_routineAt.begin(); it != m_routineAt.end();)
        it = it.value().startsWith(prefix) ? m_routineAt.erase(it) : std::next(it);
    // Moving the file to the end keeps m_files in the order the files were last read, which
    // firstDeclaration() searches in.
    m_files.removeAll(parse->file);
    m_files.append(parse->file);
    m_problems.erase(std::remove_if(m_problems.begin(), m_problems.end(),
                                    [&prefix](const QString& problem) { return problem.startsWith(prefix); }),
                     m_problems.end());
    // Recorded after the read, so the size of this file's new text replaces its old one in the
    // budget.
    m_sizes.insert(parse->file, parse->bytes.size());
    parse->offset = 0;
    // The module defaults to the file's base name until a MODULE line names it.
    parse->module = QFileInfo(parse->file).completeBaseName();
    parse->routine = -1;
    parse->lineNumber = 0;
    return true;
}

void Project::clear() {
    m_problems.clear();
    m_routineAt.clear();
    m_files.clear();
    m_folder.clear();
    m_sizes.clear();
    m_variables.clear();
    m_toolNames.clear();
    m_persistent.clear();
    m_locals.clear();
    m_routines.clear();
}

// Returns false when the deadline expired, with offset and line number kept so that the next call
// resumes at the same line. The clock is looked at only on every 64th line.
bool Project::parseSome(Parse* parse, const QDeadlineTimer& deadline) {
    const char* text = parse->bytes.constData();
    const int size = parse->bytes.size();
    int lines = 0;
    while (parse->offset < size) {
        if (++lines % LinesPerLook == 0 && deadline.hasExpired())
            return false;
        int end = parse->offset;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        // One line decoded at a time: the text of the whole file is never held twice.
        const QString line = QString::fromUtf8(text + parse->offset, end - parse->offset).trimmed();
        // "\r\n" counts as one line end, and a lone '\r' or '\n' as another. For "a\r\nb", end
        // stops at '\r', steps over '\n', and the next line starts at 'b'.
        if (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        parse->offset = end + 1;
        // Blank lines are counted too, so line numbers match the file.
        ++parse->lineNumber;
        if (!line.isEmpty())
            parseLine(parse, line);
    }
    parse->bytes = QByteArray();
    return true;
}

void Project::parseLine(Parse* parse, const QString& line) {
    // Inside a routine every line belongs to it until ENDPROC; declarations and PROC lines are not
    // looked at there.
    if (parse->routine >= 0) {
        Routine& routine = m_routines[parse->routine];
        if (line.startsWith(QLatin1String("ENDPROC"), Qt::CaseInsensitive)) {
            parse->routine = -1;
        } else if (!line.startsWith(QLatin1String("//"))) {
            static const QRegularExpression label(QStringLiteral("^([A-Za-z_]\\w*)\\s*:$"));
            const QRegularExpressionMatch match = label.match(line);
            if (match.hasMatch()) {
                // The first label of a name keeps its index; a repeated one is reported but is
                // still stored as a line.
                if (routine.labels.contains(match.captured(1)))
                    problem(parse, QStringLiteral("the label %1 is written twice in %2")
                                       .arg(match.captured(1), routine.name));
                else
                    routine.labels.insert(match.captured(1), routine.lines.size());
            }
            // lines and lineNumbers grow together, so index i in one matches index i in the other.
            routine.lines.append(line);
            routine.lineNumbers.append(parse->lineNumber);
        }
        return;
    }
    if (line.startsWith(QLatin1String("MODULE "), Qt::CaseInsensitive)) {
        parse->module = line.mid(7).trimmed();
        return;
    }
    const QRegularExpressionMatch proc = procPattern().match(line);
    if (proc.hasMatch()) {
        const bool local = line.trimmed().startsWith(QLatin1String("LOCAL"), Qt::CaseInsensitive);
        // A LOCAL routine is keyed "file|name", so two files may each have a local routine of the
        // same name. Names are lowercased, so "Main" and "main" clash.
        declared(parse, (local ? parse->file + QLatin1Char('|') : QString()) + proc.captured(1).toLower(),
                 &m_routineAt, QStringLiteral("the routine %1").arg(proc.captured(1)));
        // A routine declared twice is still appended; routine() then returns the first one by load
        // order.
        m_routines.append(Routine{proc.captured(1), parse->module, parse->file, {}, {}, {}});
        parse->routine = m_routines.size() - 1;
        return;
    }
    const QRegularExpressionMatch declaration = declarationPattern().match(line);
    if (!declaration.hasMatch())
        return;
    const QString type = declaration.captured(3);
    const bool isLocal = declaration.captured(1).compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0;
    // Reports a duplicate before the insert below, which replaces the earlier declaration.
    declaredData(parse, declaration.captured(4), isLocal);
    const QRegularExpressionMatch array = arrayPattern().match(line.midRef(declaration.capturedEnd(4)));
    if (array.hasMatch()) {
        QJsonArray dims;
        int count = 1;
        for (const QString& size : array.captured(1).split(QLatin1Char(','))) {
            const int n = size.trimmed().toInt();
            // Testing count against MaxArrayItems / n before multiplying keeps the product from
            // overflowing: {12,3} gives 12 and then 36. A zero, negative or excessive size drops
            // the declaration without a message.
            if (n <= 0 || count > Project::MaxArrayItems / n)
                return;
            dims.append(n);
            count *= n;
        }
        QJsonArray items;
        if (!readArrayItems(line, commentStart(line), count, &items)) {
            problem(parse, QStringLiteral("the array %1 does not hold exactly %2 numbers")
                               .arg(declaration.captured(4))
                               .arg(count));
            return;
        }
        const bool local = declaration.captured(1).compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0;
        (local ? m_locals[parse->file] : m_variables)
            .insert(declaration.captured(4), QJsonObject{{QStringLiteral("type"), type},
                                                         {QStringLiteral("dims"), dims},
                                                         {QStringLiteral("items"), items}});
        return;
    }
    // Without a value only the comment counts: the words in front are no value. Quoted text may hold "//"
    // and "=", a comment "=".
    const int comment = commentStart(line);
    const int equals = line.indexOf(QLatin1Char('='));
    const bool hasValue = equals >= 0 && (comment < 0 || equals < comment);
    // With a value, readDeclaration() gets the whole line; without one, only the comment, or
    // nothing.
    const QString text = hasValue ? line : (comment >= 0 ? line.mid(comment) : QString());
    if (hasValue) {
        const QString why =
            literalProblem(type, line.mid(equals + 1, comment < 0 ? -1 : comment - equals - 1));
        if (!why.isEmpty())
            problem(parse, QStringLiteral("%1: %2").arg(declaration.captured(4), why));
    }
    QJsonObject data = readDeclaration(type, text);
    data.insert(QStringLiteral("type"), type);
    const bool local = declaration.captured(1).compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0;
    (local ? m_locals[parse->file] : m_variables).insert(declaration.captured(4), data);
    // Tool names and PERS modules are kept for global data only.
    if (!local && type.compare(QLatin1String("tool"), Qt::CaseInsensitive) == 0)
        m_toolNames.insert(declaration.captured(4));
    // A global redeclared as VAR or CONST stops being persistent, even if an earlier file declared
    // it PERS.
    if (!local && declaration.captured(2).compare(QLatin1String("PERS"), Qt::CaseInsensitive) == 0)
        m_persistent.insert(declaration.captured(4), parse->module);
    else if (!local)
        m_persistent.remove(declaration.captured(4));
}

// Only the file name is used, so places read like "main.mod:12".
QString Project::place(const QString& file, int line) {
    return QStringLiteral("%1:%2").arg(QFileInfo(file).fileName()).arg(line);
}

void Project::problem(const Parse* parse, const QString& reason) {
    m_problems.append(QStringLiteral("%1: %2").arg(place(parse->file, parse->lineNumber), reason));
}

// The place of the first declaration is kept; later ones are only reported against it.
void Project::declared(const Parse* parse, const QString& name, QHash<QString, QString>* at,
                       const QString& what) {
    const QString here = place(parse->file, parse->lineNumber);
    const auto first = at->constFind(name);
    if (first != at->cend()) {
        problem(parse, QStringLiteral("%1 is declared twice: here and at %2").arg(what, first.value()));
        return;
    }
    at->insert(name, here);
}

// Only reports a duplicate; the caller stores the data.
void Project::declaredData(const Parse* parse, const QString& name, bool local) {
    const bool twice = local ? m_locals.value(parse->file).contains(name) : m_variables.contains(name);
    if (twice)
        problem(parse, QStringLiteral("the name %1 is declared twice: here and at %2")
                           .arg(name, firstDeclaration(name, local ? parse->file : QString())));
}

// The line of the first declaration is not stored, so the files are read again from disk in load
// order. A local name is searched only in its own file, and a global name only among global
// declarations.
QString Project::firstDeclaration(const QString& name, const QString& localFile) const {
    for (const QString& file : m_files) {
        if (!localFile.isEmpty() && file != localFile)
            continue;
        QFile text(file);
        if (!text.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        // readLine() breaks at '\n', so each line it returns is counted as one line.
        while (!text.atEnd()) {
            ++line;
            const QString read = QString::fromUtf8(text.readLine()).trimmed();
            const QRegularExpressionMatch declaration = declarationPattern().match(read);
            if (!declaration.hasMatch() || declaration.captured(4) != name)
                continue;
            const bool local =
                declaration.captured(1).compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0;
            if (local == !localFile.isEmpty())
                return place(file, line);
        }
    }
    return QStringLiteral("an earlier line");
}

// A global PERS keeps the value the earlier project held when it is declared in the same module
// with the same type in both. For example, "PERS num count := 0" in Main, after the earlier
// project left 7, stays 7.
void Project::keepPersistent(const Project& before) {
    for (auto it = m_persistent.cbegin(); it != m_persistent.cend(); ++it) {
        if (before.m_persistent.value(it.key()) != it.value())
            continue; // not persistent there, or another module's
        const auto old = before.m_variables.constFind(it.key());
        const auto now = m_variables.find(it.key());
        if (old == before.m_variables.cend() || now == m_variables.end())
            continue;
        const QString type = now->value(QStringLiteral("type")).toString();
        if (old->value(QStringLiteral("type")).toString().compare(type, Qt::CaseInsensitive) != 0)
            continue;
        // The value is the one the program left; the note is the module's own.
        QJsonObject kept = old.value();
        // The new declaration's tag replaces the old one, and is removed when the new one has
        // none.
        kept.insert(QStringLiteral("tag"), now->value(QStringLiteral("tag")));
        if (!now->contains(QStringLiteral("tag")))
            kept.remove(QStringLiteral("tag"));
        *now = kept;
    }
}

// The name is compared case-insensitively. A routine of the given file is preferred; otherwise the
// first match by load order is returned, and any match when file is empty.
const Routine* Project::routine(const QString& name, const QString& file) const {
    const QString absolute = file.isEmpty() ? QString() : QFileInfo(file).canonicalFilePath();
    const Routine* any = nullptr;
    for (const Routine& routine : m_routines) {
        if (routine.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (absolute.isEmpty() || routine.file == absolute)
            return &routine;
        if (!any)
            any = &routine;
    }
    return any;
}

// file must be the canonical path the locals are keyed by. A local of that file shadows a global
// of the same name.
const QJsonObject* Project::variable(const QString& name, const QString& file) const {
    const auto locals = m_locals.constFind(file);
    if (locals != m_locals.constEnd()) {
        const auto found = locals->constFind(name);
        if (found != locals->constEnd())
            return &found.value();
    }
    const auto found = m_variables.constFind(name);
    return found == m_variables.constEnd() ? nullptr : &found.value();
}

// The pointer stays valid only until the maps are next changed.
QJsonObject* Project::variable(const QString& name, const QString& file) {
    // find(), not a cast of the const lookup: the maps are shared with copies of the project.
    const auto locals = m_locals.find(file);
    if (locals != m_locals.end()) {
        const auto found = locals->find(name);
        if (found != locals->end())
            return &found.value();
    }
    const auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : &found.value();
}

// In load order; a name declared twice appears twice.
QStringList Project::routineNames() const {
    QStringList names;
    for (const Routine& routine : m_routines)
        names.append(routine.name);
    return names;
}

ProjectLoader::ProjectLoader() = default;
ProjectLoader::~ProjectLoader() = default;

// Only the folder itself is listed, not its subfolders, in name order. m_within is canonical,
// matching the canonical paths readModuleFile() compares it with.
bool ProjectLoader::start(const QString& folder, QString* error) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        if (error)
            *error = QStringLiteral("no such folder: %1").arg(folder);
        return false;
    }
    m_project = Project();
    m_project.m_folder = dir.absolutePath();
    m_within = QFileInfo(m_project.m_folder).canonicalFilePath();
    m_files.clear();
    for (const QString& name : dir.entryList(moduleNameFilters(), QDir::Files, QDir::Name))
        m_files.append(dir.absoluteFilePath(name));
    m_next = 0;
    m_parse.reset();
    m_error.clear();
    return true;
}

// Returns true once every file has been opened and parsed. It returns false when the deadline
// expires, either before opening a file or in parseSome(); the next call then resumes with the
// same file and offset.
bool ProjectLoader::proceed(const QDeadlineTimer& deadline) {
    for (;;) {
        if (!m_parse) {
            if (m_next >= m_files.size())
                return true;
            if (deadline.hasExpired())
                return false;
            const QString path = m_files.at(m_next++);
            auto parse = std::make_unique<Project::Parse>();
            QString why;
            if (!m_project.open(path, m_within, parse.get(), &why)) {
                // The rest of the folder still loads; whoever runs the controller hears what was left out.
                qWarning().noquote()
                    << QStringLiteral("project %1: skipped: %2").arg(m_project.m_folder, why);
                // Only the reason for the last file skipped is kept.
                m_error = why;
                continue;
            }
            m_parse = std::move(parse);
        }
        if (!m_project.parseSome(m_parse.get(), deadline))
            return false;
        m_parse.reset();
    }
}

// Leaves an empty project behind, so a second take() returns an empty one.
Project ProjectLoader::take() {
    return std::exchange(m_project, Project());
}

} // namespace vsim
