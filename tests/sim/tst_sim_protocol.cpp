// The controller protocol over the robot model, and the TCP service's framing.

#include "SimClient.h"
#include "SimProject.h"
#include <vexa/sim/ControllerServer.h>
#include <vexa/sim/RobotModel.h>
#include <vexa/sim/ServiceProtocol.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace vsim;

namespace {

// Parses a literal into a JSON object. Text that does not parse, or that parses to something other
// than an object, gives an empty QJsonObject, so each row below depends on its literal being a
// well-formed object.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// Qt Test runs each private slot as one test. A slot ending in _data supplies the rows for the
// slot of the same name without the suffix, and that slot reads them with QFETCH.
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
    void controllerStateIsPushed_data();
    void controllerStateIsPushed();
    void startOptions_data();
    void startOptions();
    void refusedStartOptions_data();
    void refusedStartOptions();
    void hostileProjectFolderListensAtOnce();
    void quotedSlashesReadBack_data();
    void quotedSlashesReadBack();
    void stopIsAnsweredDuringReload();
};

// Each row pairs one request with the exact answer expected back. The rows show the codes the
// protocol uses: -1 for an unknown key or command, -2 for a missing sub-key or unknown signal, and
// -3 for a value that is refused. A set is answered with the value as the model now holds it.
void TestSimProtocol::answers_data() {
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("get state") << json(R"({"id":"sys.state","g":{"sys.state":null}})")
                               << json(R"({"id":"sys.state","g":{"sys.state":"idle"}})");
    // A nested object under a key asks for sub-keys only. The answer keeps that nesting and fills
    // in the whole variable record.
    QTest::newRow("get with sub-key")
        << json(R"({"id":"data.var.count","g":{"data.var":{"count":null}}})")
        << json(
               R"({"id":"data.var.count","g":{"data.var":{"count":{"tag":"loop count","type":"int","value":"5"}}}})");
    // A dotted path that reaches past a key, here into the variable's value field, is answered
    // with just that leaf.
    QTest::newRow("get a path inside a key")
        << json(R"({"id":"data.var.count.value","g":{"data.var.count.value":null}})")
        << json(R"({"id":"data.var.count.value","g":{"data.var.count.value":"5"}})");
    // The "@all" id is echoed back unchanged while several keys are read in one request. The io
    // signals read 0 before anything sets them.
    QTest::newRow("get layout")
        << json(R"({"id":"@all","g":{"sys.mode":null,"device.io":{"do1":null,"di2":null}}})")
        << json(R"({"id":"@all","g":{"sys.mode":"manual","device.io":{"do1":0,"di2":0}}})");
    QTest::newRow("unknown key") << json(R"({"id":"x","g":{"x":null}})")
                                 << json(R"({"id":"x","g":{"x":-1}})");
    QTest::newRow("missing sub-key") << json(R"({"id":"data.var.zz","g":{"data.var":{"zz":null}}})")
                                     << json(R"({"id":"data.var.zz","g":{"data.var":{"zz":-2}}})");
    QTest::newRow("set signal") << json(R"({"id":"device.io.do1","s":{"device.io":{"do1":1}}})")
                                << json(R"({"id":"device.io.do1","s":{"device.io":{"do1":1}}})");
    // The -2 sits on device.io itself rather than under zz. A rejected set replaces the whole
    // requested subtree with the code.
    QTest::newRow("set unknown signal") << json(R"({"id":"device.io.zz","s":{"device.io":{"zz":1}}})")
                                        << json(R"({"id":"device.io.zz","s":{"device.io":-2}})");
    QTest::newRow("set variable")
        << json(R"({"id":"data.var.count","s":{"data.var":{"count":{"value":"7"}}}})")
        << json(R"({"id":"data.var.count","s":{"data.var":{"count":{"value":"7"}}}})");
    // Setting the tool by name is answered with the full tool record the model resolved it to, not
    // with the name sent.
    QTest::newRow("set tool")
        << json(R"({"id":"sys.toolset","s":{"sys.toolset":"gripper"}})")
        << json(
               R"({"id":"sys.toolset","s":{"sys.toolset":{"key":"gripper","rot":[0,0,0],"trans":[0,0,0.1]}}})");
    QTest::newRow("set mode") << json(R"({"id":"sys.mode","s":{"sys.mode":"auto"}})")
                              << json(R"({"id":"sys.mode","s":{"sys.mode":"auto"}})");
    QTest::newRow("set power") << json(R"({"id":"sys.power","s":{"sys.power":"off"}})")
                               << json(R"({"id":"sys.power","s":{"sys.power":"off"}})");
    // Mode and power take only known words. Both an unknown word and a non-string value get -3.
    QTest::newRow("set mode, unknown word") << json(R"({"id":"sys.mode","s":{"sys.mode":"fast"}})")
                                            << json(R"({"id":"sys.mode","s":{"sys.mode":-3}})");
    QTest::newRow("set power, not a word") << json(R"({"id":"sys.power","s":{"sys.power":1}})")
                                           << json(R"({"id":"sys.power","s":{"sys.power":-3}})");
    QTest::newRow("set state is refused") << json(R"({"id":"sys.state","s":{"sys.state":"busy"}})")
                                          << json(R"({"id":"sys.state","s":{"sys.state":-3}})");
    // Command ids start with "#". A successful command answers 0, and this one needs the project
    // loaded in answers().
    QTest::newRow("command") << json(R"({"id":"#c4","c":{"project.pp.main":null}})")
                             << json(R"({"id":"#c4","c":{"project.pp.main":0}})");
    QTest::newRow("unknown command") << json(R"({"id":"#c5","c":{"project.fly":null}})")
                                     << json(R"({"id":"#c5","c":{"project.fly":-1}})");
    // Before any jog, the jog state reports inactive, null axis and mode, and last 0. Setting it
    // is refused, as the next row shows.
    QTest::newRow("jog state before any jog")
        << json(R"({"id":"sys.jog","g":{"sys.jog":null}})")
        << json(R"({"id":"sys.jog","g":{"sys.jog":{"active":false,"axis":null,"last":0,"mode":null}}})");
    QTest::newRow("set jog state is refused") << json(R"({"id":"sys.jog","s":{"sys.jog":{"active":true}}})")
                                              << json(R"({"id":"sys.jog","s":{"sys.jog":-3}})");
    QTest::newRow("jog without a parameter")
        << json(R"({"id":"#c6","c":{"jog.start":null}})") << json(R"({"id":"#c6","c":{"jog.start":-3}})");
    // Several commands in one "c" object are each answered under their own name. Keep-alive and
    // stop succeed even with no jog running.
    QTest::newRow("keep-alive and stop without a jog")
        << json(R"({"id":"#c7","c":{"jog.alive":null,"jog.stop":null}})")
        << json(R"({"id":"#c7","c":{"jog.alive":0,"jog.stop":0}})");
    QTest::newRow("watch unknown key")
        << json(R"({"id":"#w1","w":{"nothing":true}})") << json(R"({"id":"#w1","w":{"nothing":-1}})");
}

// Every row runs on a fresh model whose project is the sample module written to a temporary
// folder.
void TestSimProtocol::answers() {
    QFETCH(QJsonObject, request);
    QFETCH(QJsonObject, expected);
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    // The reload reads the module, which puts the count variable in place for the data.var rows.
    model.command(QStringLiteral("project.reload"), QJsonValue());
    ServiceProtocol protocol(&model);
    // The set collects the keys a "w" request turns on or off. answer() fills it in place for the
    // caller to keep per connection.
    QSet<QString> watches;
    QCOMPARE(protocol.answer(request, &watches), expected);
}

// The handshake is answered under the "vexa" key with the model's version and the lists of data
// keys and command names on offer.
void TestSimProtocol::handshake() {
    RobotModel model;
    ServiceProtocol protocol(&model);
    QSet<QString> watches;
    const QJsonObject answer = protocol.answer(
        json(R"({"id":"@handshake","vexa":{"command":null,"data":null,"version":null}})"), &watches);
    const QJsonObject vexa = answer.value("vexa").toObject();
    QCOMPARE(answer.value("id").toString(), QStringLiteral("@handshake"));
    QCOMPARE(vexa.value("version").toString(), RobotModel::version());
    // Every data key the protocol serves must be advertised. A missing one fails with its own name
    // as the message.
    for (const char* key : {"sys.posture", "sys.toolset", "sys.state", "sys.mode", "sys.power", "sys.jog",
                            "data.var", "device.io"})
        QVERIFY2(vexa.value("data").toArray().contains(QLatin1String(key)), key);
    for (const char* key :
         {"project.reload", "project.pp.main", "project.pp.routine", "project.pp.refresh", "project.start",
          "project.stop", "project.next", "project.prev", "sys.calc.rot2quaternion",
          "sys.calc.quaternion2rot", "jog.start", "jog.alive", "jog.stop"})
        QVERIFY2(vexa.value("command").toArray().contains(QLatin1String(key)), key);
}

// A watch is acknowledged with the request's own body and adds the key to the set. A later push
// for that key carries "#n" as its id and the current data under "n".
void TestSimProtocol::watchAndPush() {
    RobotModel model;
    ServiceProtocol protocol(&model);
    QSet<QString> watches;
    QCOMPARE(protocol.answer(json(R"({"id":"#w0","w":{"device.io":true}})"), &watches),
             json(R"({"id":"#w0","w":{"device.io":true}})"));
    QCOMPARE(watches, QSet<QString>{"device.io"});
    // Only the model changes here. push() is called by hand to build the message that the server
    // would send to watchers.
    model.setData(QStringLiteral("device.io"), QJsonObject{{"do2", 1}});
    const QJsonObject pushed = protocol.push(QStringLiteral("device.io"));
    QCOMPARE(pushed.value("id").toString(), QStringLiteral("#n"));
    QCOMPARE(pushed.value("n").toObject().value("device.io").toObject().value("do2").toInt(), 1);
    // Watching with false takes the key out of the set again.
    protocol.answer(json(R"({"id":"#w1","w":{"device.io":false}})"), &watches);
    QVERIFY(watches.isEmpty());
}

// Requests and answers over TCP are each ended by a carriage return. The server must rebuild
// messages split across reads and stay quiet on input it cannot answer.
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
    // The pause lets the server read the first half on its own, so the request really arrives in
    // two chunks.
    QTest::qWait(50);
    socket.write("power\":null}}\r{\"id\":\"#w0\",\"w\":{\"device.io\":true}}\r");
    QByteArray received;
    // QTRY_ re-evaluates the whole expression on each poll, so readAll() output keeps accumulating
    // until two terminators are in.
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count('\r') >= 2, 10000);
    const QList<QByteArray> answers = received.split('\r');
    QCOMPARE(QJsonDocument::fromJson(answers.at(0)).object(),
             json(R"({"id":"sys.power","g":{"sys.power":"on"}})"));
    QCOMPARE(QJsonDocument::fromJson(answers.at(1)).object(), json(R"({"id":"#w0","w":{"device.io":true}})"));

    received.clear();
    // Unlike watchAndPush, nothing calls push() here. The server itself must notice the change and
    // send it to the socket that watched device.io.
    model.setData(QStringLiteral("device.io"), QJsonObject{{"do1", 1}});
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains('\r'), 10000);
    // Only the text before the first carriage return is parsed, in case more than one message
    // arrived.
    const QJsonObject push = QJsonDocument::fromJson(received.left(received.indexOf('\r'))).object();
    QCOMPARE(push.value("n").toObject().value("device.io").toObject().value("do1").toInt(), 1);
}

// Messages as they come off the wire: a repeated key keeps its last value; text that is no JSON object but
// shows its id gets an error answer at once (the request fails instead of timing out); without an id,
// nothing.
void TestSimProtocol::messageText_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QJsonObject>("expected"); // without "e"
    // refused means answer() reports an error text. Where an id could still be read, an answer
    // with "e" goes out as well.
    QTest::addColumn<bool>("refused");

    // Both ids and both gets are repeated, and only the later pair is answered. This matches
    // QJsonDocument, which keeps the last duplicate key.
    QTest::newRow("repeated keys: the last wins")
        << QByteArray(R"({"id":"sys.power","g":{"sys.power":null},"id":"sys.mode","g":{"sys.mode":null}})")
        << json(R"({"id":"sys.mode","g":{"sys.mode":"manual"}})") << false;
    QTest::newRow("broken get") << QByteArray(R"({"id":"sys.power","g":{"sys.power":nul)")
                                << json(R"({"id":"sys.power","g":{"sys.power":-3}})") << true;
    // The id is found even when it comes after the broken part of the text.
    QTest::newRow("broken get, id last")
        << QByteArray(R"({"g":{"data.var.count":nul},"id":"data.var.count"})")
        << json(R"({"id":"data.var.count","g":{"data.var.count":-3}})") << true;
    // When the body cannot be read, the "c" member becomes the bare code instead of a per-command
    // object.
    QTest::newRow("broken command with a counter id")
        << QByteArray(R"({"id":"#c4","c":{"project.start":tru}})") << json(R"({"id":"#c4","c":-3})") << true;
    // The escaped quote in the id is unescaped in the answer. The lone 0xff byte is not valid
    // UTF-8, so the whole message is refused.
    QTest::newRow("escaped id, invalid UTF-8")
        << QByteArray("{\"id\":\"a\\\"b\",\"s\":{\"a\\\"b\":\"\xff\"}}")
        << json(R"({"id":"a\"b","s":{"a\"b":-3}})") << true;
    QTest::newRow("id only") << QByteArray(R"({"id":"x", oops)") << json(R"({"id":"x"})") << true;
    QTest::newRow("no id") << QByteArray(R"({oops)") << QJsonObject() << true;
    // A numeric id counts as no id: nothing is answered.
    QTest::newRow("id not text") << QByteArray(R"({"id":5,"g":{)") << QJsonObject() << true;
    // An "id" nested inside another member is not taken as the message's id.
    QTest::newRow("id only nested") << QByteArray(R"({"g":{"id":"x",)") << QJsonObject() << true;
    QTest::newRow("array") << QByteArray("[1,2]") << QJsonObject() << true;
    // Two thousand nested arrays are refused as too deep, yet the id at the top is still recovered
    // and answered.
    QTest::newRow("too deep") << QByteArray(R"({"id":"deep","s":{"deep":)") + QByteArray("[").repeated(2000) +
                                     QByteArray("]").repeated(2000) + "}}"
                              << json(R"({"id":"deep","s":{"deep":-3}})") << true;
}

// Each row goes through the byte overload of answer(), which also reports an error text.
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
    // The "e" member appears only on a refused message whose id was recovered. It must hold text,
    // and it is removed before the rest is compared.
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
    // With 48 requests, about 48 MB of answers pile up toward a client that does not read.
    constexpr int Requests = 48;

    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(reader.waitForConnected(10000));
    for (int i = 0; i < Requests; ++i)
        reader.write(request);
    QByteArray received;
    // The reader drains the socket as it polls, so all 48 answers arrive and it stays connected.
    QTRY_VERIFY_WITH_TIMEOUT((received += reader.readAll()).count('\r') == Requests, 60000);
    QCOMPARE(reader.state(), QAbstractSocket::ConnectedState);

    QTcpSocket deaf;
    deaf.setReadBufferSize(64 * 1024); // stops taking bytes off the connection
    deaf.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(deaf.waitForConnected(10000));
    for (int i = 0; i < Requests; ++i)
        deaf.write(request);
    // The server, not the client, must drop the deaf connection once its unread output passes the
    // bound.
    QTRY_COMPARE_WITH_TIMEOUT(deaf.state(), QAbstractSocket::UnconnectedState, 60000);
}

// The program runs in the user's workspace: warnings and bad input leave no log folder behind there.
void TestSimProtocol::writesNoLogFolder() {
    QTemporaryDir workspace;
    QVERIFY(writeModule(workspace, QStringLiteral("cell.mod"),
                        "MODULE cell\nGLOBAL VAR nosuchtype x = 5\nGLOBAL VAR int count = \nENDMODULE\n"));
    QProcess controller;
    controller.setWorkingDirectory(workspace.path());
    // VEXA_VCONTROLLER is a string macro naming the controller program. With port 0 it picks a
    // free port and reports it on its first output line.
    controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QStringLiteral("0"),
                                                        QStringLiteral("--project"), workspace.path()});
    QVERIFY(controller.waitForStarted(10000));
    // Waits for either a first line or the process leaving the running state, so a crash does not
    // cost the full timeout.
    QTRY_VERIFY_WITH_TIMEOUT(controller.canReadLine() || controller.state() != QProcess::Running, 10000);
    const QByteArray line = controller.readLine();
    QVERIFY2(line.contains("listening"), line.constData());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost,
                         quint16(line.mid(line.lastIndexOf(':') + 1).trimmed().toInt()));
    QVERIFY(socket.waitForConnected(10000));
    // One unreadable line and one reload: both bad input and warnings reach the controller before
    // it is killed.
    socket.write("{oops\r{\"id\":\"#c0\",\"c\":{\"project.reload\":null}}\r");
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains('\r'), 10000);
    controller.kill();
    controller.waitForFinished(10000);
    // After the run, the workspace must hold exactly the module written at the start, with nothing
    // added.
    QCOMPARE(QDir(workspace.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("cell.mod")});
}

// starterLeaves chooses which of the two clients disconnects. stops says whether the motion must
// end because of it.
void TestSimProtocol::disconnectStopsOwnMotion_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("starterLeaves");
    QTest::addColumn<bool>("stops");

    QTest::newRow("start, starter leaves") << QByteArray("project.start") << true << true;
    QTest::newRow("next, starter leaves") << QByteArray("project.next") << true << true;
    QTest::newRow("start, onlooker leaves") << QByteArray("project.start") << false << false;
}

// The project is loaded and the program pointer set on the model before the server exists, so the
// start command can move at once.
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

    // A reference into one of the two owners. reset() destroys the chosen Client after its
    // disconnect, while the other stays connected.
    std::unique_ptr<Client>& leaving = starterLeaves ? starter : onlooker;
    leaving->socket.disconnectFromHost();
    leaving.reset();
    if (stops) {
        // When the client that started the motion leaves, the model must stop within two seconds
        // and fall back to idle.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), 2000);
        QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
    } else {
        // An onlooker leaving must not stop the motion. The wait gives the server time to react
        // wrongly before checking.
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
    // The posture delay holds back the answer to a sys.posture read, so the test can check that
    // later requests are not queued behind it.
    server.setPostureDelay(1000);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Client client;
    QVERIFY(client.connectTo(server));

    client.send(R"({"id":"#c0","c":{"project.start":null}})");
    QTRY_VERIFY_WITH_TIMEOUT(model.isMoving(), 10000);
    client.send(R"({"id":"sys.posture","g":{"sys.posture":null}})");
    client.send(R"({"id":"#c1","c":{"project.stop":null}})");
    // The start and stop answers arrive within 500 ms even though the posture was asked for
    // between them.
    QTRY_VERIFY_WITH_TIMEOUT(client.answers().size() == 2, 500);
    QVERIFY(!model.isMoving());
    // The stop's answer, not the posture, is the second one in.
    QCOMPARE(client.answers().last().value("id").toString(), QStringLiteral("#c1"));
    // The posture still comes, late.
    QTRY_VERIFY_WITH_TIMEOUT(client.answers().size() == 3, 5000);
    QCOMPARE(client.answers().last().value("id").toString(), QStringLiteral("sys.posture"));
}

// Whoever watches the controller's state, mode or power hears of each change, whichever client made it.
void TestSimProtocol::controllerStateIsPushed_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("pushed");

    QTest::newRow("mode") << "sys.mode" << QByteArray(R"({"id":"sys.mode","s":{"sys.mode":"auto"}})")
                          << "auto";
    QTest::newRow("power") << "sys.power" << QByteArray(R"({"id":"sys.power","s":{"sys.power":"off"}})")
                           << "off";
    // A state change comes from a command rather than a set: starting the program makes the state
    // busy.
    QTest::newRow("state") << "sys.state" << QByteArray(R"({"id":"#c0","c":{"project.start":null}})")
                           << "busy";
}

// One client watches while another makes the change. This checks that pushes cross connections.
void TestSimProtocol::controllerStateIsPushed() {
    QFETCH(QString, key);
    QFETCH(QByteArray, change);
    QFETCH(QString, pushed);

    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
    QCOMPARE(model.command(QStringLiteral("project.pp.main"), QJsonValue()).toInt(), 0);
    ControllerServer server(&model);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Client watcher;
    Client actor;
    QVERIFY(watcher.connectTo(server));
    QVERIFY(actor.connectTo(server));

    watcher.send("{\"id\":\"#w0\",\"w\":{\"" + key.toUtf8() + "\":true}}");
    // The first answer is the watch acknowledgement, so the push is expected as the second.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.answers().size(), 1, 10000);
    QCOMPARE(watcher.answers().first().value("w").toObject().value(key), QJsonValue(true));
    actor.send(change);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.answers().size(), 2, 10000);
    const QJsonObject push = watcher.answers().at(1);
    QCOMPARE(push.value("id").toString(), QStringLiteral("#n"));
    QCOMPARE(push.value("n").toObject().value(key).toString(), pushed);
    // Stops the program the state row started, so the model is not left moving.
    model.command(QStringLiteral("project.stop"), QJsonValue());
}

namespace {

/*!
 * Starts the controller program with \a arguments and a free port; the port it says it listens on, or 0
 * when it ended or said something else first.
 */
quint16 startController(QProcess* controller, QStringList arguments) {
    // Port 0 is appended after the caller's arguments, so every start asks for a free port.
    arguments << QStringLiteral("--port") << QStringLiteral("0");
    controller->start(QStringLiteral(VEXA_VCONTROLLER), arguments);
    if (!controller->waitForStarted(10000))
        return 0;
    const QDeadlineTimer deadline(10000);
    // Polls in 50 ms steps until a whole line is ready, the process ends, or ten seconds pass.
    while (!controller->canReadLine() && controller->state() == QProcess::Running && !deadline.hasExpired())
        controller->waitForReadyRead(50);
    const QByteArray line = controller->readLine();
    // A timed-out partial line, an empty read, or any other first line all end up here as 0.
    if (!line.contains("listening"))
        return 0;
    // A line ending in ":40123\n" gives 40123 once the text after the last colon is trimmed.
    return quint16(line.mid(line.lastIndexOf(':') + 1).trimmed().toInt());
}

} // namespace

// The expected mode and power are what the controller reports right after it starts. The options
// may be written with a separate value or joined with "=".
void TestSimProtocol::startOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("power");

    QTest::newRow("defaults: ready for a test run") << QStringList() << "manual"
                                                    << "on";
    QTest::newRow("auto, power off") << QStringList{"--mode", "auto", "--power", "off"} << "auto"
                                     << "off";
    QTest::newRow("named as the defaults") << QStringList{"--mode=manual", "--power=on"} << "manual"
                                           << "on";
}

void TestSimProtocol::startOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QString, power);
    QProcess controller;
    const quint16 port = startController(&controller, arguments);
    QVERIFY2(port != 0, controller.readAllStandardError().constData());
    Client client;
    QVERIFY(client.connectTo(port));
    // Mode, power and state come back in one "@all" get, and the state must be idle whatever the
    // options were.
    client.send(R"({"id":"@all","g":{"sys.mode":null,"sys.power":null,"sys.state":null}})");
    QTRY_COMPARE_WITH_TIMEOUT(client.answers().size(), 1, 10000);
    const QJsonObject got = client.answers().first().value("g").toObject();
    QCOMPARE(got.value("sys.mode").toString(), mode);
    QCOMPARE(got.value("sys.power").toString(), power);
    QCOMPARE(got.value("sys.state").toString(), QStringLiteral("idle"));
    controller.kill();
    controller.waitForFinished(10000);
}

// Mode words are matched case by case, so "AUTO" is refused. An empty value after "=" is refused
// as well, with nothing after the colon in the message.
void TestSimProtocol::refusedStartOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("unknown mode") << QStringList{"--mode", "automatic"}
                                  << QByteArray("invalid mode: automatic");
    QTest::newRow("mode in capitals") << QStringList{"--mode", "AUTO"} << QByteArray("invalid mode: AUTO");
    QTest::newRow("unknown power") << QStringList{"--power", "1"} << QByteArray("invalid power: 1");
    QTest::newRow("empty power") << QStringList{"--power="} << QByteArray("invalid power: ");
}

void TestSimProtocol::refusedStartOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QProcess controller;
    // A refused option means the controller never prints a listening line.
    QCOMPARE(startController(&controller, arguments), quint16(0));
    controller.waitForFinished(10000); // false when it has ended already
    QCOMPARE(controller.state(), QProcess::NotRunning);
    QCOMPARE(controller.exitStatus(), QProcess::NormalExit);
    // Refused options end in a normal exit with code 2, and the standard error output names the
    // bad value.
    QCOMPARE(controller.exitCode(), 2);
    const QByteArray errors = controller.readAllStandardError();
    QVERIFY2(errors.contains(message), errors.constData());
}

// A project folder with module names on a FIFO and on an endless device: the program still listens within a
// second, and serves the regular module files.
void TestSimProtocol::hostileProjectFolderListensAtOnce() {
    QTemporaryDir project;
    QTemporaryDir elsewhere;
    QVERIFY(writeModule(project, QStringLiteral("cell.mod"), sampleModule()));
    // makeEntry places the named kind of entry under a module name in the project, with
    // elsewhere.path() as its third argument.
    QVERIFY(makeEntry(QStringLiteral("link to fifo"), project.filePath(QStringLiteral("pipe.mod")),
                      elsewhere.path()));
    QVERIFY(makeEntry(QStringLiteral("link to /dev/zero"), project.filePath(QStringLiteral("zero.mod")),
                      elsewhere.path()));

    QProcess controller;
    QElapsedTimer clock;
    clock.start();
    const quint16 port = startController(&controller, {QStringLiteral("--project"), project.path()});
    // The elapsed time runs from starting the process to reading its listening line.
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(port != 0, controller.readAllStandardError().constData());
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));

    Client client;
    QVERIFY(client.connectTo(port));
    // count reads "5" from the sample module, which shows the regular file was loaded despite the
    // two other entries.
    client.send(R"({"id":"data.var.count.value","g":{"data.var.count.value":null}})");
    QTRY_COMPARE_WITH_TIMEOUT(client.answers().size(), 1, 10000);
    QCOMPARE(client.answers().first(),
             json(R"({"id":"data.var.count.value","g":{"data.var.count.value":"5"}})"));
    controller.kill();
    controller.waitForFinished(10000);
}

// A comment starts at "//" outside quotes only: the text of a string comes back whole, loaded from a
// module file and read over the protocol.
void TestSimProtocol::quotedSlashesReadBack_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tag"); // null: the declaration has no comment

    // The value keeps its quotes. A null tag means the loaded variable must have no "tag" member
    // at all.
    QTest::newRow("string with //") << R"(VAR string url = "http://x")"
                                    << R"("http://x")" << QString();
    QTest::newRow("string with //, a tag after it") << R"(VAR string url = "http://x" //note)"
                                                    << R"("http://x")"
                                                    << "note";
    QTest::newRow("string with a slash, no tag") << R"(VAR string url = "a/b")"
                                                 << R"("a/b")" << QString();
    QTest::newRow("quote-less value with a tag") << "VAR int url = 5 //five"
                                                 << "5"
                                                 << "five";
    // A doubled quote inside a string is part of the string, so the "//" between them is text.
    // Only the later "//" starts the tag.
    QTest::newRow("doubled quote keeps the string open") << R"(VAR string url = "say ""//"" now" //t)"
                                                         << R"("say ""//"" now")"
                                                         << "t";
    QTest::newRow("tag holding quotes and //") << R"(VAR string url = "x" //a "//" b)"
                                               << R"("x")"
                                               << R"(a "//" b)";
    // With no value, the variable's value is empty, and the "=" inside the comment is not read as
    // an assignment.
    QTest::newRow("no value, '=' in the tag") << "VAR int url //a=b"
                                              << ""
                                              << "a=b";
}

// Each row is checked twice: once through Project's own loader, and once through a controller
// serving the same file over TCP.
void TestSimProtocol::quotedSlashesReadBack() {
    QFETCH(QString, line);
    QFETCH(QString, value);
    QFETCH(QString, tag);
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), "MODULE cell\n" + line.toUtf8() + "\nENDMODULE\n"));

    Project project;
    QVERIFY(project.loadFile(dir.filePath(QStringLiteral("cell.mod"))));
    const QJsonObject loaded = project.variables().value(QStringLiteral("url"));
    QCOMPARE(loaded.value("value").toString(), value);
    // QString() is null while "" is not. That is how a row asks for the tag member to be absent
    // rather than empty.
    QCOMPARE(loaded.contains("tag"), !tag.isNull());
    QCOMPARE(loaded.value("tag").toString(), tag);

    RobotModel model;
    // Here the reload gets the folder as its path argument instead of through setOwnProject.
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonObject{{"path", dir.path()}}).toInt(), 0);
    ControllerServer server(&model);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Client client;
    QVERIFY(client.connectTo(server));
    const QJsonObject served = client.get(QStringLiteral("data.var.url")).toObject();
    QCOMPARE(served.value("value").toString(), value);
    QCOMPARE(served.value("tag").toString(), tag);
    QCOMPARE(served.contains("tag"), !tag.isNull());
}

namespace {

/// Sends \a request on \a socket and blocks until the answer with its \a id is in (empty when none comes).
QJsonObject askBlocking(QTcpSocket* socket, const QByteArray& id, const QByteArray& request) {
    // The request is given as the members after the id, without braces. The function wraps them
    // with the id into one message ended by a carriage return.
    socket->write(R"({"id":")" + id + "\"," + request + "}\r");
    QByteArray received;
    const QDeadlineTimer deadline(10000);
    // Each wait uses only the time left, so the ten-second bound covers the whole exchange. A wait
    // that sees no data ends the loop with an empty result.
    while (!deadline.hasExpired() && socket->waitForReadyRead(int(deadline.remainingTime()))) {
        received += socket->readAll();
        // The whole buffer is split again after each read. Answers to other ids are skipped, and
        // an incomplete last piece fails to parse until the rest of it arrives.
        for (const QByteArray& piece : received.split('\r')) {
            const QJsonObject answer = QJsonDocument::fromJson(piece).object();
            if (answer.value("id").toString() == QLatin1String(id))
                return answer;
        }
    }
    return QJsonObject();
}

} // namespace

// A reload of a module with a million declarations reads for seconds: meanwhile another client's stops and
// reads are answered at once, the requests that need the program are refused as busy, and the reload then
// answers its own client with the project's data in place.
void TestSimProtocol::stopIsAnsweredDuringReload() {
    constexpr int Declarations = 1000000;
    // The controller answers within 50 ms; a loaded test machine is given several times that.
    constexpr qint64 AnswerMs = 5 * 50;
    QTemporaryDir dir;
    QByteArray text = "MODULE big\nVAR jointtarget home = j:{0,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n";
    // Each declaration line is 16 bytes, for example "VAR int v0000=0\n": nine bytes of prefix,
    // four of name, then "=", a digit and the newline.
    text.reserve(16 * Declarations);
    for (int i = 0; i < Declarations; ++i)
        text += "VAR int v" + QByteArray::number(i, 36).rightJustified(4, '0') + '=' +
                QByteArray::number(i % 10) + '\n';
    text += "PROC main()\n    MoveAbsJ home, v100, fine, tool0\nENDPROC\nENDMODULE\n";
    // 1,000,000 lines of 16 bytes plus the header and trailer put the file above 15 MB but below
    // 16 MiB (16,777,216 bytes).
    QVERIFY(text.size() > 15 * 1000 * 1000 && text.size() < 16 * 1024 * 1024);
    QVERIFY(writeModule(dir, QStringLiteral("big.mod"), text));
    // The module text is dropped once written, to free memory before the timing part starts.
    text.clear();

    // The controller in a process of its own, so only its own loop stands between a request and its answer.
    QProcess controller;
    const quint16 port = startController(&controller, {});
    QVERIFY2(port != 0, controller.readAllStandardError().constData());
    QTcpSocket reloader;
    QTcpSocket other;
    for (QTcpSocket* socket : {&reloader, &other}) {
        // Turns off Nagle's delay, so the small requests go out at once and do not add to the
        // measured times.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket->waitForConnected(10000));
    }

    QElapsedTimer reload;
    reload.start();
    const QJsonObject reloadRequest{
        {"id", "#r"}, {"c", QJsonObject{{"project.reload", QJsonObject{{"path", dir.path()}}}}}};
    // The reload is sent as compact JSON on a single line, ended by a carriage return.
    reloader.write(QJsonDocument(reloadRequest).toJson(QJsonDocument::Compact) + '\r');
    QVERIFY(reloader.waitForBytesWritten(10000));
    // Until the other client is refused as busy the reload has not begun.
    QTRY_COMPARE(askBlocking(&other, "#b", R"("c":{"project.pp.main":null})")
                     .value("c")
                     .toObject()
                     .value("project.pp.main"),
                 QJsonValue(RobotModel::Busy));
    int answeredDuringReload = 0;
    qint64 slowest = 0;
    // Each round first gives the reload 20 ms to answer. While it has not, one stop and one
    // posture read are timed through the other client.
    while (!reloader.waitForReadyRead(20)) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject stopped = askBlocking(&other, "#s", R"("c":{"project.stop":null})");
        const qint64 stopMs = clock.restart();
        const QJsonObject posture = askBlocking(&other, "p", R"("g":{"sys.posture":null})");
        const qint64 postureMs = clock.elapsed();
        QCOMPARE(stopped.value("c").toObject().value("project.stop"), QJsonValue(0));
        // The posture answer must hold a "near" array of six values while the reload runs.
        QCOMPARE(posture.value("g").toObject().value("sys.posture").toObject().value("near").toArray().size(),
                 6);
        // If the reload answered during the round, that round is not counted or timed.
        if (reloader.bytesAvailable() > 0)
            break; // done meanwhile
        slowest = qMax(slowest, qMax(stopMs, postureMs));
        ++answeredDuringReload;
    }
    qInfo("reload of %d declarations: %lld ms; %d stops and posture reads during it, the slowest in %lld ms",
          Declarations, reload.elapsed(), answeredDuringReload, slowest);
    // At least three full rounds must fit inside the reload, and the slowest single answer must
    // stay under 250 ms.
    QVERIFY2(answeredDuringReload >= 3, qPrintable(QString::number(answeredDuringReload)));
    QVERIFY2(slowest < AnswerMs, qPrintable(QString::number(slowest)));

    // The reload itself may take up to two minutes to answer.
    QTRY_VERIFY_WITH_TIMEOUT(reloader.canReadLine() || reloader.bytesAvailable() > 0, 120000);
    QCOMPARE(QJsonDocument::fromJson(reloader.readAll().split('\r').first()).object(),
             json(R"({"id":"#r","c":{"project.reload":0}})"));
    // v0000 comes from index 0, so its value is "0". Both variables must be in place once the
    // reload has answered.
    QCOMPARE(askBlocking(&other, "v", R"("g":{"data.var":{"vlflr":null,"v0000":null}})").value("g"),
             QJsonValue(json(
                 R"({"data.var":{"vlflr":{"type":"int","value":"9"},"v0000":{"type":"int","value":"0"}}})")));
    // Once the reload is done, pp.main is no longer refused as busy and answers 0.
    QCOMPARE(askBlocking(&other, "#m", R"("c":{"project.pp.main":null})").value("c"),
             QJsonValue(json(R"({"project.pp.main":0})")));
    controller.kill();
    controller.waitForFinished(10000);
}

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file rather than in a header.
QTEST_MAIN(TestSimProtocol)
#include "tst_sim_protocol.moc"
