#include <vexa/sim/Project.h>

#include <vexa/sim/DeclarationReader.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    QFile file(path);
    if (file.size() > MaxModuleBytes || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int i = m_routines.size() - 1; i >= 0; --i) {
        if (m_routines.at(i).file == absolute)
            m_routines.removeAt(i);
    }
    m_locals.remove(absolute);
    parse(absolute, QString::fromUtf8(file.readAll()));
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
    const QString absolute = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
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
