// Remote terminal throughput: 10 000 "get" lines in one block over loopback, against the same lines run
// in-process through the terminal's line execution. Then the server's memory over many connect/close cycles
// ("--cycles N", 5 000 by default), each client running one line.
#include <vexa/terminal/Server.h>
#include <vexa/terminal/Terminal.h>
#include <vexa/terminal/TerminalSession.h>

#include <vexa/core/ModuleManager.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Lines = 10000;
const QByteArray Marker = QByteArrayLiteral("######\r");

struct ClientResult {
    qint64 nanoseconds = 0;
    int answers = 0;
    int markers = 0;
    bool ok = false;
};

/// Sends the block and reads until every answer and an end marker have come back.
ClientResult runClient(quint16 port, const QByteArray& block, int expectedAnswers) {
    ClientResult result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return result;
    QThread::msleep(200); // let the server register the client before the clock starts
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    socket.write(block);
    while (socket.waitForReadyRead(30000)) {
        received += socket.readAll();
        result.markers = received.count(Marker);
        result.answers = received.count("type: [");
        if (result.answers >= expectedAnswers && result.markers >= 1 && received.endsWith(Marker))
            break;
    }
    result.nanoseconds = timer.nsecsElapsed();
    result.ok = result.answers == expectedAnswers && result.markers >= 1;
    return result;
}

/// Resident memory of this process in KiB (-1 when unknown).
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

/// Connects, runs one line, reads its answer and closes, \a cycles times; the count of full answers.
int connectCycles(quint16 port, int cycles) {
    int answered = 0;
    for (int i = 0; i < cycles; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(10000))
            continue;
        socket.write("m bench\r");
        QByteArray received;
        while (!received.endsWith(Marker) && socket.waitForReadyRead(10000))
            received += socket.readAll();
        answered += received.endsWith(Marker) ? 1 : 0;
        socket.abort();
    }
    return answered;
}

/// Runs \a cycles connect/close cycles from another thread while this one serves them; false on a failure.
bool runCycles(QCoreApplication& app, Server& server, int cycles, int* answered) {
    QThread* client = QThread::create([&] { *answered = connectCycles(server.port(), cycles); });
    QObject::connect(client, &QThread::finished, &app, &QCoreApplication::quit);
    client->start();
    app.exec();
    client->wait();
    delete client;
    // The last closes are still on their way.
    QElapsedTimer settle;
    settle.start();
    while (server.clientCount() > 0 && settle.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return *answered == cycles && server.clientCount() == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int cycles = 5000;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--cycles"));
    if (at >= 0 && at + 1 < args.size())
        cycles = args.at(at + 1).toInt();
    QObject owner;
    vexa::m().regist(&owner, QStringLiteral("bench.value"))->set(&owner, 42);
    Terminal* terminal = Terminal::instance();
    terminal->execLine(QStringLiteral("m bench.value"));

    // In-process: the same lines through the terminal, output into its window.
    QElapsedTimer local;
    local.start();
    for (int i = 0; i < Lines; ++i)
        terminal->execLine(QStringLiteral("get"));
    const qint64 localNs = local.nsecsElapsed();

    // In-process without the window: a session nobody listens to, the pure execution cost.
    TerminalSession nobody(TerminalSession::Local);
    nobody.execLine(QStringLiteral("m bench.value"));
    QElapsedTimer bare;
    bare.start();
    for (int i = 0; i < Lines; ++i)
        nobody.execLine(QStringLiteral("get"));
    const qint64 bareNs = bare.nsecsElapsed();

    Server server;
    if (!server.start(0)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    QByteArray block;
    for (int i = 0; i < Lines; ++i)
        block += "get\r";
    ClientResult result;
    QThread* client = QThread::create([&] { result = runClient(server.port(), block, Lines); });
    QObject::connect(client, &QThread::finished, &app, &QCoreApplication::quit);
    client->start();
    app.exec();
    client->wait();
    delete client;

    if (!result.ok) {
        std::fprintf(stderr, "remote run incomplete: %d answers, %d end markers\n", result.answers,
                     result.markers);
        return 1;
    }
    const double localRate = Lines / (double(localNs) / 1e9);
    const double remoteRate = Lines / (double(result.nanoseconds) / 1e9);
    std::printf("terminal in-process: %d lines in %.1f ms, %.0f lines/s\n", Lines, localNs / 1e6, localRate);
    std::printf("terminal over loopback: %d lines in %.1f ms, %.0f lines/s, %d end marker(s)\n", Lines,
                result.nanoseconds / 1e6, remoteRate, result.markers);
    std::printf("terminal in-process, output dropped: %d lines in %.1f ms, %.0f lines/s\n", Lines,
                bareNs / 1e6, Lines / (double(bareNs) / 1e9));
    std::printf("ratio remote/in-process time: %.2fx (against output dropped: %.2fx)\n",
                double(result.nanoseconds) / double(localNs), double(result.nanoseconds) / double(bareNs));

    if (cycles <= 0)
        return 0;
    // A warm-up first, so that what is measured is growth, not the first use of the allocator and caches.
    int answered = 0;
    if (!runCycles(app, server, qMin(cycles, 1000), &answered)) {
        std::fprintf(stderr, "warm-up cycles failed: %d answered, %d clients left\n", answered,
                     server.clientCount());
        return 1;
    }
    const long before = residentKiB();
    QElapsedTimer cycleTime;
    cycleTime.start();
    if (!runCycles(app, server, cycles, &answered)) {
        std::fprintf(stderr, "cycles failed: %d of %d answered, %d clients left\n", answered, cycles,
                     server.clientCount());
        return 1;
    }
    const long after = residentKiB();
    std::printf("connect/close: %d cycles in %.1f s, resident memory %ld KiB -> %ld KiB (%+ld KiB)\n", cycles,
                cycleTime.nsecsElapsed() / 1e9, before, after, after - before);
    return 0;
}
