// Service client round trips against the virtual controller, next to a raw socket ping-pong of the same
// bytes between the same two processes; then a long run checking that no answer is lost or mismatched.
//
//   service_bench [count]      (vexa-vcontroller is started from the same folder)

#include "BenchTiming.h"

#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int WaitMs = 15000;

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

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;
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
    // return.
    const QByteArray request = "{\"g\":{\"sys.state\":null},\"id\":\"sys.state\"}\r";
    std::vector<double> raw;
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(WaitMs)) {
            out << "raw socket cannot connect\n";
            return 1;
        }
        for (int i = 0; i < Warmup + count; ++i) {
            QElapsedTimer clock;
            clock.start();
            socket.write(request);
            QByteArray answer;
            while (!answer.endsWith('\r')) {
                if (!socket.waitForReadyRead(WaitMs)) {
                    out << "raw socket lost its answer\n";
                    return 1;
                }
                answer += socket.readAll();
            }
            if (i >= Warmup)
                raw.push_back(clock.nsecsElapsed() / 1000.0);
        }
    }

    auto* service = new XService;
    service->runToState(zuno::BModule::Init);
    service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
    service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
    service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
    if (!waitFor([service] { return service->isConnected(); })) {
        out << "service client cannot connect\n";
        return 1;
    }

    std::vector<double> client;
    QElapsedTimer total;
    for (int i = 0; i < Warmup + count; ++i) {
        if (i == Warmup)
            total.start();
        QElapsedTimer clock;
        clock.start();
        vx::Node* answer = service->get(nullptr, QStringLiteral("sys.state"));
        const double us = clock.nsecsElapsed() / 1000.0;
        if (answer->getString() != QLatin1String("idle")) {
            out << "unexpected answer at " << i << ": " << answer->get().toString() << '\n';
            return 1;
        }
        if (i >= Warmup)
            client.push_back(us);
    }
    const double seconds = total.nsecsElapsed() / 1e9;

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

    const double rawMedian = bench::median(raw);
    const double clientMedian = bench::median(client);
    out << QStringLiteral("raw socket ping-pong   median %1 us\n").arg(rawMedian, 0, 'f', 1);
    out << QStringLiteral("XService::get          median %1 us\n").arg(clientMedian, 0, 'f', 1);
    out << QStringLiteral("ratio client/raw       %1 (limit 2.0)\n").arg(clientMedian / rawMedian, 0, 'f', 2);
    out << QStringLiteral("throughput             %1 requests/s over %2 gets\n")
               .arg(count / seconds, 0, 'f', 0)
               .arg(count);
    out << QStringLiteral("sequential commands    %1 sent, %2 lost, %3 mismatched, %4 requests/s\n")
               .arg(Sequential)
               .arg(lost)
               .arg(mismatched)
               .arg(Sequential / longSeconds, 0, 'f', 0);

    // The controller's memory over 1 000 such messages, each answered and read.
    const QByteArray flood = repeatedKeysRequest();
    double floodGrowth = -1;
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        auto exchange = [&socket] {
            QByteArray answer;
            while (!answer.endsWith('\r') && socket.waitForReadyRead(WaitMs))
                answer += socket.readAll();
            return answer.endsWith('\r');
        };
        if (socket.waitForConnected(WaitMs) && socket.write(flood) > 0 && exchange()) {
            const long start = residentKb(controller.processId());
            int answered = 0;
            for (int i = 0; i < 1000; ++i) {
                socket.write(flood);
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
    return (clientMedian / rawMedian <= 2.0 && lost == 0 && mismatched == 0) ? 0 : 2;
}
