// The request each operation sends, the node it answers into, and what it clears.

#include "FakePeer.h"
#include "ServiceFixture.h"

#include <vexa/zuno/Factory.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>

using vx::Node;

namespace {

// Parses a JSON literal into an object. A malformed or non-object text gives an empty QJsonObject
// (this is how Qt behaves), so a typo in an expected row fails as a mismatch rather than crashing.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// Each test function runs against its own FakePeer and its own connected service, made in init and
// released in cleanup. Generated ids and the peer's received list therefore start afresh for every
// function and every data row.
class TestServiceOperations : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row.
    void init();
    // Runs after every test function and every data row.
    void cleanup();

    void registrationAndTemplate();
    void requests_data();
    void requests();
    void commandIdsCount();
    void answerNodes();
    void execCommandAtSendsAndReceivesInNode();
    void getAtDepthNamesSubNodes();
    void watchKeepsNode();
    void disconnectedRequestTouchesNoNetwork();
    void postDoesNotWait();
    void asyncCompletesThroughItsAnswer_data();
    void asyncCompletesThroughItsAnswer();
    void asyncFailuresReachTheCaller();

private:
    // Owned here. It lives until cleanup, so tests that drop m_service can still count what
    // reached the peer.
    std::unique_ptr<FakePeer> m_peer;
    ServicePtr m_service;
};

// Makes a peer and a service, connects them, and blocks until the connection is up or
// ConnectTimeoutMs passes.
void TestServiceOperations::init() {
    m_peer = std::make_unique<FakePeer>();
    m_service = makeService();
    triggerConnect(m_service.get(), m_peer->port());
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running while it polls, so the handshake can
    // be read.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
    // Drops the handshake from the peer's record. The tests that expect exactly one message, or
    // ids such as "#c0", count only the requests they make themselves.
    m_peer->clearReceived();
}

// The service is released before its peer, so the client is gone before the port it is connected
// to closes.
void TestServiceOperations::cleanup() {
    m_service.reset();
    m_peer.reset();
}

// Checks that the type is registered with the factory, that a new service is the one xservice()
// returns, and the defaults of its node template.
void TestServiceOperations::registrationAndTemplate() {
    QVERIFY(zuno::bfactory().contains(QStringLiteral("vexax.xservice")));
    // The service from init is released before a new one is made, so the comparison with
    // xservice() is made against the only live service.
    m_service.reset();
    m_service = makeService();
    QCOMPARE(xservice(), m_service.get());
    QCOMPARE(m_service->name(), QStringLiteral("xservice"));
    Node* root = m_service->mobj();
    // The service's root node is also reachable under its name through vexa::m.
    QCOMPARE(root, vexa::m(QStringLiteral("xservice")));
    // These defaults come from the template: a timeout of 1600, port 6666 on the loopback address,
    // and debug off.
    QCOMPARE(root->c(QStringLiteral("timeout"))->getInt(), 1600);
    QCOMPARE(root->r(QStringLiteral("host.port"))->getInt(), 6666);
    QCOMPARE(root->r(QStringLiteral("host.ip"))->getString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(root->c(QStringLiteral("debug"))->getBool(), false);
    // Every listed trigger and protocol node must exist and be non-empty. The failing path is
    // printed by QVERIFY2.
    for (const char* path : {"trigger.connect", "trigger.disconnect", "proto.vexa.version", "proto.vexa.data",
                             "proto.vexa.command", "proto.data", "proto.command"})
        QVERIFY2(!root->r(QLatin1String(path))->isEmptyMobj(), path);
}

// Each row names an operation and the one JSON message the peer must receive. Take "get-sub": key
// "data.var" with sub-key "speed" sends id "data.var.speed", which is the key and sub-key joined
// by a dot. The body nests the sub-key under the key: {"data.var":{"speed":null}}.
void TestServiceOperations::requests_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("get") << "get" << json(R"({"id":"sys.posture","g":{"sys.posture":null}})");
    // An empty sub-key is expected to send exactly what a plain get sends.
    QTest::newRow("get, empty sub-key")
        << "get-empty" << json(R"({"id":"sys.posture","g":{"sys.posture":null}})");
    QTest::newRow("get, sub-key") << "get-sub"
                                  << json(R"({"id":"data.var.speed","g":{"data.var":{"speed":null}}})");
    QTest::newRow("set, value") << "set-variant"
                                << json(R"({"id":"device.io.do1","s":{"device.io":{"do1":1}}})");
    // When the value is a node, its children are sent as the value. Here param's "speed.value"
    // becomes {"speed":{"value":"5"}}.
    QTest::newRow("set, node") << "set-node"
                               << json(R"({"id":"data.var","s":{"data.var":{"speed":{"value":"5"}}}})");
    QTest::newRow("execCommand") << "exec"
                                 << json(R"({"id":"project.reload","c":{"project.reload":{"path":"/p"}}})");
    // With no parameter the command key maps to null.
    QTest::newRow("execCommand, no parameter")
        << "exec-none" << json(R"({"id":"project.stop","c":{"project.stop":null}})");
    // command does not use the key as its id. It sends a generated id, and "#c0" is the first one
    // on a fresh service.
    QTest::newRow("command") << "command" << json(R"({"id":"#c0","c":{"project.start":null}})");
    QTest::newRow("watch off") << "watch" << json(R"({"id":"#w0","w":{"sys.state":false}})");
    // execVexa uses the fixed id "internal" and puts its parameter in a "vexa" section.
    QTest::newRow("execVexa") << "vexa" << json(R"({"id":"internal","vexa":{"ping":{"a":1}}})");
    // getAt at depth 1 sends each child of the node as a null key under the id "@all". The child's
    // old value "old" is not sent.
    QTest::newRow("getAt all") << "getAt-all"
                               << json(R"({"id":"@all","g":{"sys.state":null,"sys.mode":null}})");
    QTest::newRow("setAt, sub-key") << "setAt-sub"
                                    << json(R"({"id":"data.var","s":{"data.var":{"speed":{"value":"9"}}}})");
}

// Runs the row's operation, then requires the peer to have received exactly the expected message,
// and nothing more.
void TestServiceOperations::requests() {
    QFETCH(QString, operation);
    QFETCH(QJsonObject, expected);

    XService* xs = m_service.get();
    // One parameter node serves the rows that need it. Rows that do not use it leave it empty and
    // unsent.
    Node param(QStringLiteral("param"));
    if (operation == QLatin1String("get")) {
        xs->get(this, QStringLiteral("sys.posture"));
    } else if (operation == QLatin1String("get-empty")) {
        xs->get(this, QStringLiteral("sys.posture"), QString());
    } else if (operation == QLatin1String("get-sub")) {
        xs->get(this, QStringLiteral("data.var"), QStringLiteral("speed"));
    } else if (operation == QLatin1String("set-variant")) {
        xs->set(this, QStringLiteral("device.io"), QStringLiteral("do1"), QVariant(1));
    } else if (operation == QLatin1String("set-node")) {
        // Builds the nested path speed.value = "5" under param. The expected message shows it as
        // nested objects.
        param.set(nullptr, QStringLiteral("speed.value"), QStringLiteral("5"), true);
        xs->set(this, QStringLiteral("data.var"), &param);
    } else if (operation == QLatin1String("exec")) {
        xs->execCommand(this, QStringLiteral("project.reload"),
                        QVariantMap{{QStringLiteral("path"), QStringLiteral("/p")}});
    } else if (operation == QLatin1String("exec-none")) {
        xs->execCommand(this, QStringLiteral("project.stop"), QVariant());
    } else if (operation == QLatin1String("command")) {
        xs->command(this, QStringLiteral("project.start"), QVariant());
    } else if (operation == QLatin1String("watch")) {
        xs->watch(this, QStringLiteral("sys.state"), false);
    } else if (operation == QLatin1String("vexa")) {
        param.set(nullptr, QStringLiteral("a"), 1, true);
        xs->execVexa(this, QStringLiteral("ping"), &param);
    } else if (operation == QLatin1String("getAt-all")) {
        // node lives only inside this branch. getAt sends from it before the branch ends.
        Node node(QStringLiteral("node"));
        node.append(nullptr, QStringLiteral("sys.state"))->set(nullptr, QStringLiteral("old"));
        node.append(nullptr, QStringLiteral("sys.mode"));
        xs->getAt(this, &node, 1);
    } else if (operation == QLatin1String("setAt-sub")) {
        Node node(QStringLiteral("node"));
        node.set(nullptr, QStringLiteral("value"), QStringLiteral("9"), true);
        xs->setAt(this, QStringLiteral("data.var"), QStringLiteral("speed"), &node);
    }
    // The list must hold exactly one message, so a repeat or an extra request fails the test.
    QCOMPARE(m_peer->received(), QList<QJsonObject>{expected});
}

// command and watch share one counter, and each prefix takes the next number. Two commands take
// #c0 and #c1, so the watch gets #w2 and not #w0.
void TestServiceOperations::commandIdsCount() {
    m_service->command(this, QStringLiteral("project.next"), QVariant());
    m_service->command(this, QStringLiteral("project.next"), QVariant());
    m_service->watch(this, QStringLiteral("sys.state"), true);
    QCOMPARE(m_peer->receivedIds(), (QStringList{"#c0", "#c1", "#w2"}));
}

// Checks which node each operation answers into. Data answers go under proto.data and command
// answers under proto.command, with each dotted segment becoming one child level.
void TestServiceOperations::answerNodes() {
    XService* xs = m_service.get();
    Node* data = xs->mobj()->r(QStringLiteral("proto.data"));
    // An empty key gives the proto.data root itself. The same holds for commandNode and
    // proto.command.
    QCOMPARE(xs->dataNode(QString()), data);
    QCOMPARE(xs->commandNode(QString()), xs->mobj()->r(QStringLiteral("proto.command")));

    Node* posture = xs->get(this, QStringLiteral("sys.posture"));
    // "sys.posture" resolves as the child "sys", then its child "posture".
    QCOMPARE(posture, data->c(QStringLiteral("sys"))->c(QStringLiteral("posture")));
    QCOMPARE(xs->get(this, QStringLiteral("sys.posture"), QString()), posture);
    // A get with a sub-key answers into the node at "key.subkey".
    QCOMPARE(xs->get(this, QStringLiteral("data.var"), QStringLiteral("speed")),
             xs->dataNode(QStringLiteral("data.var.speed")));
    QCOMPARE(xs->execCommand(this, QStringLiteral("project.reload"), QVariant()),
             xs->commandNode(QStringLiteral("project.reload")));

    // dataNode sends nothing.
    const int sent = m_peer->received().size();
    // Looking up a node must not send anything. The wait gives any stray request time to reach the
    // peer before the count is compared.
    xs->dataNode(QStringLiteral("never.asked"));
    QTest::qWait(100);
    QCOMPARE(m_peer->received().size(), sent);

    // A get clears the old answer before the new one lands.
    posture->set(nullptr, QStringLiteral("stale"), 1, true);
    // The "stale" child set just before this get is expected to be empty afterwards, whatever the
    // answer holds.
    xs->get(this, QStringLiteral("sys.posture"));
    QVERIFY(posture->c(QStringLiteral("stale"))->isEmptyMobj());
}

// execCommandAt sends the node's children as the command's parameter and then returns that same
// node, holding the answer.
void TestServiceOperations::execCommandAtSendsAndReceivesInNode() {
    // Always answers with {"ok":1} under the id and key of project.pp.routine, whatever was asked.
    m_peer->setResponder([](const QJsonObject& request) {
        PeerReply reply;
        reply.chunks.append(
            FakePeer::frame(json(R"({"id":"project.pp.routine","c":{"project.pp.routine":{"ok":1}}})")));
        Q_UNUSED(request);
        return reply;
    });
    Node node(QStringLiteral("node"));
    node.set(nullptr, QStringLiteral("path"), QStringLiteral("/tmp/a.mod"), true);
    node.set(nullptr, QStringLiteral("func"), QStringLiteral("main"), true);
    // The answer goes back into &node, which is a stack node outside the service tree.
    Node* answer = m_service->execCommandAt(this, QStringLiteral("project.pp.routine"), &node);
    QCOMPARE(answer, &node);
    QCOMPARE(
        m_peer->received().value(0),
        json(
            R"({"id":"project.pp.routine","c":{"project.pp.routine":{"path":"/tmp/a.mod","func":"main"}}})"));
    // Only "ok" is left, so the answer replaced path and func instead of being merged with them.
    QCOMPARE(node.cmobjNames(), QStringList{"ok"});
    QCOMPARE(node.c(QStringLiteral("ok"))->getInt(), 1);
}

// getAt at depth 1 asks only for the node's first-level children, so the deeper "trans.x" is not
// sent. The answer's arrays then replace those children.
void TestServiceOperations::getAtDepthNamesSubNodes() {
    m_peer->setResponder([](const QJsonObject&) {
        PeerReply reply;
        reply.chunks.append(FakePeer::frame(
            json(R"({"id":"sys.posture","g":{"sys.posture":{"trans":[1,2,3],"rot":[0,0,1]}}})")));
        return reply;
    });
    Node node(QStringLiteral("posture"));
    node.set(nullptr, QStringLiteral("trans.x"), 9, true);
    node.append(nullptr, QStringLiteral("rot"));
    // Depth 1 means trans and rot each go out as null.
    Node* answer = m_service->getAt(this, QStringLiteral("sys.posture"), &node, 1);
    QCOMPARE(m_peer->received().value(0),
             json(R"({"id":"sys.posture","g":{"sys.posture":{"trans":null,"rot":null}}})"));
    QCOMPARE(answer, &node);
    // The x set under trans before the call is gone after the answer.
    QVERIFY(node.c(QStringLiteral("trans"))->c(QStringLiteral("x"))->isEmptyMobj());
    // "#2" picks the third element. trans [1,2,3] gives 3 and rot [0,0,1] gives 1.
    QCOMPARE(node.r(QStringLiteral("trans.#2"))->getInt(), 3);
    QCOMPARE(node.r(QStringLiteral("rot.#2"))->getInt(), 1);
}

// Unlike get, watch returns the data node without clearing it, so the "idle" set before the call
// is still there.
void TestServiceOperations::watchKeepsNode() {
    Node* state = m_service->dataNode(QStringLiteral("sys.state"));
    state->set(nullptr, QStringLiteral("idle"));
    Node* answer = m_service->watch(this, QStringLiteral("sys.state"), false);
    QCOMPARE(answer, state);
    QCOMPARE(state->getString(), QStringLiteral("idle"));
}

// m_service is released and a service that never connects is made, while m_peer stays alive to
// show that nothing reached it. The request goes to the support signal exactly once. It returns
// the data node, emptied of its "old" child.
void TestServiceOperations::disconnectedRequestTouchesNoNetwork() {
    m_service.reset();
    ServicePtr offline = makeService();
    int calls = 0;
    // calls is declared before offline, so offline and its connection are destroyed before the
    // captured reference goes out of scope.
    connect(offline.get(), &XService::support, this, [&calls](Node*, const Node*) { ++calls; });
    Node* posture = offline->dataNode(QStringLiteral("sys.posture"));
    posture->set(nullptr, QStringLiteral("old"), 1, true);
    Node* answer = offline->get(this, QStringLiteral("sys.posture"));
    QCOMPARE(calls, 1);
    QCOMPARE(answer, posture);
    QCOMPARE(answer->cmobjCount(), 0);
    QTest::qWait(100);
    // m_peer's received list was cleared in init, and the old connection is gone, so any message
    // here could only come from offline.
    QCOMPARE(m_peer->received().size(), 0);
}

// post and postCommand must return within 100 ms, even though the peer holds its answer to the
// read for a second.
void TestServiceOperations::postDoesNotWait() {
    // The peer sits on reads for a second; the commands it answers at once.
    m_peer->setResponder([](const QJsonObject& request) {
        PeerReply reply;
        // Anything that is not a read is echoed at once.
        if (!request.contains(QLatin1String("g"))) {
            reply.chunks.append(FakePeer::echo(request));
            return reply;
        }
        // The answer copies whatever id the request carried, so it matches the fresh id that post
        // chose.
        const QJsonObject answer{
            {QStringLiteral("id"), request.value(QStringLiteral("id"))},
            {QStringLiteral("g"),
             QJsonObject{{QStringLiteral("sys.posture"), QJsonObject{{QStringLiteral("near"), 7}}}}}};
        // An empty chunk, then the answer after gapMs.
        reply.chunks = {QByteArray(), FakePeer::frame(answer)};
        reply.gapMs = 1000;
        return reply;
    });
    QElapsedTimer clock;
    clock.start();
    // post returns true once the request is handed over; it does not wait for the answer.
    QVERIFY(m_service->post(this, QStringLiteral("sys.posture")));
    QVERIFY(m_service->postCommand(this, QStringLiteral("project.stop"), nullptr));
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    // Both went out, the command behind the read, under fresh ids that take the whole section.
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->receivedIds().size(), 2, 2000);
    // The read goes out first, under a generated "#g" id, and the command goes behind it under a
    // "#c" id.
    QVERIFY(m_peer->receivedIds().at(0).startsWith(QLatin1String("#g")));
    QVERIFY(m_peer->receivedIds().at(1).startsWith(QLatin1String("#c")));
    // The late answer lands where a read of the key keeps it.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_service->dataNode(QStringLiteral("sys.posture"))->c(QStringLiteral("near"))->getInt(), 7, 5000);
}

// Each row gives an operation, the peer's answer sections without the id, the path below the
// service where the answer must land, and the value found there.
void TestServiceOperations::asyncCompletesThroughItsAnswer_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("answer"); // the peer's sections, the id added
    QTest::addColumn<QString>("landsAt");   // where the answer is kept, below the service
    // The value is compared as a string, so integer and string rows share one column.
    QTest::addColumn<QVariant>("value");

    QTest::newRow("get") << "get" << QByteArray(R"({"g":{"sys.mode":"manual"}})") << "proto.data.sys.mode"
                         << QVariant(QStringLiteral("manual"));
    // The set asks for do9 under device.io. A bare code -2 for the whole key is still expected at
    // do9, the node the request answers into.
    QTest::newRow("set, refused where the key sits")
        << "set" << QByteArray(R"({"s":{"device.io":-2}})") << "proto.data.device.io.do9" << QVariant(-2);
    QTest::newRow("set, done") << "set" << QByteArray(R"({"s":{"device.io":{"do9":0}}})")
                               << "proto.data.device.io.do9" << QVariant(0);
    // A command's code lands at proto.command.project.start.
    QTest::newRow("command") << "command" << QByteArray(R"({"c":{"project.start":-4}})")
                             << "proto.command.project.start" << QVariant(-4);
}

// The async calls must return at once with their callback still pending. The callback must then
// run exactly once, with the node the answer landed in.
void TestServiceOperations::asyncCompletesThroughItsAnswer() {
    QFETCH(QString, operation);
    QFETCH(QByteArray, answer);
    QFETCH(QString, landsAt);
    QFETCH(QVariant, value);

    // The peer answers half a second late: the call must return long before, the answer run the caller's
    // continuation once it has landed.
    m_peer->setResponder([answer](const QJsonObject& request) {
        // The id is copied from the request, because async calls choose their own ids.
        QJsonObject reply = QJsonDocument::fromJson(answer).object();
        reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
        // An empty chunk, then the answer 500 ms later, without closing the connection.
        return PeerReply{{QByteArray(), FakePeer::frame(reply)}, 500, false};
    });
    Node* answered = nullptr;
    int calls = 0;
    // Captures answered and calls by reference. Both outlive the callback, because the test waits
    // for the call before returning.
    auto done = [&](Node* node) {
        answered = node;
        ++calls;
    };
    QElapsedTimer clock;
    clock.start();
    XService* xs = m_service.get();
    if (operation == QLatin1String("get"))
        xs->getAsync(this, QStringLiteral("sys.mode"), QString(), nullptr, done);
    else if (operation == QLatin1String("set"))
        xs->setAsync(this, QStringLiteral("device.io"), QStringLiteral("do9"), QVariant(1), done);
    else
        xs->commandAsync(this, QStringLiteral("project.start"), nullptr, done);
    // The call itself must not wait for the answer.
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(calls, 0);
    // One request waits for its answer until the callback has run.
    QCOMPARE(xs->asyncPending(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 3000);
    QCOMPARE(answered, xs->mobj()->r(landsAt));
    QCOMPARE(answered->get().toString(), value.toString());
    // Nothing is left pending once the callback has run.
    QCOMPARE(xs->asyncPending(), 0);
}

// Three failure paths for async calls: a time-out, a caller destroyed before its answer, and a
// lost connection.
void TestServiceOperations::asyncFailuresReachTheCaller() {
    XService* xs = m_service.get();
    // Answers only handshake requests, and with empty key lists. Every other request gets nothing.
    m_peer->setResponder([](const QJsonObject& request) {
        PeerReply silence;
        if (request.contains(QLatin1String("vexa")))
            silence.chunks.append(FakePeer::handshake({}, {}));
        return silence;
    });
    // A 200 ms time-out makes the first wait end quickly.
    xs->mobj()->set(nullptr, QStringLiteral("timeout"), 200);
    // The time-out is logged at info level with a generated "#a" id. QTest fails the test if that
    // line never appears.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("<xservice> timeout: #a")));

    // No answer in time: the time-out code, once.
    int calls = 0;
    int code = 0;
    xs->getAsync(this, QStringLiteral("sys.mode"), QString(), nullptr, [&](Node* node) {
        ++calls;
        code = node->getInt();
    });
    // The callback gets a node holding TimeoutCode, and it still has only one call 300 ms later.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000);
    QCOMPARE(code, int(XService::TimeoutCode));
    QTest::qWait(300);
    QCOMPARE(calls, 1);

    // A caller gone before the answer is not called.
    auto context = std::make_unique<QObject>();
    bool calledGone = false;
    xs->getAsync(context.get(), QStringLiteral("sys.mode"), QString(), nullptr,
                 [&](Node*) { calledGone = true; });
    context.reset();

    // The connection lost: the waiting caller hears it at once, not at the time-out.
    xs->mobj()->set(nullptr, QStringLiteral("timeout"), 10000);
    calls = 0;
    xs->commandAsync(this, QStringLiteral("project.start"), nullptr, [&](Node* node) {
        ++calls;
        code = node->getInt();
    });
    QElapsedTimer clock;
    clock.start();
    m_peer->closeClient();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000);
    // The caller hears of the loss well before the time-out.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // A lost connection reports the same TimeoutCode as a time-out does.
    QCOMPARE(code, int(XService::TimeoutCode));
    QVERIFY(!calledGone);
    // Both the waiting command and the request of the destroyed caller are settled.
    QCOMPARE(xs->asyncPending(), 0);
}

QTEST_MAIN(TestServiceOperations)
#include "tst_service_operations.moc"
