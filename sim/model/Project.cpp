#include <vexa/sim/Project.h>

#include <vexa/sim/DeclarationReader.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vsim {

namespace {

/// A module file larger than this is not a program text.
constexpr qint64 MaxModuleBytes = 16 * 1024 * 1024;

const QRegularExpression& declarationPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(GLOBAL|LOCAL|TASK)\\s+)?(VAR|PERS|CONST)\\s+(\\w+)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& procPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(?:GLOBAL|LOCAL)\\s+)?PROC\\s+(\\w+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

/*!
 * Reads the module file \a path into \a bytes; false with \a why filled for anything but a regular file (a
 * link is followed) of at most MaxModuleBytes. A FIFO, a device or a socket is never read: a FIFO without a
 * writer, or an endless device, would hold the controller for good. The file is opened without blocking
 * and checked again on the open descriptor, so one swapped in after the first look is refused as well.
 */
bool readModuleFile(const QString& path, QByteArray* bytes, QString* why) {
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
    if (info.st_size > MaxModuleBytes) {
        *why = QStringLiteral("larger than %1 bytes").arg(MaxModuleBytes);
        return false;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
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
    if (opened.st_size > MaxModuleBytes) {
        *why = QStringLiteral("larger than %1 bytes").arg(MaxModuleBytes);
        return false;
    }
    *bytes = file.read(MaxModuleBytes + 1);
    if (bytes->size() > MaxModuleBytes) { // grew while being read
        bytes->clear();
        *why = QStringLiteral("larger than %1 bytes").arg(MaxModuleBytes);
        return false;
    }
    return true;
}

} // namespace

bool Project::loadFolder(const QString& folder, QString* error) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        if (error)
            *error = QStringLiteral("no such folder: %1").arg(folder);
        return false;
    }
    clear();
    m_folder = dir.absolutePath();
    const QStringList files =
        dir.entryList({QStringLiteral("*.mod"), QStringLiteral("*.modx"), QStringLiteral("*.sys")},
                      QDir::Files, QDir::Name);
    for (const QString& file : files)
        loadFile(dir.absoluteFilePath(file), error);
    return true;
}

bool Project::loadFile(const QString& path, QString* error) {
    QByteArray bytes;
    QString why;
    if (!readModuleFile(path, &bytes, &why)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    }
    // One name per file however it was reached (through a link, "..", another spelling of the folder).
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot read %1: gone while reading").arg(path);
        return false;
    }
    for (int i = m_routines.size() - 1; i >= 0; --i) {
        if (m_routines.at(i).file == canonical)
            m_routines.removeAt(i);
    }
    m_locals.remove(canonical);
    parse(canonical, QString::fromUtf8(bytes));
    return true;
}

void Project::clear() {
    m_folder.clear();
    m_variables.clear();
    m_locals.clear();
    m_routines.clear();
}

void Project::parse(const QString& file, const QString& text) {
    QString module = QFileInfo(file).completeBaseName();
    Routine* current = nullptr;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (current) {
            if (line.startsWith(QLatin1String("ENDPROC"), Qt::CaseInsensitive))
                current = nullptr;
            else if (!line.startsWith(QLatin1String("//")))
                current->lines.append(line);
            continue;
        }
        if (line.startsWith(QLatin1String("MODULE "), Qt::CaseInsensitive)) {
            module = line.mid(7).trimmed();
            continue;
        }
        const QRegularExpressionMatch proc = procPattern().match(line);
        if (proc.hasMatch()) {
            m_routines.append(Routine{proc.captured(1), module, file, {}});
            current = &m_routines.last();
            continue;
        }
        const QRegularExpressionMatch declaration = declarationPattern().match(line);
        if (declaration.hasMatch()) {
            const QString type = declaration.captured(3);
            // Without a value only the comment counts: the words in front are no value.
            const bool hasValue = line.contains(QLatin1Char('='));
            const int comment = line.indexOf(QLatin1String("//"));
            const QString text = hasValue ? line : (comment >= 0 ? line.mid(comment) : QString());
            QJsonObject data = readDeclaration(type, text);
            data.insert(QStringLiteral("type"), type);
            const bool local =
                declaration.captured(1).compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0;
            (local ? m_locals[file] : m_variables).insert(declaration.captured(4), data);
        }
    }
}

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

QStringList Project::routineNames() const {
    QStringList names;
    for (const Routine& routine : m_routines)
        names.append(routine.name);
    return names;
}

} // namespace vsim
