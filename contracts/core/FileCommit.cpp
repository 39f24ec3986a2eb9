#include <vexa/core/FileCommit.h>

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vexa {

namespace {

/// Why the system will not take more bytes at the end of \a fd (one more tried there).
QString refusalAt(int fd, qint64 offset) {
    const char byte = '\n';
    errno = 0;
    if (fd >= 0 && ::pwrite(fd, &byte, 1, offset) < 0 && errno != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("not every byte could be written");
}

} // namespace

bool commitWhole(QSaveFile& file, QString* why) {
    const bool flushed = file.flush();
    const qint64 intended = file.pos();
    const qint64 written = file.size(); // what the temporary file holds on disk
    if (flushed && written == intended) {
        if (file.commit())
            return true;
        if (why)
            *why = file.errorString();
        return false;
    }
    if (why)
        *why = flushed ? refusalAt(file.handle(), written) : file.errorString();
    file.cancelWriting();
    file.commit(); // drops the temporary file; the old one stays
    return false;
}

} // namespace vexa
