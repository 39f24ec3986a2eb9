// Remote terminal throughput: 10 000 "get" lines in one block over loopback, against the same lines run
// in-process: into the window, with their output encoded and dropped, and with nobody listening. Then the
// server's memory over many connect/close cycles
// ("--cycles N", 5 000 by default), each client running one line.
#include "BenchTiming.h"

#include <vexa/terminal/Server.h>
#include <vexa/terminal/Terminal.h>
#include <vexa/terminal/TerminalSession.h>

#include <vexa/core/ModuleManager.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Lines = 10000;
const QByteArray Marker = QByteArrayLiteral("######\r");

/// Rounds of the throughput comparison; the figures are medians.
constexpr int Rounds = 7;

/// Sends \a block on \a socket and serves it: the event loop runs until the end marker is back. Milliseconds
/// from the send to the marker, or -1 when the answer is not the expected one.
double remoteBlock(QTcpSocket& socket, const QByteArray& block, int expectedAnswers) {
    QByteArray received;
    QEventLoop loop;
    const QMetaObject::Connection reading = QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        received += socket.readAll();
        if (received.endsWith(Marker))
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    socket.write(block);
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(reading);
    const bool ok = received.count(Marker) == 1 && received.count("type: [") == expectedAnswers;
    return ok ? ms : -1.0;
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

    // Output dropped: the lines' answers are encoded for the wire as a client's are, then thrown away.
    TerminalSession dropping(TerminalSession::Local);
    QByteArray dropped;
    QObject::connect(&dropping, &TerminalSession::output, [&dropped](const QString& text) {
        dropped += text.toUtf8();
        dropped += '\r';
        if (dropped.size() >= 64 * 1024)
            dropped.clear();
    });
    dropping.execLine(QStringLiteral("m bench.value"));
    // Nobody listening: the pure execution cost, for reference.
    TerminalSession nobody(TerminalSession::Local);
    nobody.execLine(QStringLiteral("m bench.value"));
    Server server;
    if (!server.start(0)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket.waitForConnected(10000)) {
        std::fprintf(stderr, "no connection to the server\n");
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    while (server.clientCount() == 0 && settle.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QByteArray block;
    for (int i = 0; i < Lines; ++i)
        block += "get\r";

    // Rounds interleave the three ways, so that a busy moment of the machine hits all of them alike; the
    // ratio is the median of the rounds' ratios.
    std::vector<double> window;
    std::vector<double> drop;
    std::vector<double> bare;
    std::vector<double> remote;
    std::vector<double> ratios;
    std::vector<double> bareRatios;
    for (int round = 0; round < Rounds; ++round) {
        // In-process: the same lines through the terminal, output into its window.
        window.push_back(bench::timeIt(
            [terminal] {
                for (int i = 0; i < Lines; ++i)
                    terminal->execLine(QStringLiteral("get"));
            },
            1));
        drop.push_back(bench::timeIt(
            [&dropping] {
                for (int i = 0; i < Lines; ++i)
                    dropping.execLine(QStringLiteral("get"));
            },
            1));
        bare.push_back(bench::timeIt(
            [&nobody] {
                for (int i = 0; i < Lines; ++i)
                    nobody.execLine(QStringLiteral("get"));
            },
            1));
        // Over loopback: one block, its answers and its end marker.
        const double ms = remoteBlock(socket, block, Lines);
        if (ms < 0) {
            std::fprintf(stderr, "remote run incomplete\n");
            return 1;
        }
        remote.push_back(ms);
        ratios.push_back(ms / drop.back());
        bareRatios.push_back(ms / bare.back());
    }
    const double windowMs = bench::median(window);
    const double dropMs = bench::median(drop);
    const double bareMs = bench::median(bare);
    const double remoteMs = bench::median(remote);
    std::printf("medians of %d rounds, %d \"get\" lines each\n", Rounds, Lines);
    std::printf("terminal in-process, into the window: %.1f ms, %.0f lines/s\n", windowMs,
                Lines / (windowMs / 1e3));
    std::printf("terminal in-process, output dropped: %.1f ms, %.0f lines/s\n", dropMs,
                Lines / (dropMs / 1e3));
    std::printf("terminal in-process, nobody listening: %.1f ms, %.0f lines/s\n", bareMs,
                Lines / (bareMs / 1e3));
    std::printf("terminal over loopback: %.1f ms, %.0f lines/s, one end marker\n", remoteMs,
                Lines / (remoteMs / 1e3));
    std::printf(
        "ratio remote/in-process: %.2fx against output dropped (%.2fx against nobody listening, %.2fx "
        "against the window)\n",
        bench::median(ratios), bench::median(bareRatios), remoteMs / windowMs);
    socket.abort();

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
