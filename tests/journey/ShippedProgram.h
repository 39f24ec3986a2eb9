#pragma once

// The program as the run command starts it, for the programs that drive it end to end (the journey test,
// the soak benchmark): a workspace seeded from the sample, the shipped profile with its plug-ins in the
// build's folder, and the controller's port in the workspace's configuration.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>

namespace shipped {

inline bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

/*!
 * Seeds \a workspace from \a sample and writes the profile of \a kind ("zorva" or "morlan") from
 * \a profiles, its plug-ins named in \a bin and its terminal on \a terminalPort; the profile's path, or an
 * empty text when a step failed.
 */
inline QString prepare(const QString& kind, const QString& workspace, const QString& bin,
                       const QString& sample, const QString& profiles, quint16 terminalPort) {
    if (!copyTree(sample, workspace))
        return QString();
    QFile source(profiles + (kind == QLatin1String("morlan") ? QStringLiteral("/morlan.json")
                                                             : QStringLiteral("/default.json")));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QByteArray json = source.readAll();
    json.replace("\"path\": \"./", "\"path\": \"" + bin.toUtf8() + '/');
    json.replace("\"port\": 5059", "\"port\": " + QByteArray::number(terminalPort));
    const QString profileJson = QDir(workspace).filePath(QStringLiteral("profile.json"));
    const QString profile = QDir(workspace).filePath(QStringLiteral("shipped.profile"));
    QFile out(profileJson);
    if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size())
        return QString();
    out.close();
    const int encoded = QProcess::execute(bin + QStringLiteral("/vexa-profile"),
                                          {QStringLiteral("encode"), profileJson, profile});
    QFile::remove(profileJson);
    return encoded == 0 ? profile : QString();
}

/// The shipped configuration but for the controller's port, so programs side by side do not meet.
inline bool setControllerPort(const QString& workspace, quint16 port) {
    QFile config(QDir(workspace).filePath(QStringLiteral("config.ini")));
    return config.open(QIODevice::WriteOnly) &&
           config.write("[xsupport]\nport=" + QByteArray::number(port) + "\n") > 0;
}

/// Starts the virtual controller on \a port over \a workspace; false when it does not come up.
inline bool startController(QProcess& controller, const QString& bin, quint16 port,
                            const QString& workspace) {
    controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    controller.start(
        bin + QStringLiteral("/vexa-vcontroller"),
        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--project"), workspace});
    return controller.waitForStarted(20000) && controller.waitForReadyRead(20000);
}

} // namespace shipped
