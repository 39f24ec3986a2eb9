/*
 * Collects streamed pieces into one log line and writes it once, when the object is destroyed,
 * through Qt's message handler with colour codes around it. QFLog also appends the uncoloured line
 * to a dated file. appendLogFile keeps one open file per folder and extension in a mutex-guarded
 * table shared by the process, reopens it when the day changes and prunes older files then. The
 * log* functions return these objects by value, so a line is written at the end of the statement
 * that built it.
 */
#include <vexa/core/QLog.h>

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <memory>

namespace vexa {

QLog::QLog(const QString& colour, const QString& head, const QString& separator)
    : m_colour(colour)
    , m_head(head)
    , m_separator(separator) {}

QLog::QLog(QLog&& other) noexcept
    : m_colour(std::move(other.m_colour))
    , m_head(std::move(other.m_head))
    , m_separator(std::move(other.m_separator))
    , m_text(std::move(other.m_text))
    , m_first(other.m_first)
    , m_done(other.m_done) {
    // Marks the source done so only the new object writes, and a moved-from temporary emits no
    // empty or duplicate line.
    other.m_done = true;
}

QLog::~QLog() {
    flushLine();
}

// The separator goes between pieces only: with ", " the pieces "a" and "b" give "a, b". The log*
// functions pass an empty one, so pieces join as they are.
QLog& QLog::operator<<(const QString& text) {
    if (!m_first)
        m_text += m_separator;
    m_first = false;
    m_text += text;
    return *this;
}

QLog& QLog::operator<<(const void* p) {
    return *this << QStringLiteral("0x%1").arg(quintptr(p), 0, 16);
}

QString QLog::plainLine() const {
    // The time is read when the line is written, not when the object was created.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd hh:mm:ss.zzz"));
    return m_head.arg(time) + QLatin1Char(' ') + m_text;
}

void QLog::flushLine() {
    if (m_done)
        return;
    // Set before writing, so the second call (QFLog's destructor, then QLog's) does nothing.
    m_done = true;
    write();
}

void QLog::write() {
    // Through Qt's handler: a tracker (the terminal's log command) sees every line.
    const QString line = m_colour + plainLine() + QLatin1String(logstyle::Reset);
    QMessageLogger().info().noquote() << line;
}

QFLog::QFLog(const QString& colour, const QString& head, const QString& separator, const QString& file,
             const QString& extension)
    : QLog(colour, head, separator)
    , m_file(file)
    , m_extension(extension) {}

QFLog::~QFLog() {
    // Needed here: once QLog's destructor runs, write() no longer reaches this class's override,
    // so the file would miss the line.
    flushLine();
}

void QFLog::write() {
    const QString plain = plainLine();
    QMessageLogger().info().noquote() << (m_colour + plain + QLatin1String(logstyle::Reset));
    appendLogFile(m_file, m_extension, plain);
}

// ---- dated files --------------------------------------------------------------------------------

namespace {

struct LogFolder {
    QDate date;
    std::unique_ptr<QFile> file;
};

struct LogFiles {
    QMutex mutex;
    std::map<QString, LogFolder> folders;
    int kept = 30;
    bool enabled = true;
};

LogFiles& logFiles() {
    static LogFiles files;
    return files;
}

// Keeps the newest files of a folder so the log never fills the disk.
void prune(const QString& folder, const QString& extension, int kept) {
    QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name | QDir::Reversed);
    // Names sort descending and begin with the ISO date, so the newest come first: with kept 30
    // and 32 files, the two oldest are removed.
    for (int i = kept; i < names.size(); ++i)
        dir.remove(names.at(i));
}

} // namespace

void setLogFilesKept(int count) {
    LogFiles& files = logFiles();
    QMutexLocker lock(&files.mutex);
    // At least 1, so the file just opened is never pruned.
    files.kept = qMax(1, count);
}

void setLogFilesEnabled(bool enabled) {
    LogFiles& files = logFiles();
    QMutexLocker lock(&files.mutex);
    files.enabled = enabled;
    // Clearing closes every open file; a line after re-enabling opens them again.
    if (!enabled)
        files.folders.clear();
}

void appendLogFile(const QString& folder, const QString& extension, const QString& line) {
    if (folder.isEmpty())
        return;
    LogFiles& files = logFiles();
    QMutexLocker lock(&files.mutex);
    if (!files.enabled)
        return;
    LogFolder& f = files.folders[folder + QLatin1Char('|') + extension];
    const QDate today = QDate::currentDate();
    // A new day closes yesterday's file first. A failed mkpath or open leaves the file null, so
    // the next line tries again.
    if (!f.file || f.date != today) {
        f.file.reset();
        if (!QDir().mkpath(folder))
            return;
        f.date = today;
        f.file = std::make_unique<QFile>(folder + QLatin1Char('/') + today.toString(Qt::ISODate) +
                                         QLatin1Char('.') + extension);
        if (!f.file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            f.file.reset();
            return;
        }
        // Runs only after a file was opened, not on every line.
        prune(folder, extension, files.kept);
    }
    f.file->write(line.toUtf8());
    f.file->write("\n", 1);
    // Flushed per line, so logged text survives a crash.
    f.file->flush();
}

QFLog logS(const QString& file) {
    return QFLog(QLatin1String(logstyle::System), QLatin1String(logstyle::HeadSystem), QString(), file);
}

QLog logI() {
    return QLog(QLatin1String(logstyle::Info), QLatin1String(logstyle::HeadInfo));
}

QFLog logW(const QString& file) {
    return QFLog(QLatin1String(logstyle::Warning), QLatin1String(logstyle::HeadWarning), QString(), file);
}

QFLog logE(const QString& file) {
    return QFLog(QLatin1String(logstyle::Error), QLatin1String(logstyle::HeadError), QString(), file);
}

QLog logD() {
    return QLog(QLatin1String(logstyle::Debug), QLatin1String(logstyle::HeadDebug));
}

} // namespace vexa
