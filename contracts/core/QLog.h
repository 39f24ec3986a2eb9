#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QString>
#include <QVariant>

#include <type_traits>

namespace vexa {

/// Colour sequences and heads of the program's log lines; "%1" in a head is filled with the time.
namespace logstyle {
inline constexpr char System[] = "\033[35m";
inline constexpr char Info[] = "\033[36m";
inline constexpr char Warning[] = "\033[33m";
inline constexpr char Error[] = "\033[31m";
inline constexpr char Debug[] = "\033[32m";
inline constexpr char Reset[] = "\033[0m";
inline constexpr char HeadSystem[] = "[S|%1]";
inline constexpr char HeadInfo[] = "[I|%1]";
inline constexpr char HeadWarning[] = "[W|%1]";
inline constexpr char HeadError[] = "[E|%1]";
inline constexpr char HeadDebug[] = "[d|%1]";
/// The host's log folder; files below log folders are named by date.
inline constexpr char GlobalFile[] = "./log/global";
} // namespace logstyle

/*!
 * One console log line, written when the object goes out of scope:
 * colour, head with the time "MM/dd hh:mm:ss.zzz", a space, the streamed pieces joined by the separator,
 * reset. The line goes through Qt's message handler, so an installed handler sees it.
 */
class VEXACORE_EXPORT QLog {
public:
    QLog(const QString& colour, const QString& head, const QString& separator = QString());
    QLog(QLog&& other) noexcept;
    QLog(const QLog&) = delete;
    QLog& operator=(const QLog&) = delete;
    virtual ~QLog();

    QLog& operator<<(const QString& text);
    QLog& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    QLog& operator<<(QChar c) { return *this << QString(c); }
    QLog& operator<<(const QByteArray& bytes) { return *this << QString::fromUtf8(bytes); }
    QLog& operator<<(bool b) { return *this << QString::fromLatin1(b ? "true" : "false"); }
    QLog& operator<<(const QVariant& v) { return *this << v.toString(); }
    QLog& operator<<(const void* p);
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>> QLog& operator<<(T n) {
        return *this << QString::number(n);
    }

    /// The line without colour: head with time, a space and the text.
    QString plainLine() const;

protected:
    /// Writes the line once; later calls do nothing.
    void flushLine();
    virtual void write();

    QString m_colour;
    QString m_head;
    QString m_separator;
    QString m_text;
    bool m_first = true;
    bool m_done = false;
};

/// A console log line that is also appended to a dated file in the folder \a file.
class VEXACORE_EXPORT QFLog : public QLog {
public:
    QFLog(const QString& colour, const QString& head, const QString& separator, const QString& file,
          const QString& extension = QStringLiteral("log"));
    QFLog(QFLog&& other) noexcept = default;
    ~QFLog() override;

protected:
    void write() override;

private:
    QString m_file;
    QString m_extension;
};

/// Appends \a line to today's file in the log folder \a folder (thread-safe; old files are pruned).
VEXACORE_EXPORT void appendLogFile(const QString& folder, const QString& extension, const QString& line);
/// How many dated files a log folder keeps.
VEXACORE_EXPORT void setLogFilesKept(int count);
/// Whether log lines are also written to files (default true). Command-line tools turn it off: they run in
/// whatever folder the user is in and must not leave log folders behind there.
VEXACORE_EXPORT void setLogFilesEnabled(bool enabled);

// Short forms with the program's heads and colours.
VEXACORE_EXPORT QFLog logS(const QString& file = QLatin1String(logstyle::GlobalFile));
VEXACORE_EXPORT QLog logI();
VEXACORE_EXPORT QFLog logW(const QString& file = QLatin1String(logstyle::GlobalFile));
VEXACORE_EXPORT QFLog logE(const QString& file = QLatin1String(logstyle::GlobalFile));
VEXACORE_EXPORT QLog logD();

} // namespace vexa
