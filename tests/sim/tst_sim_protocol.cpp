// The controller protocol over the robot model, and the TCP service's framing.

#include "SimProject.h"
#include <vexa/sim/ControllerServer.h>
#include <vexa/sim/RobotModel.h>
#include <vexa/sim/ServiceProtocol.h>

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace vsim;

namespace {

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TestSimProtocol : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void handshake();
    void watchAndPush();
    void overTcp();
    void messageText_data();
    void messageText();
    void unreadAnswersAreBounded();
    void writesNoLogFolder();
    void disconnectStopsOwnMotion_data();
    void disconnectStopsOwnMotion();
    void slowPostureDoesNotHoldCommands();
};

void TestSimProtocol::answers_data() {
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("get state") << json(R"({"id":"sys.state","g":{"sys.state":null}})")
                               << json(R"({"id":"sys.state","g":{"sys.state":"idle"}})");
    QTest::newRow("get with sub-key")
        << json(R"({"id":"data.var.count","g":{"data.var":{"count":null}}})")
        << json(
               R"({"id":"data.var.count","g":{"data.var":{"count":{"tag":"loop count","type":"int","value":"5"}}}})");
    QTest::newRow("get a path inside a key")
        << json(R"({"id":"data.var.count.value","g":{"data.var.count.value":null}})")
        << json(R"({"id":"data.var.count.value","g":{"data.var.count.value":"5"}})");
    QTest::newRow("get layout")
        << json(R"({"id":"@all","g":{"sys.mode":null,"device.io":{"do1":null,"di2":null}}})")
        << json(R"({"id":"@all","g":{"sys.mode":"auto","device.io":{"do1":0,"di2":0}}})");
    QTest::newRow("unknown key") << json(R"({"id":"x","g":{"x":null}})")
                                 << json(R"({"id":"x","g":{"x":-1}})");
    QTest::newRow("missing sub-key") << json(R"({"id":"data.var.zz","g":{"data.var":{"zz":null}}})")
                                     << json(R"({"id":"data.var.zz","g":{"data.var":{"zz":-2}}})");
    QTest::newRow("set signal") << json(R"({"id":"device.io.do1","s":{"device.io":{"do1":1}}})")
                                << json(R"({"id":"device.io.do1","s":{"device.io":{"do1":1}}})");
    QTest::newRow("set unknown signal") << json(R"({"id":"device.io.zz","s":{"device.io":{"zz":1}}})")
                                        << json(R"({"id":"device.io.zz","s":{"device.io":-2}})");
    QTest::newRow("set variable")
        << json(R"({"id":"data.var.count","s":{"data.var":{"count":{"value":"7"}}}})")
        << json(R"({"id":"data.var.count","s":{"data.var":{"count":{"value":"7"}}}})");
    QTest::newRow("set tool")
        << json(R"({"id":"sys.toolset","s":{"sys.toolset":"gripper"}})")
        << json(
               R"({"id":"sys.toolset","s":{"sys.toolset":{"key":"gripper","rot":[0,0,0],"trans":[0,0,0.1]}}})");
    QTest::newRow("command") << json(R"({"id":"#c4","c":{"project.pp.main":null}})")
                             << json(R"({"id":"#c4","c":{"project.pp.main":0}})");
    QTest::newRow("unknown command") << json(R"({"id":"#c5","c":{"project.fly":null}})")
                                     << json(R"({"id":"#c5","c":{"project.fly":-1}})");
    QTest::newRow("watch unknown key")
        << json(R"({"id":"#w1","w":{"nothing":true}})") << json(R"({"id":"#w1","w":{"nothing":-1}})");
}

void TestSimProtocol::answers() {
    QFETCH(QJsonObject, request);
    QFETCH(QJsonObject, expected);
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    model.command(QStringLiteral("project.reload"), QJsonValue());
    ServiceProtocol protocol(&model);
    QSet<QString> watches;
    QCOMPARE(protocol.answer(request, &watches), expected);
}

void TestSimProtocol::handshake() {
    RobotModel model;
    ServiceProtocol protocol(&model);
    QSet<QString> watches;
    const QJsonObject answer = protocol.answer(
        json(R"({"id":"@handshake","vexa":{"command":null,"data":null,"version":null}})"), &watches);
    const QJsonObject vexa = answer.value("vexa").toObject();
    QCOMPARE(answer.value("id").toString(), QStringLiteral("@handshake"));
    QCOMPARE(vexa.value("version").toString(), RobotModel::version());
    for (const char* key :
         {"sys.posture", "sys.toolset", "sys.state", "sys.mode", "sys.power", "data.var", "device.io"})
        QVERIFY2(vexa.value("data").toArray().contains(QLatin1String(key)), key);
    for (const char* key : {"project.reload", "project.pp.main", "project.pp.routine", "project.pp.refresh",
                            "project.start", "project.stop", "project.next", "project.prev",
                            "sys.calc.rot2quaternion", "sys.calc.quaternion2rot"})
        QVERIFY2(vexa.value("command").toArray().contains(QLatin1String(key)), key);
}

void TestSimProtocol::watchAndPush() {
    RobotModel model;
    ServiceProtocol protocol(&model);
    QSet<QString> watches;
    QCOMPARE(protocol.answer(json(R"({"id":"#w0","w":{"device.io":true}})"), &watches),
             json(R"({"id":"#w0","w":{"device.io":true}})"));
    QCOMPARE(watches, QSet<QString>{"device.io"});
    model.setData(QStringLiteral("device.io"), QJsonObject{{"do2", 1}});
    const QJsonObject pushed = protocol.push(QStringLiteral("device.io"));
    QCOMPARE(pushed.value("id").toString(), QStringLiteral("#n"));
    QCOMPARE(pushed.value("n").toObject().value("device.io").toObject().value("do2").toInt(), 1);
    protocol.answer(json(R"({"id":"#w1","w":{"device.io":false}})"), &watches);
    QVERIFY(watches.isEmpty());
}

void TestSimProtocol::overTcp() {
    RobotModel model;
    ControllerServer server(&model);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(10000));

    // Bad input first: not JSON, an array, an empty line; then a request split over two writes, and a watch.
    socket.write("{oops\r[1,2]\r\r{\"id\":\"sys.power\",\"g\":{\"sys.");
    socket.flush();
    QTest::qWait(50);
    socket.write("power\":null}}\r{\"id\":\"#w0\",\"w\":{\"device.io\":true}}\r");
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count('\r') >= 2, 10000);
    const QList<QByteArray> answers = received.split('\r');
    QCOMPARE(QJsonDocument::fromJson(answers.at(0)).object(),
             json(R"({"id":"sys.power","g":{"sys.power":"on"}})"));
    QCOMPARE(QJsonDocument::fromJson(answers.at(1)).object(), json(R"({"id":"#w0","w":{"device.io":true}})"));

    received.clear();
    model.setData(QStringLiteral("device.io"), QJsonObject{{"do1", 1}});
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains('\r'), 10000);
    const QJsonObject push = QJsonDocument::fromJson(received.left(received.indexOf('\r'))).object();
    QCOMPARE(push.value("n").toObject().value("device.io").toObject().value("do1").toInt(), 1);
}

// Messages as they come off the wire: a repeated key keeps its last value; text that is no JSON object but
// shows its id gets an error answer at once (the request fails instead of timing out); without an id,
// nothing.
void TestSimProtocol::messageText_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QJsonObject>("expected"); // without "e"
    QTest::addColumn<bool>("refused");

    QTest::newRow("repeated keys: the last wins")
        << QByteArray(R"({"id":"sys.power","g":{"sys.power":null},"id":"sys.mode","g":{"sys.mode":null}})")
        << json(R"({"id":"sys.mode","g":{"sys.mode":"auto"}})") << false;
    QTest::newRow("broken get") << QByteArray(R"({"id":"sys.power","g":{"sys.power":nul)")
                                << json(R"({"id":"sys.power","g":{"sys.power":-3}})") << true;
    QTest::newRow("broken get, id last")
        << QByteArray(R"({"g":{"data.var.count":nul},"id":"data.var.count"})")
        << json(R"({"id":"data.var.count","g":{"data.var.count":-3}})") << true;
    QTest::newRow("broken command with a counter id")
        << QByteArray(R"({"id":"#c4","c":{"project.start":tru}})") << json(R"({"id":"#c4","c":-3})") << true;
    QTest::newRow("escaped id, invalid UTF-8")
        << QByteArray("{\"id\":\"a\\\"b\",\"s\":{\"a\\\"b\":\"\xff\"}}")
        << json(R"({"id":"a\"b","s":{"a\"b":-3}})") << true;
    QTest::newRow("id only") << QByteArray(R"({"id":"x", oops)") << json(R"({"id":"x"})") << true;
    QTest::newRow("no id") << QByteArray(R"({oops)") << QJsonObject() << true;
    QTest::newRow("id not text") << QByteArray(R"({"id":5,"g":{)") << QJsonObject() << true;
    QTest::newRow("id only nested") << QByteArray(R"({"g":{"id":"x",)") << QJsonObject() << true;
    QTest::newRow("array") << QByteArray("[1,2]") << QJsonObject() << true;
    QTest::newRow("too deep") << QByteArray(R"({"id":"deep","s":{"deep":)") + QByteArray("[").repeated(2000) +
                                     QByteArray("]").repeated(2000) + "}}"
                              << json(R"({"id":"deep","s":{"deep":-3}})") << true;
}

void TestSimProtocol::messageText() {
    QFETCH(QByteArray, message);
    QFETCH(QJsonObject, expected);
    QFETCH(bool, refused);
    RobotModel model;
    ServiceProtocol protocol(&model);
    QSet<QString> watches;
    QString error;
    QJsonObject answer = protocol.answer(message, &watches, &error);
    QCOMPARE(!error.isEmpty(), refused);
    QCOMPARE(answer.contains(QStringLiteral("e")), refused && !expected.isEmpty());
    if (answer.contains(QStringLiteral("e")))
        QVERIFY(!answer.take(QStringLiteral("e")).toString().isEmpty());
    QCOMPARE(answer, expected);
}

// A client that sends but never reads is cut off once its unread answers pass the bound; one that reads
// is served the same traffic in full.
void TestSimProtocol::unreadAnswersAreBounded() {
    RobotModel model;
    ControllerServer server(&model);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Each answer names the unknown key it was asked for: about 1 MB out for every request.
    const QByteArray request = R"({"id":"#c0","g":{")" + QByteArray(1024 * 1024, 'k') + "\":null}}\r";
    constexpr int Requests = 48;

    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(reader.waitForConnected(10000));
    for (int i = 0; i < Requests; ++i)
        reader.write(request);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += reader.readAll()).count('\r') == Requests, 60000);
    QCOMPARE(reader.state(), QAbstractSocket::ConnectedState);

    QTcpSocket deaf;
    deaf.setReadBufferSize(64 * 1024); // stops taking bytes off the connection
    deaf.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(deaf.waitForConnected(10000));
    for (int i = 0; i < Requests; ++i)
        deaf.write(request);
    QTRY_COMPARE_WITH_TIMEOUT(deaf.state(), QAbstractSocket::UnconnectedState, 60000);
}

// The program runs in the user's workspace: warnings and bad input leave no log folder behind there.
void TestSimProtocol::writesNoLogFolder() {
    QTemporaryDir workspace;
    QVERIFY(writeModule(workspace, QStringLiteral("cell.mod"),
                        "MODULE cell\nGLOBAL VAR nosuchtype x = 5\nGLOBAL VAR int count = \nENDMODULE\n"));
    QProcess controller;
    controller.setWorkingDirectory(workspace.path());
    controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QStringLiteral("0"),
                                                        QStringLiteral("--project"), workspace.path()});
    QVERIFY(controller.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(controller.canReadLine() || controller.state() != QProcess::Running, 10000);
    const QByteArray line = controller.readLine();
    QVERIFY2(line.contains("listening"), line.constData());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost,
                         quint16(line.mid(line.lastIndexOf(':') + 1).trimmed().toInt()));
    QVERIFY(socket.waitForConnected(10000));
    socket.write("{oops\r{\"id\":\"#c0\",\"c\":{\"project.reload\":null}}\r");
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains('\r'), 10000);
    controller.kill();
    controller.waitForFinished(10000);
    QCOMPARE(QDir(workspace.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("cell.mod")});
}

namespace {

/// A client of \a server that sends one request per line and collects the answers.
struct Client {
    QTcpSocket socket;
    QByteArray received;

    bool connectTo(const ControllerServer& server) {
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        return socket.waitForConnected(10000);
    }
    void send(const QByteArray& request) {
        socket.write(request + '\r');
        socket.flush();
    }
    /// The answers received so far, one object each.
    QList<QJsonObject> answers() {
        received += socket.readAll();
        QList<QJsonObject> list;
        for (const QByteArray& piece : received.split('\r'))
            if (!piece.isEmpty())
                list.append(QJsonDocument::fromJson(piece).object());
        return list;
    }
};

} // namespace

void TestSimProtocol::disconnectStopsOwnMotion_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("starterLeaves");
    QTest::addColumn<bool>("stops");

    QTest::newRow("start, starter leaves") << QByteArray("project.start") << true << true;
    QTest::newRow("next, starter leaves") << QByteArray("project.next") << true << true;
    QTest::newRow("start, onlooker leaves") << QByteArray("project.start") << false << false;
}

void TestSimProtocol::disconnectStopsOwnMotion() {
    QFETCH(QByteArray, command);
    QFETCH(bool, starterLeaves);
    QFETCH(bool, stops);

    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
    QCOMPARE(model.command(QStringLiteral("project.pp.main"), QJsonValue()).toInt(), 0);
    ControllerServer server(&model);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    auto starter = std::make_unique<Client>();
    auto onlooker = std::make_unique<Client>();
    QVERIFY(starter->connectTo(server));
    QVERIFY(onlooker->connectTo(server));
    starter->send("{\"id\":\"#c0\",\"c\":{\"" + command + "\":null}}");
    QTRY_VERIFY_WITH_TIMEOUT(model.isMoving(), 10000);

    std::unique_ptr<Client>& leaving = starterLeaves ? starter : onlooker;
    leaving->socket.disconnectFromHost();
    leaving.reset();
    if (stops) {
        QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), 2000);
        QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
    } else {
        QTest::qWait(200);
        QVERIFY(model.isMoving());
    }
}

void TestSimProtocol::slowPostureDoesNotHoldCommands() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
    QCOMPARE(model.command(QStringLiteral("project.pp.main"), QJsonValue()).toInt(), 0);
    ControllerServer server(&model);
    server.setPostureDelay(1000);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Client client;
    QVERIFY(client.connectTo(server));

    client.send(R"({"id":"#c0","c":{"project.start":null}})");
    QTRY_VERIFY_WITH_TIMEOUT(model.isMoving(), 10000);
    client.send(R"({"id":"sys.posture","g":{"sys.posture":null}})");
    client.send(R"({"id":"#c1","c":{"project.stop":null}})");
    QTRY_VERIFY_WITH_TIMEOUT(client.answers().size() == 2, 500);
    QVERIFY(!model.isMoving());
    QCOMPARE(client.answers().last().value("id").toString(), QStringLiteral("#c1"));
    // The posture still comes, late.
    QTRY_VERIFY_WITH_TIMEOUT(client.answers().size() == 3, 5000);
    QCOMPARE(client.answers().last().value("id").toString(), QStringLiteral("sys.posture"));
}

QTEST_MAIN(TestSimProtocol)
#include "tst_sim_protocol.moc"
