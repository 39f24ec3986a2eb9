// The service client against a scripted peer: framing, answer matching, time-outs, lost connections and bad
// input.

#include "FakePeer.h"
#include "ServiceFixture.h"

#include <StallMeter.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using vx::Node;

namespace {

// Builds an unsolicited message with the id "#n" and an "n" section holding one key and its value.
QByteArray push(const QString& key, const QJsonValue& value) {
    return FakePeer::frame(
        {{QStringLiteral("id"), QStringLiteral("#n")}, {QStringLiteral("n"), QJsonObject{{key, value}}}});
}

QString requestId(const QJsonObject& request) {
    return request.value(QStringLiteral("id")).toString();
}

/// The default responder, with \a special deciding the reply for the ids it knows.
FakePeer::Responder withSpecial(const std::function<bool(const QJsonObject&, PeerReply*)>& special) {
    // If special returns true, the reply it filled is sent as it is. An empty reply means no
    // answer at all. Otherwise a handshake is answered by announcing one data key and one command
    // key, and anything else is echoed back.
    return [special](const QJsonObject& request) {
        PeerReply reply;
        if (special(request, &reply))
            return reply;
        if (request.contains(QStringLiteral("vexa")))
            reply.chunks.append(
                FakePeer::handshake({QStringLiteral("sys.posture")}, {QStringLiteral("project.reload")}));
        else
            reply.chunks.append(FakePeer::echo(request));
        return reply;
    };
}

} // namespace

// Each test function makes its own FakePeer and service, so responders, time-outs and generated
// ids never carry over from one test to the next.
class TestServiceProtocol : public QObject {
    Q_OBJECT
private slots:
    void handshakeAnnouncesKeys();
    void silentHandshakeIsNoConnection();
    void controllerThatStopsAnsweringIsShown();
    void runawayMessageLeavesNoMemoryBehind();
    void framing_data();
    void framing();
    void idOnlyAnswerIsIgnored();
    void commandAnswerTakesWholeSection();
    void timeoutFollowsNode();
    void duplicateIsRefused();
    void requestWhileDisconnectedUsesSupport();
    void lostConnectionEndsWait();
    void lateAnswerIsNotTheNextRequestsAnswer();
    void badInput_data();
    void badInput();
    void unclaimedMessagesLandAtTheirKeys();
    void deepKeysAreDroppedAtOnce();
    void earlierPushDoesNotOverwriteAnswer();
    void debugLogsMessages();
    void lostConnectionIsTakenUpAgain();
    void refusedConnectionIsRetriedQuietly();
    void controllerThatClosesAtOnceDoesNotFloodTheLog();
};

// The first request must be the handshake. Once connected, the keys the peer announced exist as
// nodes, and "connected" changed exactly once.
void TestServiceProtocol::handshakeAnnouncesKeys() {
    FakePeer peer;
    ServicePtr service = makeService();
    QSignalSpy connectedSpy(service->mobj()->c(QStringLiteral("connected")), &Node::changed);
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);

    const QJsonObject first = peer.received().value(0);
    QCOMPARE(requestId(first), QStringLiteral("@handshake"));
    const QJsonObject section = first.value(QStringLiteral("vexa")).toObject();
    // QJsonObject keeps its keys sorted, so this order is alphabetical whatever order they were
    // sent in.
    QCOMPARE(section.keys(), (QStringList{"command", "data", "version"}));

    Node* root = service->mobj();
    // The version string is the one the peer returned in its handshake.
    QCOMPARE(root->r(QStringLiteral("proto.vexa.version"))->getString(), QStringLiteral("fake 1"));
    QVERIFY(!root->r(QStringLiteral("proto.data.sys.posture"))->isEmptyMobj());
    QVERIFY(!root->r(QStringLiteral("proto.data.data.var"))->isEmptyMobj());
    QVERIFY(!root->r(QStringLiteral("proto.command.project.reload"))->isEmptyMobj());
    // "connected" turns true once, after the handshake's keys are in place.
    QCOMPARE(connectedSpy.count(), 1);
}

// A peer that accepts but never answers the handshake is retried at the reconnect pace and never
// counts as connected. Neither this nor a request then blocks the event loop.
void TestServiceProtocol::silentHandshakeIsNoConnection() {
    // A peer that takes the connection and never answers is no controller.
    FakePeer peer;
    peer.setResponder([](const QJsonObject&) { return PeerReply(); });
    ServicePtr service = makeService();
    // A 600 ms handshake time-out and a 100 ms reconnect pace let three attempts fit inside
    // ConnectTimeoutMs.
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 600);
    service->mobj()->set(nullptr, QStringLiteral("reconnect"), 100);
    QSignalSpy connectedSpy(service->mobj()->c(QStringLiteral("connected")), &Node::changed);
    const StallMeter stalls;
    triggerConnect(service.get(), peer.port());
    // It is tried again at the reconnect pace, and never counts as connected; the window does not wait for
    // the handshake's time-out.
    QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= 3, ConnectTimeoutMs);
    QVERIFY(!service->isConnected());
    QCOMPARE(connectedSpy.count(), 0);
    // No stall of more than 100 ms is allowed while the handshakes go unanswered.
    QVERIFY2(stalls.worstMs() <= 100, qPrintable(QString::number(stalls.worstMs())));

    // A request then costs nothing: nothing waits for a peer that does not answer.
    QElapsedTimer clock;
    clock.start();
    service->get(this, QStringLiteral("sys.posture"));
    // With no connection, a get returns within 150 ms instead of waiting for the peer.
    QVERIFY2(clock.elapsed() < 150, qPrintable(QString::number(clock.elapsed())));

    // Once the peer answers, the connection comes up.
    peer.setResponder(withSpecial([](const QJsonObject&, PeerReply*) { return false; }));
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
}

// A controller that stops answering while the line stays open is shown as such, and comes back with its first
// answer; a quiet line is probed, so this is seen without anybody asking.
void TestServiceProtocol::controllerThatStopsAnsweringIsShown() {
    // Atomic because the responder reads it while the test sets it.
    std::atomic<bool> mute{false};
    FakePeer peer;
    // While mute is true, every request gets an empty reply, so nothing is answered.
    peer.setResponder(withSpecial([&mute](const QJsonObject&, PeerReply*) { return mute.load(); }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    Node* answering = service->mobj()->c(QStringLiteral("answering"));
    QVERIFY(answering->getBool());
    QVERIFY(service->isAnswering());

    // Quiet and answering: probes keep it so.
    QTest::qWait(XService::QuietProbeMs * 2);
    QVERIFY(service->isAnswering());
    // At least two requests arrived during a quiet spell: the handshake and at least one probe.
    QVERIFY(peer.receivedIds().size() >= 2);

    mute = true;
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!service->isAnswering(), ConnectTimeoutMs);
    // The flag must not drop before NotAnsweringMs, allowing 200 ms of slack.
    QVERIFY2(clock.elapsed() >= XService::NotAnsweringMs - 200, qPrintable(QString::number(clock.elapsed())));
    // Not answering is separate from disconnected: the line stays open.
    QVERIFY(service->isConnected());
    QVERIFY(!answering->getBool());

    mute = false;
    // The first answer after unmuting sets the flag back.
    QTRY_VERIFY_WITH_TIMEOUT(service->isAnswering(), ConnectTimeoutMs);
    QVERIFY(answering->getBool());

    // A lost connection is not "answering".
    peer.closeClient();
    QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
    QVERIFY(!service->isAnswering());
    QVERIFY(!answering->getBool());
}

// Each row gives the chunks the peer sends and the values "a" must take, in order. In "split over
// chunks", the message is cut at bytes 9 and 16 into three pieces, yet only one value, 2, arrives.
// A chunk holding only "\r" gives no value, and extra carriage returns between messages give no
// empty messages.
void TestServiceProtocol::framing_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QVariantList>("values");

    const QByteArray one = push(QStringLiteral("a"), 1);
    const QByteArray two = push(QStringLiteral("a"), 2);
    QTest::newRow("two messages in one chunk") << QList<QByteArray>{one + two} << QVariantList{1, 2};
    QTest::newRow("one message split over chunks")
        << QList<QByteArray>{two.left(9), two.mid(9, 7), two.mid(16)} << QVariantList{2};
    QTest::newRow("a chunk holding only a carriage return") << QList<QByteArray>{"\r"} << QVariantList{};
    QTest::newRow("carriage returns between messages")
        << QList<QByteArray>{"\r\r" + one + "\r", "\r" + two} << QVariantList{1, 2};
}

// Sends the row's chunks followed by an "end" push. Once end is true, every earlier message has
// been handled, and the values "a" changed to are compared.
void TestServiceProtocol::framing() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QVariantList, values);

    FakePeer peer;
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);

    Node* a = service->dataNode(QStringLiteral("a"));
    Node* end = service->dataNode(QStringLiteral("end"));
    QSignalSpy spy(a, &Node::changed);
    chunks.append(push(QStringLiteral("end"), true));
    peer.send(chunks, 30);
    QTRY_VERIFY_WITH_TIMEOUT(end->getBool(), ConnectTimeoutMs);

    QVariantList seen;
    // The first argument of each changed emission is the new value.
    for (const QList<QVariant>& arguments : qAsConst(spy))
        seen.append(arguments.at(0));
    QCOMPARE(seen, values);
}

// An answer that carries only the matching id and no section does not complete the request. The
// get times out after 300 ms, and the time-out is logged.
void TestServiceProtocol::idOnlyAnswerIsIgnored() {
    FakePeer peer;
    peer.setResponder(withSpecial([](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) != QLatin1String("x"))
            return false;
        reply->chunks.append(FakePeer::frame({{QStringLiteral("id"), QStringLiteral("x")}}));
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 300);

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("<xservice> timeout: x")));
    Node* answer = service->get(this, QStringLiteral("x"));
    QCOMPARE(answer->getInt(), XService::TimeoutCode);
}

// The fourth command gets the id #c3. The peer answers that id with a c section of two keys. The
// whole section lands in the command node "run": the child "run" is 5 and the child "extra.z" is
// 1.
void TestServiceProtocol::commandAnswerTakesWholeSection() {
    FakePeer peer;
    peer.setResponder(withSpecial([](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) != QLatin1String("#c3"))
            return false;
        reply->chunks.append(FakePeer::frame(
            {{QStringLiteral("id"), QStringLiteral("#c3")},
             {QStringLiteral("c"),
              QJsonObject{{QStringLiteral("run"), 5},
                          {QStringLiteral("extra"), QJsonObject{{QStringLiteral("z"), 1}}}}}}));
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    // Drops the handshake, so the ids compared below are only the four commands.
    peer.clearReceived();

    for (int i = 0; i < 3; ++i)
        service->command(this, QStringLiteral("run"), QVariant());
    Node* answer = service->command(this, QStringLiteral("run"), QVariant());
    QCOMPARE(peer.receivedIds(), (QStringList{"#c0", "#c1", "#c2", "#c3"}));
    QCOMPARE(answer, service->commandNode(QStringLiteral("run")));
    QCOMPARE(answer->c(QStringLiteral("run"))->getInt(), 5);
    QCOMPARE(answer->r(QStringLiteral("extra.z"))->getInt(), 1);
}

// The time-out is read from the node when the request is made. At 200 ms the get must take between
// 190 and 1200 ms.
void TestServiceProtocol::timeoutFollowsNode() {
    FakePeer peer;
    peer.setResponder(withSpecial([](const QJsonObject& request, PeerReply*) {
        // Returning true with an empty reply leaves "slow" unanswered.
        return requestId(request) == QLatin1String("slow"); // never answered
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 200);

    QElapsedTimer clock;
    clock.start();
    Node* answer = service->get(this, QStringLiteral("slow"));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(answer->getInt(), XService::TimeoutCode);
    QVERIFY2(elapsed >= 190 && elapsed < 1200, qPrintable(QString::number(elapsed)));

    // The next request is answered as usual again: the echoed null leaves no value, no failure code.
    QVERIFY(!service->get(this, QStringLiteral("fast"))->hasValue());
}

// execCommand uses the key "run" as its id. While the first caller waits about 600 ms, a second
// caller with the same id is refused with DuplicateCode, and only one request reaches the peer.
void TestServiceProtocol::duplicateIsRefused() {
    FakePeer peer;
    peer.setResponder(withSpecial([](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) != QLatin1String("run"))
            return false;
        QThread::msleep(600);
        reply->chunks.append(
            FakePeer::frame({{QStringLiteral("id"), QStringLiteral("run")},
                             {QStringLiteral("c"), QJsonObject{{QStringLiteral("run"), 1}}}}));
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 5000);
    peer.clearReceived();

    // A second caller on another thread asks with the same id while the first waits; its node is a free one,
    // so it touches nothing of the tree.
    std::atomic<int> second{0};
    XService* xs = service.get();
    std::thread other([xs, &second] {
        // Starts 150 ms in, well inside the first request's 600 ms wait.
        QThread::msleep(150);
        // A stack node outside the tree, so this thread writes nothing the main thread reads.
        Node free(QStringLiteral("free"));
        second = xs->execCommandAt(nullptr, QStringLiteral("run"), &free)->getInt();
    });
    Node* first = service->execCommand(this, QStringLiteral("run"), QVariant());
    // Joined before the checks, so second holds its final value.
    other.join();

    QCOMPARE(first->getInt(), 1);
    QCOMPARE(second.load(), XService::DuplicateCode);
    QCOMPARE(peer.receivedIds(), QStringList{"run"});
}

// After the connection is lost, a get emits support once. It passes the data node as the target
// and a package whose id is key.subkey. Whatever the handler writes there is what the get returns,
// and nothing is sent.
void TestServiceProtocol::requestWhileDisconnectedUsesSupport() {
    FakePeer peer;
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    peer.closeClient();
    QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
    peer.clearReceived();

    int calls = 0;
    Node* target = nullptr;
    QString id;
    connect(service.get(), &XService::support, this, [&](Node* t, const Node* package) {
        ++calls;
        target = t;
        id = package->c(QStringLiteral("id"))->getString();
        t->set(nullptr, 7); // what a supporter does: answer into the target
    });
    Node* answer = service->get(this, QStringLiteral("data.var"), QStringLiteral("speed"));
    QCOMPARE(calls, 1);
    QCOMPARE(target, answer);
    QCOMPARE(id, QStringLiteral("data.var.speed"));
    QCOMPARE(answer->getInt(), 7);
    QTest::qWait(200);
    QCOMPARE(peer.received().size(), 0);
    QCOMPARE(answer, service->dataNode(QStringLiteral("data.var.speed")));
}

// The peer never answers "y.z" and closes the connection after "x". Both waits must end with
// TimeoutCode well before the 1600 ms time-out: under 800 ms here and under 1200 ms on the other
// thread.
void TestServiceProtocol::lostConnectionEndsWait() {
    FakePeer peer;
    peer.setResponder(withSpecial([](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) == QLatin1String("y.z"))
            return true; // never answered
        if (requestId(request) != QLatin1String("x"))
            return false;
        // closeAfter with no chunks means the connection closes without any answer to "x".
        reply->closeAfter = true;
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 1600);

    // A caller on another thread waits too; the thread that reads must wake it when the connection goes.
    XService* xs = service.get();
    std::atomic<int> otherCode{0};
    std::atomic<qint64> otherElapsed{-1};
    std::thread other([xs, &otherCode, &otherElapsed] {
        Node free(QStringLiteral("free"));
        QElapsedTimer clock;
        clock.start();
        otherCode = xs->getAt(nullptr, QStringLiteral("y"), QStringLiteral("z"), &free)->getInt();
        otherElapsed = clock.elapsed();
    });
    // Waits until y.z has reached the peer, so the other thread is already waiting when the
    // connection drops.
    QTRY_VERIFY_WITH_TIMEOUT(peer.receivedIds().contains(QStringLiteral("y.z")), ConnectTimeoutMs);

    QElapsedTimer clock;
    clock.start();
    Node* answer = service->get(this, QStringLiteral("x"));
    const qint64 elapsed = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(otherElapsed >= 0, ConnectTimeoutMs);
    other.join();
    QCOMPARE(answer->getInt(), XService::TimeoutCode);
    QVERIFY2(elapsed < 800, qPrintable(QString::number(elapsed)));
    QCOMPARE(otherCode.load(), XService::TimeoutCode);
    QVERIFY2(otherElapsed < 1200, qPrintable(QString::number(otherElapsed)));
    QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
}

// An answer that missed its caller's time-out and came while nobody read is not the next answer of the same
// key: it lands where answers nobody waits for land, before the real one.
void TestServiceProtocol::lateAnswerIsNotTheNextRequestsAnswer() {
    // The first "x" gets no reply and times out. The test then sends x=1 itself, as a late answer.
    // The second get must return the peer's 2 and keep it, instead of taking the stale 1 that is
    // still waiting unread.
    FakePeer peer;
    std::atomic<int> asked{0};
    peer.setResponder(withSpecial([&asked](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) != QLatin1String("x"))
            return false;
        // Only the second and later requests are answered, each with 2.
        if (++asked > 1) // the first one is answered late, below
            reply->chunks.append(
                FakePeer::frame({{QStringLiteral("id"), QStringLiteral("x")},
                                 {QStringLiteral("g"), QJsonObject{{QStringLiteral("x"), 2}}}}));
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 200);

    QCOMPARE(service->get(this, QStringLiteral("x"))->getInt(), XService::TimeoutCode);
    peer.send({FakePeer::frame({{QStringLiteral("id"), QStringLiteral("x")},
                                {QStringLiteral("g"), QJsonObject{{QStringLiteral("x"), 1}}}})});
    // QThread::msleep blocks the event loop, so the late answer stays unread until the next get.
    QThread::msleep(300); // busy elsewhere: the late answer waits unread
    Node* answer = service->get(this, QStringLiteral("x"));
    QCOMPARE(answer->getInt(), 2);
    QTest::qWait(100);
    QCOMPARE(answer->getInt(), 2);
}

namespace {

/// An answer to "x" of about \a bytes, made of many small keys (the worst case for the tree).
QByteArray manyKeys(int bytes) {
    // Builds {"id":"x","g":{"x":{"k0":0,"k1":1,...}}}. Keys are added until the text reaches at
    // least the given size, then the object is closed and a carriage return ends the message.
    QByteArray message = "{\"id\":\"x\",\"g\":{\"x\":{";
    for (int i = 0; message.size() < bytes; ++i)
        message += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return message + "}}}\r";
}

/// The resident memory of this process in bytes.
qint64 residentBytes() {
    // The second field of /proc/self/statm is the resident page count, which is multiplied by the
    // page size. If the file cannot be read, both readings are 0, and the memory check passes
    // because 0 < 0 + 0 + 4 × size.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

// A 6 MB answer made of many small keys must be dropped. Memory may grow by at most a tenth of
// what it was before, plus four times the message size, which is 24 MB for a 6 MB message.
void TestServiceProtocol::runawayMessageLeavesNoMemoryBehind() {
    FakePeer peer;
    const QByteArray runaway = manyKeys(6 * 1024 * 1024);
    peer.setResponder(withSpecial([runaway](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) != QLatin1String("x"))
            return false;
        reply->chunks = {runaway};
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 1000);
    // The first get brings in what any request needs, so the baseline reading already includes it.
    service->get(this, QStringLiteral("y")); // everything a first request brings is in place
    const qint64 before = residentBytes();
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("message longer than \\d+ bytes dropped")));
    // The oversize answer is dropped and logged, so the get times out.
    QCOMPARE(service->get(this, QStringLiteral("x"))->getInt(), XService::TimeoutCode);
    const qint64 after = residentBytes();
    // The peer lives in this process: its copies of the message on the way out (its own, its socket's) and
    // the socket buffers on the way in are allowed for. Taken into the tree, the message would cost hundreds
    // of megabytes.
    QVERIFY2(after < before + before / 10 + 4 * runaway.size(),
             qPrintable(QStringLiteral("%1 MB before, %2 MB after").arg(before >> 20).arg(after >> 20)));
    // The connection goes on.
    QCOMPARE(service->get(this, QStringLiteral("y"))->getString(), QString());
    // Dropping the message does not close the connection.
    QVERIFY(service->isConnected());
}

// Each row gives what the peer sends for "x", whether it closes afterwards, and a pattern for the
// info line that must be logged.
void TestServiceProtocol::badInput_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QString>("logged");

    // The final brace is missing. The log line shows the start of the raw text.
    QTest::newRow("invalid json") << QList<QByteArray>{"{\"id\":\"x\",\"g\":{\"x\":1}\r"} << false
                                  << "deserialize invalid json with error: .*, raw: \\{\"id\":\"x\"";
    // Valid JSON, but an array instead of an object.
    QTest::newRow("json array") << QList<QByteArray>{"[{\"id\":\"x\"}]\r"} << false
                                << "deserialize invalid json with error: not an object, raw: \\[";
    QByteArray huge = "{\"id\":\"x\",\"g\":{\"x\":\"";
    huge.append(QByteArray(50 * 1024 * 1024, 'a'));
    huge.append("\"}}\r");
    QTest::newRow("50 MB message") << QList<QByteArray>{huge} << false
                                   << "message longer than \\d+ bytes dropped";
    QTest::newRow("6 MB message") << QList<QByteArray>{manyKeys(6 * 1024 * 1024)} << false
                                  << "message longer than \\d+ bytes dropped";
    // 20 MB with no carriage return at all is still dropped by its length.
    QTest::newRow("no carriage return") << QList<QByteArray>{QByteArray(20 * 1024 * 1024, 'b')} << false
                                        << "message longer than \\d+ bytes dropped";
    // The message is cut off and the connection closed, so the only trace is the time-out of "x".
    QTest::newRow("closed mid-message")
        << QList<QByteArray>{"{\"id\":\"x\",\"g\":{\"x\":"} << true << "<xservice> timeout: x";
}

// Whatever the bad input, the get of "x" must time out within the 1 s time-out plus 1 s slack. The
// client must then still read the next answer correctly.
void TestServiceProtocol::badInput() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, close);
    QFETCH(QString, logged);

    FakePeer peer;
    peer.setResponder(withSpecial([chunks, close](const QJsonObject& request, PeerReply* reply) {
        const QString id = requestId(request);
        if (id == QLatin1String("x")) {
            reply->chunks = chunks;
            reply->closeAfter = close;
            return true;
        }
        // The leading carriage return ends any partial bytes left from the bad input before the
        // real answer begins.
        if (id == QLatin1String("y")) {
            // A carriage return ends whatever came before; then the proper answer.
            reply->chunks.append(
                "\r" + FakePeer::frame({{QStringLiteral("id"), QStringLiteral("y")},
                                        {QStringLiteral("g"), QJsonObject{{QStringLiteral("y"), 42}}}}));
            return true;
        }
        return false;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 1000);

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(logged));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(service->get(this, QStringLiteral("x"))->getInt(), XService::TimeoutCode);
    QVERIFY2(clock.elapsed() < 1000 + 1000, qPrintable(QString::number(clock.elapsed())));

    // When the peer closed, the test reconnects explicitly instead of relying on automatic
    // reconnection.
    if (close) {
        QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
        triggerConnect(service.get(), peer.port());
        QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    }
    // The client is still in order: the next answer arrives and lands.
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 10000);
    QCOMPARE(service->get(this, QStringLiteral("y"))->getInt(), 42);
}

// Messages no request waits for land at their keys. One message with the id #n carries both an n
// and a c section, and each section goes to its own tree. A late answer to a key lands under that
// key, not at the data root.
void TestServiceProtocol::unclaimedMessagesLandAtTheirKeys() {
    FakePeer peer;
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);

    Node* state = service->watch(this, QStringLiteral("sys.state"), true);
    QCOMPARE(state, service->dataNode(QStringLiteral("sys.state")));
    peer.send(
        {FakePeer::frame(
             {{QStringLiteral("id"), QStringLiteral("#n")},
              {QStringLiteral("n"), QJsonObject{{QStringLiteral("sys.state"), QStringLiteral("busy")}}},
              {QStringLiteral("c"), QJsonObject{{QStringLiteral("project.reload"), 3}}}}),
         // A late answer to a key: it lands at the key, not spread over the root.
         FakePeer::frame({{QStringLiteral("id"), QStringLiteral("late.key")},
                          {QStringLiteral("g"), QJsonObject{{QStringLiteral("late.key"),
                                                             QJsonObject{{QStringLiteral("v"), 1}}}}}})});
    QTRY_COMPARE_WITH_TIMEOUT(state->getString(), QStringLiteral("busy"), ConnectTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(service->commandNode(QStringLiteral("project.reload"))->getInt(), 3,
                              ConnectTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(service->dataNode(QStringLiteral("late.key"))->c(QStringLiteral("v"))->getInt(),
                              1, ConnectTimeoutMs);
    // The late answer's "v" did not spread over the data root.
    QVERIFY(service->dataNode(QString())->c(QStringLiteral("v"))->isEmptyMobj());
}

// A push whose key has a hundred thousand segments is dropped before it is split into nodes: the window does
// not stall on it, and the pushes after it land.
void TestServiceProtocol::deepKeysAreDroppedAtOnce() {
    // A key of 100000 "a" segments, about 200 KB long, is dropped without splitting. The data root
    // gets no "a" child, the next push lands within 2 s, and no stall exceeds 100 ms.
    FakePeer peer;
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    QStringList segments;
    for (int i = 0; i < 100000; ++i)
        segments << QStringLiteral("a");
    QElapsedTimer clock;
    clock.start();
    const StallMeter stalls;
    peer.send({push(segments.join(QLatin1Char('.')), 1), push(QStringLiteral("after"), 2)});
    QTRY_COMPARE_WITH_TIMEOUT(service->dataNode(QStringLiteral("after"))->getInt(), 2, ConnectTimeoutMs);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(stalls.worstMs() <= 100, qPrintable(QString::number(stalls.worstMs())));
    QVERIFY(service->dataNode(QString())->c(QStringLiteral("a"))->isEmptyMobj());
    // Within the bounds a dotted key still lands where it names.
    peer.send({push(QStringLiteral("x.y.z"), 3)});
    // A key with three segments still lands at the nested node x, then y, then z.
    QTRY_COMPARE_WITH_TIMEOUT(service->dataNode(QStringLiteral("x.y.z"))->getInt(), 3, ConnectTimeoutMs);
}

// A push of k=1 and the answer k=2 arrive in one chunk, push first. The answer node must hold 2,
// and still hold it 100 ms later.
void TestServiceProtocol::earlierPushDoesNotOverwriteAnswer() {
    FakePeer peer;
    peer.setResponder(withSpecial([](const QJsonObject& request, PeerReply* reply) {
        if (requestId(request) != QLatin1String("k"))
            return false;
        reply->chunks.append(push(QStringLiteral("k"), 1) +
                             FakePeer::frame({{QStringLiteral("id"), QStringLiteral("k")},
                                              {QStringLiteral("g"), QJsonObject{{QStringLiteral("k"), 2}}}}));
        return true;
    }));
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);

    Node* answer = service->get(this, QStringLiteral("k"));
    QCOMPARE(answer->getInt(), 2);
    QTest::qWait(100);
    QCOMPARE(answer->getInt(), 2);
}

namespace {

// A QtMessageHandler is a plain function pointer and cannot capture anything, so the lines it
// collects are kept at file scope.
QStringList g_console;

void recordConsole(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_console << text;
}

/// The library's log file of today, as it stands.
QByteArray vexaxLog() {
    // The path is relative to the working directory. QDir::Time sorts newest first. With no file,
    // value(0) gives an empty QFileInfo, the open fails and an empty array is returned.
    const QDir folder(QStringLiteral("log/vexax"));
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Time);
    QFile file(files.value(0).absoluteFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestServiceProtocol::debugLogsMessages() {
    FakePeer peer;
    ServicePtr service = makeService();
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    // With debug on, every sent and received message is logged, and the test expects those lines
    // only in the log file.
    service->mobj()->set(nullptr, QStringLiteral("debug"), true);

    // Each message goes to the library's log file at debug level, never to the console: a monitor polling
    // ten times a second must not bury the console's warnings.
    g_console.clear();
    // The handler is installed just around the get, then the previous one is restored.
    const QtMessageHandler previous = qInstallMessageHandler(&recordConsole);
    service->get(this, QStringLiteral("q"));
    qInstallMessageHandler(previous);
    for (const QString& line : qAsConst(g_console))
        QVERIFY2(!line.contains(QLatin1String("send(")) && !line.contains(QLatin1String("recv(")),
                 qPrintable(line));
    const QString log = QString::fromUtf8(vexaxLog());
    // Expects a debug-level "[d|...]" line for the sent message. Its keys are printed in
    // alphabetical order, g before id.
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral(
                 "\\[d\\|[^]]+\\] send\\(\\d+\\): \\{\"g\":\\{\"q\":null\\},\"id\":\"q\"\\}"))),
             qPrintable(log.right(400)));
    QVERIFY(log.contains(
        QRegularExpression(QStringLiteral("recv\\(\\d+\\): \\{\"g\":\\{\"q\":null\\},\"id\":\"q\"\\}"))));
}

// With a reconnect pace of 100 ms, a connection the peer drops comes back on its own. A disconnect
// asked for through the trigger makes no new connections, as checked over the next 500 ms.
void TestServiceProtocol::lostConnectionIsTakenUpAgain() {
    FakePeer peer;
    ServicePtr service = makeService();
    service->mobj()->set(nullptr, QStringLiteral("reconnect"), 100);
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);

    peer.closeClient();
    QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    QVERIFY(peer.connections() >= 2);

    // A disconnect someone asked for is final: nothing tries again.
    service->mobj()->r(QStringLiteral("trigger.disconnect"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
    const int connections = peer.connections();
    QTest::qWait(500);
    QVERIFY(!service->isConnected());
    QCOMPARE(peer.connections(), connections);
}

namespace {
// Shared by the two log tests. Each one clears it before installing the handler.
QStringList s_lines;
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    s_lines.append(text);
}
} // namespace

void TestServiceProtocol::refusedConnectionIsRetriedQuietly() {
    quint16 port = 0;
    {
        // The probe stops listening when this scope ends, which leaves a port that refuses
        // connections.
        QTcpServer probe; // a port nobody listens on once the probe is gone
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ServicePtr service = makeService();
    service->mobj()->set(nullptr, QStringLiteral("reconnect"), 50);
    QSignalSpy failures(service.get(), &XService::connectionFailed);
    s_lines.clear();
    QtMessageHandler previous = qInstallMessageHandler(keepLine);
    triggerConnect(service.get(), port);
    QTRY_VERIFY_WITH_TIMEOUT(failures.count() >= 5, ConnectTimeoutMs);
    qInstallMessageHandler(previous);

    const QStringList refusals = s_lines.filter(QStringLiteral("cannot connect"));
    QCOMPARE(refusals.size(), 1);
    QVERIFY(refusals.first().contains(QStringLiteral("127.0.0.1:%1").arg(port)));
    QVERIFY(!service->isConnected());
}

namespace {
/// A controller that accepts every connection and closes it at once, on its own thread.
class SlammingPeer {
public:
    // Binds to port 0 on the loopback address so the system picks a free port, then reads that
    // port back with getsockname. The thread accepts each connection and closes it at once.
    SlammingPeer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                // accept fails once the destructor shuts the listening socket down, and the thread
                // returns.
                if (client < 0)
                    return; // the listening socket was shut down
                ++m_accepted;
                ::close(client);
            }
        });
    }
    // The socket is shut down before the join, because only that ends the thread's blocked accept;
    // otherwise the join would wait forever.
    ~SlammingPeer() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    int accepted() const { return m_accepted; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    // Atomic because the accepting thread increments it while the test reads it.
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};
} // namespace

// A peer that closes every connection at once, retried every 50 ms for at least six connections,
// may log at most three service lines. Exactly one of them says the peer closes every connection
// at once.
void TestServiceProtocol::controllerThatClosesAtOnceDoesNotFloodTheLog() {
    SlammingPeer peer;
    ServicePtr service = makeService();
    service->mobj()->set(nullptr, QStringLiteral("reconnect"), 50);
    s_lines.clear();
    QtMessageHandler previous = qInstallMessageHandler(keepLine);
    triggerConnect(service.get(), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(peer.accepted() >= 6, ConnectTimeoutMs);
    qInstallMessageHandler(previous);

    // The first connection and its end are told; the repeats are not.
    const QStringList told = s_lines.filter(QStringLiteral("<xservice>"));
    QVERIFY2(told.size() <= 3, qPrintable(told.join(QLatin1Char('\n'))));
    QVERIFY(told.filter(QStringLiteral("closes every connection at once")).size() == 1);
}

QTEST_MAIN(TestServiceProtocol)
#include "tst_service_protocol.moc"
