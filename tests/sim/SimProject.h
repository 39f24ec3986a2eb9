#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

/// Writes \a text as the module file \a name into \a dir; false when it cannot.
inline bool writeModule(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

/// A small project: numbers, a tool, a joint target and a Cartesian target in reach, and two routines.
inline QByteArray sampleModule() {
    return "MODULE cell_module\n"
           "GLOBAL VAR int count = 5 //loop count\n"
           "GLOBAL PERS string name = \"a  b\"\n"
           "GLOBAL VAR tool gripper = [TRUE,[[0,0,100],[1,0,0,0]],[1,[0,0,1],[1,0,0,0],0,0,0]]\n"
           "GLOBAL VAR jointtarget home = j:{0,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
           "GLOBAL VAR jointtarget bent = j:{10,25,20,5,35,-5}{EJ 0,0,0,0,0,0}\n"
           "GLOBAL VAR robtarget above = p:{{500,0,600},{0.7071067811865476,0,0.7071067811865476,0}}{cfg "
           "0,0,0,0}"
           "{EJ 0,0,0,0,0,0}\n"
           "GLOBAL PROC main()\n"
           "    MoveAbsJ home, v100, fine, tool0\n"
           "    count := count + 1\n"
           "    MoveAbsJ bent, v100, fine, tool0\n"
           "ENDPROC\n"
           "LOCAL PROC line()\n"
           "    MoveJ above, v1000, fine, tool0\n"
           "    MoveL Offs(above,0,0,-80), v200, fine, tool0\n"
           "ENDPROC\n"
           "ENDMODULE";
}

/*!
 * Makes at \a path an entry of \a kind that is no module text: a FIFO, a link to one, to a socket or to an
 * endless device (targets made in \a elsewhere), or a file over the 16 MB a module may have.
 */
inline bool makeEntry(const QString& kind, const QString& path, const QString& elsewhere) {
    const QString fifo = elsewhere + QStringLiteral("/fifo");
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("link to fifo"))
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, path);
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("link to socket")) {
        const QByteArray name = QFile::encodeName(elsewhere + QStringLiteral("/socket"));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket file stays after the descriptor is closed.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound && QFile::link(QFile::decodeName(name), path);
    }
    if (kind == QLatin1String("large")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("MODULE large\n") > 0 &&
               file.resize(16 * 1024 * 1024 + 1);
    }
    return false;
}
