// Remote terminal throughput: 10 000 "get" lines in one block over loopback, against the same lines run
// in-process through the terminal's line execution.
#include <vexa/terminal/Server.h>
#include <vexa/terminal/Terminal.h>

#include <vexa/core/ModuleManager.h>

#include <QApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

    // In-process without the window: the lines' output is formatted and dropped, the pure execution cost.
    terminal->setRemoteClient(QStringLiteral("bench.nobody"));
    QElapsedTimer bare;
    bare.start();
    for (int i = 0; i < Lines; ++i)
        terminal->execLine(QStringLiteral("get"));
    terminal->setRemoteClient(QString());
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
    return 0;
}
