// soak_bench: the program as shipped against the virtual controller for a long run (30 minutes by default,
// --minutes N), with a 10 Hz posture monitor, the controller restarted every minute (the program connects
// again by itself), a silent build every 2 minutes and a terminal client connecting every second. Prints the
// resident memory at start and end and its growth, and the longest event-loop stall.
//
// Not part of the test run: `cmake --build build --target soak_bench && build/bin/soak_bench [--minutes N]`.

#include "ShippedProgram.h"

#include <vexa/core/ModuleManager.h>
#include <vexa/host/Program.h>
#include <vexa/zuno/BModule.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace {

// Runs the shipped program in-process against a separately started controller and, once it reports
// running, lets it settle for five seconds before recording resident memory and starting the load
// timers: a posture post, a controller restart, a build trigger, a terminal client and a 10 ms
// stall probe. All timers hang off one QObject parented to the application, and their lambdas
// update main's counters by reference. A final single-shot records memory again and exits the
// loop. After Program::run returns, main kills the controller and prints the figures.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is resident pages, so 5000 pages at a 4096-byte page size give 20
    // 480 000 bytes; a missing field reads as 0.
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char** argv) {
    double minutes = 30;
    // Stopping one short of argc keeps argv[i + 1] in range, so a trailing "--minutes" with no
    // value is ignored; a non-numeric value gives 0.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--minutes")
            minutes = QByteArray(argv[i + 1]).toDouble();
    const QString bin = QStringLiteral(VEXA_BIN_DIR);
    QTemporaryDir workspace;
    const quint16 terminalPort = shipped::freePort();
    const quint16 port = shipped::freePort();
    const QString profile = shipped::prepare(QStringLiteral("zorva"), workspace.path(), bin,
                                             QStringLiteral(VEXA_SAMPLE_WORKSPACE),
                                             QStringLiteral(VEXA_PROFILES_DIR), terminalPort);
    // Setup failures exit with 2, before any load is applied.
    if (profile.isEmpty() || !shipped::setControllerPort(workspace.path(), port))
        return 2;
    // The restart lambda starts the controller from QDir::currentPath(), so this must point at the
    // workspace first.
    QDir::setCurrent(workspace.path());
    QProcess controller;
    if (!shipped::startController(controller, bin, port, workspace.path()))
        return 2;

    qint64 startBytes = 0;
    qint64 endBytes = 0;
    qint64 longestStallMs = 0;
    int builds = 0;
    int restarts = 0;
    int clients = 0;
    int clientAnswers = 0;
    Program::Options options;
    options.profilePath = profile;
    options.whenRunning = [&] {
        // Parenting to qApp ties every timer and socket below to the application's lifetime.
        auto* owner = new QObject(qApp);
        // Settle first: the window, the connection and the first document load are start-up, not growth.
        QTimer::singleShot(5000, owner, [&, owner] {
            startBytes = residentBytes();
            QObject* service = zuno::bModule(QStringLiteral("xservice"));
            auto* monitor = new QTimer(owner);
            QObject::connect(monitor, &QTimer::timeout, owner, [service] {
                bool sent = false;
                // Whether the post was accepted is not checked; the monitor only keeps the load
                // up.
                QMetaObject::invokeMethod(service, "post", Q_RETURN_ARG(bool, sent), Q_ARG(QObject*, nullptr),
                                          Q_ARG(QString, QStringLiteral("sys.posture")));
            });
            monitor->start(100);

            auto* restart = new QTimer(owner);
            QObject::connect(restart, &QTimer::timeout, owner, [&] {
                // Killing and waiting up to 3 s frees the port before the new controller binds it;
                // the restart's result is not checked, and the count rises either way.
                controller.kill();
                controller.waitForFinished(3000);
                shipped::startController(controller, bin, port, QDir::currentPath());
                ++restarts;
            });
            restart->start(60 * 1000);

            auto* build = new QTimer(owner);
            QObject::connect(build, &QTimer::timeout, owner, [&] {
                vexa::m(QStringLiteral("xcustom.dashboard.trigger.file.build"))->set(nullptr, true);
                ++builds;
            });
            build->start(120 * 1000);

            auto* client = new QTimer(owner);
            QObject::connect(client, &QTimer::timeout, owner, [&, owner] {
                auto* socket = new QTcpSocket(owner);
                ++clients;
                QObject::connect(socket, &QTcpSocket::connected, socket, [socket] { socket->write("ls\r"); });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    // The "######" marker counts as a complete answer; the client then
                    // disconnects, and the disconnected signal deletes the socket.
                    if (socket->readAll().contains("######")) {
                        ++clientAnswers;
                        socket->disconnectFromHost();
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // A client that never connects or answers is still deleted after 900 ms, before
                // the next one starts a second later.
                QTimer::singleShot(900, socket, &QObject::deleteLater);
                socket->connectToHost(QHostAddress::LocalHost, terminalPort);
            });
            client->start(1000);

            // The loop's stalls: how late a 10 ms tick comes.
            auto* clock = new QElapsedTimer;
            clock->start();
            auto* tick = new QTimer(owner);
            tick->setTimerType(Qt::PreciseTimer);
            QObject::connect(tick, &QTimer::timeout, owner,
                             [&, clock] { longestStallMs = qMax(longestStallMs, clock->restart() - 10); });
            tick->start(10);

            // Timed from the end of the settle, so 30 minutes gives 1 800 000 ms and the whole run
            // is about five seconds longer.
            QTimer::singleShot(int(minutes * 60 * 1000), owner, [&] {
                endBytes = residentBytes();
                QCoreApplication::exit(0);
            });
        });
    };
    char name[] = "soak_bench";
    // Only the program name is passed on, so the bench's own "--minutes" never reaches the
    // program.
    char* programArgs[] = {name, nullptr};
    Program::run(1, programArgs, options);
    controller.kill();
    controller.waitForFinished(3000);

    QTextStream out(stdout);
    out << "soak: " << minutes << " min, " << builds << " builds, " << restarts << " controller restarts, "
        << clients << " terminal clients (" << clientAnswers << " answered)\n";
    // Shifting by 10 turns bytes into KiB; growth is negative if memory shrank.
    out << "resident memory: " << (startBytes >> 10) << " KiB after start, " << (endBytes >> 10)
        << " KiB at end, growth " << ((endBytes - startBytes) >> 10) << " KiB (limit 2048 KiB)\n";
    out << "longest event-loop stall: " << longestStallMs << " ms (limit 100 ms)\n";
    return 0;
}
