// The order in which requests reach the controller and answers reach their callers: a stop goes ahead of the
// requests still waiting to be sent, and callers on two threads each get their own answers.

#include "FakePeer.h"
#include "ServiceFixture.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <atomic>
#include <thread>

using vx::Node;

namespace {

/// The key of each command the peer received, in order ("" for other requests).
QStringList commandKeys(const QList<QJsonObject>& received) {
    QStringList keys;
    for (const QJsonObject& message : received) {
        const QJsonObject commands = message.value(QStringLiteral("c")).toObject();
        keys.append(commands.isEmpty() ? QString() : commands.keys().constFirst());
    }
    return keys;
}

/// How long the peer stops reading, and what the client sends meanwhile: far more than the system buffers.
constexpr int HoldMs = 1000;
constexpr int BulkRequests = 48;
constexpr int BulkBytes = 256 * 1024;

} // namespace

class TestServiceOrder : public QObject {
    Q_OBJECT
private slots:
    void stopGoesAheadOfWaitingRequests_data();
    void stopGoesAheadOfWaitingRequests();
    void callersOnTwoThreadsGetTheirOwnAnswers();
};

void TestServiceOrder::stopGoesAheadOfWaitingRequests_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("posted") << "posted";
    QTest::newRow("completed through its answer") << "async";
    QTest::newRow("waited for") << "waited";
    QTest::newRow("waited for on another thread") << "other thread";
}

// A controller that reads slowly: megabytes of requests wait at the client when the operator lets go. The
// stop must not wait behind them.
void TestServiceOrder::stopGoesAheadOfWaitingRequests() {
    QFETCH(QString, how);
    FakePeer peer;
    peer.setReceiveBufferSize(64 * 1024);
    peer.setResponder([](const QJsonObject& request) {
        PeerReply reply;
        const QJsonObject commands = request.value(QStringLiteral("c")).toObject();
        if (request.contains(QStringLiteral("vexa")))
            reply.chunks.append(FakePeer::handshake({}, {}));
        else if (commands.contains(QStringLiteral("hold")))
            QThread::msleep(HoldMs); // reads nothing meanwhile: what the client sends piles up
        else if (!commands.contains(QStringLiteral("bulk")))
            reply.chunks.append(FakePeer::echo(request));
        return reply;
    });
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 20000);
    XService* xs = service.get();

    QVERIFY(xs->postCommand(this, QStringLiteral("hold"), nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(commandKeys(peer.received()).contains(QStringLiteral("hold")), ConnectTimeoutMs);
    Node bulk(QStringLiteral("param"));
    bulk.set(nullptr, QString(BulkBytes, QLatin1Char('b')));
    for (int i = 0; i < BulkRequests; ++i)
        QVERIFY(xs->postCommand(this, QStringLiteral("bulk"), &bulk));

    std::atomic<int> code{0};
    std::thread other;
    if (how == QLatin1String("posted")) {
        QVERIFY(xs->postCommand(this, QStringLiteral("jog.stop"), nullptr));
    } else if (how == QLatin1String("async")) {
        xs->commandAsync(this, QStringLiteral("project.stop"), nullptr,
                         [&code](Node* answer) { code = answer->getInt(1); });
    } else if (how == QLatin1String("waited")) {
        code = xs->command(this, QStringLiteral("jog.stop"), QVariant())->getInt(1);
    } else {
        other = std::thread([xs, &code] {
            Node free(QStringLiteral("free"));
            code = xs->execCommandAt(nullptr, QStringLiteral("project.stop"), &free)->getInt(1);
        });
    }
    const QRegularExpression stop(QStringLiteral("^(jog|project)\\.stop$"));
    QTRY_VERIFY_WITH_TIMEOUT(commandKeys(peer.received()).count(QStringLiteral("bulk")) == BulkRequests &&
                                 commandKeys(peer.received()).indexOf(stop) >= 0,
                             ConnectTimeoutMs);
    if (other.joinable()) {
        QTRY_VERIFY_WITH_TIMEOUT(code != 0, ConnectTimeoutMs);
        other.join();
    }
    if (how != QLatin1String("posted"))
        QTRY_COMPARE_WITH_TIMEOUT(code.load(), 1, ConnectTimeoutMs); // answered: no failure code

    // The system held a few megabytes when the stop was made; everything after them came behind it.
    const QStringList keys = commandKeys(peer.received());
    const int at = keys.indexOf(stop);
    const int bulkBehind = keys.mid(at).count(QStringLiteral("bulk"));
    QVERIFY2(bulkBehind >= BulkRequests / 4,
             qPrintable(QStringLiteral("the stop came as request %1, %2 bulk requests behind it")
                            .arg(at)
                            .arg(bulkBehind)));
}

// The tree's thread and another thread ask at the same time: each answer reaches the caller that asked, and
// neither waits out a time-out for an answer the other one read.
void TestServiceOrder::callersOnTwoThreadsGetTheirOwnAnswers() {
    constexpr int Requests = 300;
    FakePeer peer;
    // Every answer carries its request's id as its value, where the request's key sits.
    peer.setResponder([](const QJsonObject& request) {
        PeerReply reply;
        if (request.contains(QStringLiteral("vexa"))) {
            reply.chunks.append(FakePeer::handshake({}, {}));
            return reply;
        }
        const QString id = request.value(QStringLiteral("id")).toString();
        reply.chunks.append(
            FakePeer::frame({{QStringLiteral("id"), id}, {QStringLiteral("g"), QJsonObject{{id, id}}}}));
        return reply;
    });
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 2000);
    XService* xs = service.get();

    std::atomic<int> otherRight{0};
    std::atomic<bool> otherDone{false};
    QString otherWrong; // read once the thread is done
    std::thread other([&] {
        Node free(QStringLiteral("free"));
        for (int i = 0; i < Requests; ++i) {
            const QString got =
                xs->getAt(nullptr, QStringLiteral("side"), QString::number(i), &free)->getString();
            if (got != QStringLiteral("side.%1").arg(i)) {
                otherWrong =
                    QStringLiteral("side.%1 answered \"%2\" (%3)").arg(i).arg(got).arg(free.getInt());
                break;
            }
            ++otherRight;
        }
        otherDone = true;
    });
    int right = 0;
    QString wrong;
    for (int i = 0; i < Requests && wrong.isEmpty(); ++i) {
        Node* answer = xs->get(this, QStringLiteral("main"), QString::number(i));
        if (answer->getString() == QStringLiteral("main.%1").arg(i))
            ++right;
        else
            wrong = QStringLiteral("main.%1 answered \"%2\" (%3)")
                        .arg(i)
                        .arg(answer->getString())
                        .arg(answer->getInt());
    }
    // Idle now: what the other thread still sends goes out from this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(otherDone, 60000);
    other.join();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY2(otherWrong.isEmpty(), qPrintable(otherWrong));
    QCOMPARE(right, Requests);
    QCOMPARE(otherRight.load(), Requests);
}

QTEST_MAIN(TestServiceOrder)
#include "tst_service_order.moc"
