// Remote terminal throughput: 10 000 "get" lines in one block over loopback, against the same lines run
// in-process through the terminal's line execution. Then the server's memory over many connect/close cycles
// ("--cycles N", 5 000 by default), each client running one line.
#include "BenchTiming.h"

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

constexpr int Runs = 5;

struct ClientResult {
    double milliseconds = 0; // median of the runs
    int answers = 0;         // of the last run
    int markers = 0;
    bool ok = false;
};

/// Sends the block \a runs times over one connection, each time reading until every answer and the end
/// marker have come back.
ClientResult runClient(quint16 port, const QByteArray& block, int expectedAnswers, int runs) {
    ClientResult result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return result;
    QThread::msleep(200); // let the server register the client before the clock starts
    std::vector<double> times;
    result.ok = true;
    for (int run = 0; run < runs && result.ok; ++run) {
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        socket.write(block);
        while (!received.endsWith(Marker) && socket.waitForReadyRead(30000))
            received += socket.readAll();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        result.markers = received.count(Marker);
        result.answers = received.count("type: [");
        result.ok = result.answers == expectedAnswers && result.markers == 1;
    }
    result.milliseconds = bench::median(times);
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
    const double localMs = bench::timeIt(
        [terminal] {
            for (int i = 0; i < Lines; ++i)
                terminal->execLine(QStringLiteral("get"));
        },
        Runs);

    // In-process without the window: a session nobody listens to, the pure execution cost.
    TerminalSession nobody(TerminalSession::Local);
    nobody.execLine(QStringLiteral("m bench.value"));
    const double bareMs = bench::timeIt(
        [&nobody] {
            for (int i = 0; i < Lines; ++i)
                nobody.execLine(QStringLiteral("get"));
        },
        Runs);

    Server server;
    if (!server.start(0)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    QByteArray block;
    for (int i = 0; i < Lines; ++i)
        block += "get\r";
    ClientResult result;
    QThread* client = QThread::create([&] { result = runClient(server.port(), block, Lines, Runs); });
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
    std::printf("medians of %d runs\n", Runs);
    std::printf("terminal in-process, into the window: %d lines in %.1f ms, %.0f lines/s\n", Lines, localMs,
                Lines / (localMs / 1e3));
    std::printf("terminal over loopback: %d lines in %.1f ms, %.0f lines/s, %d end marker(s)\n", Lines,
                result.milliseconds, Lines / (result.milliseconds / 1e3), result.markers);
    std::printf("terminal in-process, output dropped: %d lines in %.1f ms, %.0f lines/s\n", Lines, bareMs,
                Lines / (bareMs / 1e3));
    std::printf("ratio remote/in-process time: %.2fx (against output dropped: %.2fx)\n",
                result.milliseconds / localMs, result.milliseconds / bareMs);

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
