// Service client round trips against the virtual controller, next to a raw socket ping-pong of the same
// bytes between the same two processes, one request of each in turn; then the parts of a round trip timed
// one by one, and a long run checking that no answer is lost or mismatched.
//
//   service_bench [pairs per run]      (vexa-vcontroller is started from the same folder)

#include "BenchTiming.h"

#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int WaitMs = 15000;
/// The round trip may take at most this many times the raw ping-pong.
constexpr double RoundTripLimit = 1.5;
constexpr int Runs = 7;

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < WaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

long residentKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

// A get of about 50 KB in which every key comes twice, asking for a part of each.
QByteArray repeatedKeysRequest() {
    QByteArray keys;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray member = "\"unknown.key." + QByteArray::number(i) + "\":{\"a\":[1]},";
        keys += member + member;
    }
    keys.chop(1);
    return "{\"id\":\"#c1\",\"g\":{" + keys + "}}\r";
}

double microseconds(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1000.0;
}

/// Min, median and max of \a values.
QString spread(std::vector<double> values, int precision) {
    std::sort(values.begin(), values.end());
    return QStringLiteral("min %1 / median %2 / max %3")
        .arg(values.front(), 0, 'f', precision)
        .arg(bench::median(values), 0, 'f', precision)
        .arg(values.back(), 0, 'f', precision);
}

/// Median time of one hand-off pair: this thread wakes another through a wait condition and sleeps until that
/// one wakes it back; what the caller pays when a second thread writes its request or reads its answer.
double handOffPairUs(int pairs) {
    QMutex lock;
    QWaitCondition toOther;
    QWaitCondition toUs;
    int turn = 0; // odd: the other thread's turn
    std::thread other([&] {
        QMutexLocker locker(&lock);
        for (int i = 0; i < pairs; ++i) {
            while (turn % 2 == 0)
                toOther.wait(&lock);
            ++turn;
            toUs.wakeOne();
        }
    });
    std::vector<double> times;
    for (int i = 0; i < pairs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QMutexLocker locker(&lock);
        ++turn;
        toOther.wakeOne();
        while (turn % 2 == 1)
            toUs.wait(&lock);
        locker.unlock();
        times.push_back(microseconds(clock));
    }
    other.join();
    return bench::median(times);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int pairs = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    constexpr int Warmup = 200;
    constexpr int Sequential = 10000;

    const quint16 port = freePort();
    QProcess controller;
    controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    controller.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vexa-vcontroller"),
                     {QStringLiteral("--port"), QString::number(port)});
    if (!controller.waitForStarted(WaitMs) || !controller.waitForReadyRead(WaitMs)) {
        out << "cannot start vexa-vcontroller beside the benchmark\n";
        return 1;
    }

    // Raw baseline: the exact bytes the client sends for get("sys.state"), read back up to the carriage
    // return, on this thread.
    const QByteArray request = "{\"g\":{\"sys.state\":null},\"id\":\"sys.state\"}\r";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(WaitMs)) {
        out << "raw socket cannot connect\n";
        return 1;
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto rawPingPong = [&socket, &request] {
        socket.write(request);
        socket.flush();
        QByteArray answer;
        while (!answer.endsWith('\r')) {
            if (!socket.waitForReadyRead(WaitMs))
                return false;
            answer += socket.readAll();
        }
        return true;
    };

    auto* service = new XService;
    service->runToState(zuno::BModule::Init);
    service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
    service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
    service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
    if (!waitFor([service] { return service->isConnected(); })) {
        out << "service client cannot connect\n";
        return 1;
    }
    auto clientGet = [service] {
        return service->get(nullptr, QStringLiteral("sys.state"))->getString() == QLatin1String("idle");
    };

    // One raw ping-pong and one get in turn, so both see the same machine; a ratio per run.
    for (int i = 0; i < Warmup; ++i) {
        if (!rawPingPong() || !clientGet()) {
            out << "no answer while warming up\n";
            return 1;
        }
    }
    std::vector<double> ratios;
    std::vector<double> rawMedians;
    std::vector<double> clientMedians;
    std::vector<double> throughputs;
    for (int run = 0; run < Runs; ++run) {
        std::vector<double> raw;
        std::vector<double> client;
        double clientTotalUs = 0;
        for (int i = 0; i < pairs; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (!rawPingPong()) {
                out << "raw socket lost its answer\n";
                return 1;
            }
            raw.push_back(microseconds(clock));
            clock.restart();
            if (!clientGet()) {
                out << "unexpected answer in run " << run << '\n';
                return 1;
            }
            client.push_back(microseconds(clock));
            clientTotalUs += client.back();
        }
        rawMedians.push_back(bench::median(raw));
        clientMedians.push_back(bench::median(client));
        ratios.push_back(clientMedians.back() / rawMedians.back());
        throughputs.push_back(pairs / (clientTotalUs / 1e6));
    }

    // Every answer must be the one asked for: each command carries its own angle and id.
    int lost = 0;
    int mismatched = 0;
    QElapsedTimer longRun;
    longRun.start();
    for (int i = 0; i < Sequential; ++i) {
        const double angle = i * 1e-4;
        vx::Node* answer = service->command(nullptr, QStringLiteral("sys.calc.rot2quaternion"),
                                            QVariantList{angle, 0.0, 0.0});
        if (answer->getInt() == XService::TimeoutCode || answer->getInt() == XService::DuplicateCode) {
            ++lost;
            continue;
        }
        vx::Node* q = answer->c(QStringLiteral("sys.calc.rot2quaternion"));
        if (std::abs(q->c(0)->getDouble() - std::cos(angle / 2)) > 1e-9 ||
            std::abs(q->c(1)->getDouble() - std::sin(angle / 2)) > 1e-9)
            ++mismatched;
    }
    const double longSeconds = longRun.nsecsElapsed() / 1e9;

    // The parts of a round trip, each on its own.
    // An answer nobody waits for, handed in as the socket would and applied where the tree lives.
    const QByteArray answerText = "{\"g\":{\"sys.state\":\"idle\"},\"id\":\"sys.state\"}\r";
    std::vector<double> inbound;
    for (int i = 0; i < Warmup + pairs; ++i) {
        QElapsedTimer clock;
        clock.start();
        service->onReceived(answerText);
        QCoreApplication::sendPostedEvents(service, QEvent::MetaCall);
        if (i >= Warmup)
            inbound.push_back(microseconds(clock));
    }
    const double handOffUs = handOffPairUs(Warmup + pairs);
    // The request as the client builds it: a package node with the id and the key, written as compact JSON.
    std::vector<double> requestText;
    for (int i = 0; i < Warmup + pairs; ++i) {
        QElapsedTimer clock;
        clock.start();
        vx::Node package(QStringLiteral("pkg"));
        package.append(nullptr, QStringLiteral("id"))->set(nullptr, QStringLiteral("sys.state"));
        package.append(nullptr, QStringLiteral("g"))->append(nullptr, QStringLiteral("sys.state"));
        QByteArray text = package.exportToJsonText(true, false);
        text.append('\r');
        if (i >= Warmup)
            requestText.push_back(microseconds(clock));
        if (text != request) {
            out << "the request text differs from the raw one: " << text << '\n';
            return 1;
        }
    }

    // Without a connection a get goes to the supporter: the request is built and its node cleared, nothing
    // is sent.
    service->mobj()->r(QStringLiteral("trigger.disconnect"))->trigger(nullptr);
    if (!waitFor([service] { return !service->isConnected(); })) {
        out << "service client cannot disconnect\n";
        return 1;
    }
    QObject::connect(service, &XService::support, service,
                     [](vx::Node* target, const vx::Node*) { target->set(nullptr, QStringLiteral("idle")); });
    std::vector<double> outbound;
    for (int i = 0; i < Warmup + pairs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const bool answered = clientGet();
        if (i >= Warmup)
            outbound.push_back(microseconds(clock));
        if (!answered) {
            out << "the supporter did not answer\n";
            return 1;
        }
    }

    const double rawUs = bench::median(rawMedians);
    const double clientUs = bench::median(clientMedians);
    out << QStringLiteral("round trip, %1 runs of %2 pairs side by side\n").arg(Runs).arg(pairs);
    out << QStringLiteral("  raw socket ping-pong (one thread)   %1 us\n").arg(spread(rawMedians, 1));
    out << QStringLiteral("  XService::get                       %1 us\n").arg(spread(clientMedians, 1));
    out << QStringLiteral("  ratio get/raw                       %1 (limit %2)\n")
               .arg(spread(ratios, 2))
               .arg(RoundTripLimit, 0, 'f', 1);
    out << QStringLiteral("  get throughput                      %1 requests/s\n")
               .arg(spread(throughputs, 0));
    out << QStringLiteral("breakdown (medians)\n");
    out << QStringLiteral("  get minus raw ping-pong             %1 us\n").arg(clientUs - rawUs, 0, 'f', 1);
    out << QStringLiteral(
               "  get answered without a connection   %1 us (node cleared, package built, supporter "
               "answers; no text)\n")
               .arg(bench::median(outbound), 0, 'f', 1);
    out << QStringLiteral("  request package built, as text      %1 us\n")
               .arg(bench::median(requestText), 0, 'f', 1);
    out << QStringLiteral("  answer parsed and applied           %1 us (onReceived and its drain)\n")
               .arg(bench::median(inbound), 0, 'f', 1);
    out << QStringLiteral(
               "  thread hand-off pair                %1 us (wake another thread, be woken back)\n")
               .arg(handOffUs, 0, 'f', 1);
    out << QStringLiteral("sequential commands    %1 sent, %2 lost, %3 mismatched, %4 requests/s\n")
               .arg(Sequential)
               .arg(lost)
               .arg(mismatched)
               .arg(Sequential / longSeconds, 0, 'f', 0);

    // The controller's memory over 1 000 such messages, each answered and read.
    const QByteArray flood = repeatedKeysRequest();
    double floodGrowth = -1;
    {
        QTcpSocket floodSocket;
        floodSocket.connectToHost(QHostAddress::LocalHost, port);
        auto exchange = [&floodSocket] {
            QByteArray answer;
            while (!answer.endsWith('\r') && floodSocket.waitForReadyRead(WaitMs))
                answer += floodSocket.readAll();
            return answer.endsWith('\r');
        };
        if (floodSocket.waitForConnected(WaitMs) && floodSocket.write(flood) > 0 && exchange()) {
            const long start = residentKb(controller.processId());
            int answered = 0;
            for (int i = 0; i < 1000; ++i) {
                floodSocket.write(flood);
                answered += exchange() ? 1 : 0;
            }
            if (answered == 1000)
                floodGrowth = double(residentKb(controller.processId()) - start) / 1024.0;
        }
    }
    out << QStringLiteral("1 000 gets of %1 KB with repeated keys: controller resident memory %2 MB\n")
               .arg(flood.size() / 1024)
               .arg(floodGrowth, 0, 'f', 1);
    out.flush();

    service->startDetach();
    delete service;
    controller.kill();
    controller.waitForFinished(WaitMs);
    const double ratio = bench::median(ratios);
    return (ratio <= RoundTripLimit && lost == 0 && mismatched == 0) ? 0 : 2;
}
