// The terminal commands "xservice", "xservice.connect" and "xservice.disconnect".

#include "FakePeer.h"
#include "ServiceFixture.h"

#include <vexa/core/CommandManager.h>

#include <QJsonDocument>
#include <QTcpServer>

using vx::Node;

namespace {

// A parse failure gives an empty object, which then shows up as a mismatch in the comparisons.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

/// What one run of a command printed, reported as error and inserted.
struct Run {
    // Texts from the command's output signal.
    QStringList output;
    // Texts from the command's error signal.
    QStringList errors;
    // Texts from the input signal, which is what completion inserts after the typed text.
    QStringList input;
};

// Runs one command on node, or on the root node when none is given, and collects what it emits.
// complete takes precedence over hint, and with neither the command is executed. An unknown
// command name yields an empty Run.
Run runCommand(const QString& name, const QString& text, bool complete = false, bool hint = false,
               Node* node = nullptr) {
    Run run;
    vexa::BaseCommand* command = vexa::command()->get(name);
    if (!command)
        return run;
    // Receiver for the three connections. Destroying it on return disconnects them, so later
    // signals cannot reach the local run once it is gone.
    QObject context;
    QObject::connect(command, &vexa::BaseCommand::output, &context,
                     [&run](const QString& t) { run.output.append(t); });
    QObject::connect(command, &vexa::BaseCommand::error, &context,
                     [&run](const QString& t) { run.errors.append(t); });
    QObject::connect(command, &vexa::BaseCommand::input, &context,
                     [&run](const QString& t) { run.input.append(t); });
    Node* current = node ? node : vexa::m().rootMobj();
    if (complete)
        command->autoComplete(current, text);
    else if (hint)
        command->autoHint(current, text);
    else
        command->exec(current, text);
    return run;
}

} // namespace

// Each test gets a new peer and a service already connected to it by init, with the handshake
// removed from the peer's record.
class TestServiceCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void describesItself();
    void refusals_data();
    void refusals();
    void requests_data();
    void requests();
    void printsAnswer();
    void failureCodes_data();
    void failureCodes();
    void notConnected();
    void connectReportsRefusal();
    void refPutsAnswerInCurrentNode();
    void completion_data();
    void completion();
    void hint();
    void connectArguments_data();
    void connectArguments();
    void disconnect();

private:
    std::unique_ptr<FakePeer> m_peer;
    ServicePtr m_service;
};

void TestServiceCommands::init() {
    m_peer = std::make_unique<FakePeer>();
    // This handshake announces three data keys and two commands, which the refusal, completion and
    // hint tests rely on. sys.posture gets a fixed answer and other requests are echoed.
    m_peer->setResponder([](const QJsonObject& request) {
        PeerReply reply;
        if (request.contains(QStringLiteral("vexa")))
            reply.chunks.append(FakePeer::handshake(
                {QStringLiteral("sys.posture"), QStringLiteral("data.var"), QStringLiteral("device.io")},
                {QStringLiteral("project.reload"), QStringLiteral("project.start")}));
        else if (request.value(QStringLiteral("id")) == QLatin1String("sys.posture"))
            reply.chunks.append(
                FakePeer::frame(json(R"({"id":"sys.posture","g":{"sys.posture":{"near":[0,1]}}})")));
        else
            reply.chunks.append(FakePeer::echo(request));
        return reply;
    });
    m_service = makeService();
    triggerConnect(m_service.get(), m_peer->port());
    // Waits for the connection to finish. Clearing afterwards leaves only the test's own requests
    // in received().
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
    m_peer->clearReceived();
}

void TestServiceCommands::cleanup() {
    // The service is destroyed first, while the peer still accepts, and then the peer thread is
    // stopped.
    m_service.reset();
    m_peer.reset();
}

void TestServiceCommands::describesItself() {
    // All three commands are registered as root commands.
    for (const char* name : {"xservice", "xservice.connect", "xservice.disconnect"}) {
        vexa::BaseCommand* command = vexa::command()->get(QLatin1String(name));
        QVERIFY2(command, name);
        QVERIFY(command->isRoot());
    }
    QCOMPARE(vexa::command()->get(QStringLiteral("xservice"))->usage(),
             QStringLiteral("xservice <cmd> <key> [-async] [-ref | -data = <json>]"));
    QCOMPARE(vexa::command()->get(QStringLiteral("xservice"))->description(),
             QStringLiteral("Run a command (get, set, command, watch) from the remote host"));
    QCOMPARE(vexa::command()->get(QStringLiteral("xservice.connect"))->usage(),
             QStringLiteral("xservice.connect [<ip>:<port>]"));
    QCOMPARE(vexa::command()->get(QStringLiteral("xservice.disconnect"))->description(),
             QStringLiteral("Try to disconnect from xservice server"));
}

void TestServiceCommands::refusals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // Each refusal is reported once, before anything is sent. sys.posture is announced as data,
    // not as a command, so "command sys.posture" is refused. For broken JSON only the prefix is
    // fixed, because the parser's message follows it.
    QTest::newRow("wrong request word") << "gett x"
                                        << "unknown cmd 'gett', candidates are: get,set,command,watch";
    QTest::newRow("async outside command") << "get x -async"
                                           << "asynchronous only valid for command";
    QTest::newRow("ref and data") << "set device.io.do1 -ref -data = 1"
                                  << "conflict parameters -ref and -data";
    QTest::newRow("unannounced key") << "get sys.nothing"
                                     << "invalid key: sys.nothing";
    QTest::newRow("command key from the data list") << "command sys.posture"
                                                    << "invalid key: sys.posture";
    QTest::newRow("broken json") << "set data.var -data = {\"a\":}"
                                 << "invalid json: ";
}

void TestServiceCommands::refusals() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const Run run = runCommand(QStringLiteral("xservice"), text);
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors.first().startsWith(error), qPrintable(run.errors.first()));
    QVERIFY(run.output.isEmpty());
    // Gives the peer thread time to record anything that was sent, so a zero count shows that
    // nothing reached the peer.
    QTest::qWait(50);
    QCOMPARE(m_peer->received().size(), 0);
}

void TestServiceCommands::requests_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("expected");

    // The key splits at the announced section: "data.var.speed" becomes section "data.var" with
    // sub-key "speed". get sends null as the value, set sends the parsed data, and a plain word
    // such as abc goes as a string. Synchronous requests use the key as id, while watch and -async
    // requests get generated ids, here "#w0" and "#c0".
    QTest::newRow("key and sub-key") << "get data.var.speed"
                                     << json(R"({"id":"data.var.speed","g":{"data.var":{"speed":null}}})");
    QTest::newRow("integer") << "set device.io.do1 -data = 1"
                             << json(R"({"id":"device.io.do1","s":{"device.io":{"do1":1}}})");
    QTest::newRow("boolean") << "set device.io.do2 -data = true"
                             << json(R"({"id":"device.io.do2","s":{"device.io":{"do2":true}}})");
    QTest::newRow("floating") << "set data.var.speed -data = 1.5"
                              << json(R"({"id":"data.var.speed","s":{"data.var":{"speed":1.5}}})");
    QTest::newRow("text") << "set data.var.name -data = abc"
                          << json(R"({"id":"data.var.name","s":{"data.var":{"name":"abc"}}})");
    QTest::newRow("object") << "set data.var -data = {\"speed\":{\"value\":\"5\"}}"
                            << json(R"({"id":"data.var","s":{"data.var":{"speed":{"value":"5"}}}})");
    QTest::newRow("array") << "command project.reload -data = [1,2]"
                           << json(R"({"id":"project.reload","c":{"project.reload":[1,2]}})");
    QTest::newRow("watch on") << "watch sys.posture" << json(R"({"id":"#w0","w":{"sys.posture":true}})");
    QTest::newRow("watch off") << "watch sys.posture -data = false"
                               << json(R"({"id":"#w0","w":{"sys.posture":false}})");
    QTest::newRow("asynchronous command")
        << "command project.start -async" << json(R"({"id":"#c0","c":{"project.start":null}})");
}

void TestServiceCommands::requests() {
    QFETCH(QString, text);
    QFETCH(QJsonObject, expected);
    const Run run = runCommand(QStringLiteral("xservice"), text);
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join(QLatin1Char('\n'))));
    // Exactly one message is expected, equal to the row's object.
    QCOMPARE(m_peer->received(), QList<QJsonObject>{expected});
    // An asynchronous command returns without printing an answer.
    if (text.contains(QLatin1String("-async")))
        QVERIFY(run.output.isEmpty());
}

void TestServiceCommands::printsAnswer() {
    // The printed answer is the compact JSON found under the requested key of the init responder's
    // fixed reply.
    QCOMPARE(runCommand(QStringLiteral("xservice"), QStringLiteral("get sys.posture")).output,
             QStringList{"{\"near\":[0,1]}"});
    // A time-out prints its code with its meaning.
    m_peer->setResponder([](const QJsonObject&) { return PeerReply(); });
    // Shortens the service's timeout to 200 so that the unanswered request ends quickly. It is
    // reported as code -65537 on errors, with nothing on output.
    m_service->mobj()->set(nullptr, QStringLiteral("timeout"), 200);
    const Run run = runCommand(QStringLiteral("xservice"), QStringLiteral("get device.io.do1"));
    QCOMPARE(run.output, QStringList());
    QCOMPARE(run.errors, QStringList{"-65537 (the controller did not answer in time)"});
}

void TestServiceCommands::failureCodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("reply"); // the peer's answer, "%1" standing for the request's id
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QStringList>("errors");

    // The controller puts a refusal where the key proper sits.
    QTest::newRow("set refused at the key")
        << "set device.io.do9 -data = 1" << QByteArray(R"({"id":"%1","s":{"device.io":-2}})") << QStringList()
        << QStringList{"-2 (the controller's program does not hold that name)"};
    // Codes -1 to -7 come back where the requested section or key sits, and each is printed on
    // errors together with its meaning.
    QTest::newRow("unknown key") << "get sys.posture" << QByteArray(R"({"id":"%1","g":{"sys.posture":-1}})")
                                 << QStringList()
                                 << QStringList{"-1 (the controller does not know this request)"};
    QTest::newRow("invalid parameter")
        << "command project.reload -data = 5" << QByteArray(R"({"id":"%1","c":{"project.reload":-3}})")
        << QStringList() << QStringList{"-3 (the controller did not accept the request's parameters)"};
    QTest::newRow("busy") << "command project.start" << QByteArray(R"({"id":"%1","c":{"project.start":-4}})")
                          << QStringList()
                          << QStringList{
                                 "-4 (the controller is busy: a program, a jog or a reload is under way)"};
    QTest::newRow("unreachable") << "command project.start"
                                 << QByteArray(R"({"id":"%1","c":{"project.start":-5}})") << QStringList()
                                 << QStringList{
                                        "-5 (the target is out of the robot's reach or past a joint limit)"};
    QTest::newRow("no program pointer")
        << "command project.start" << QByteArray(R"({"id":"%1","c":{"project.start":-6}})") << QStringList()
        << QStringList{"-6 (no program pointer is set)"};
    QTest::newRow("power off") << "command project.start"
                               << QByteArray(R"({"id":"%1","c":{"project.start":-7}})") << QStringList()
                               << QStringList{"-7 (the power is off)"};
    // A reply carrying -65536 is also printed on errors with its meaning.
    QTest::newRow("duplicate from the client's own table")
        << "get sys.posture" << QByteArray(R"({"id":"%1","g":{"sys.posture":-65536}})") << QStringList()
        << QStringList{"-65536 (the controller is still busy with the same request)"};
    // Answers that succeed print as before, also negative numbers that are no code and texts.
    QTest::newRow("success") << "command project.start"
                             << QByteArray(R"({"id":"%1","c":{"project.start":0}})") << QStringList{"0"}
                             << QStringList();
    // These answers are printed as ordinary output rather than as failures: -99, the text "-2" and
    // -2.5.
    QTest::newRow("other negative number")
        << "get data.var.speed" << QByteArray(R"({"id":"%1","g":{"data.var":{"speed":-99}}})")
        << QStringList{"-99"} << QStringList();
    QTest::newRow("negative text") << "get data.var.name"
                                   << QByteArray(R"({"id":"%1","g":{"data.var":{"name":"-2"}}})")
                                   << QStringList{"-2"} << QStringList();
    QTest::newRow("fraction") << "get data.var.speed"
                              << QByteArray(R"({"id":"%1","g":{"data.var":{"speed":-2.5}}})")
                              << QStringList{"-2.5"} << QStringList();
}

void TestServiceCommands::failureCodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, output);
    QFETCH(QStringList, errors);
    // Builds the reply per request. %1 takes the request's id so that the answer carries the same
    // id, and the carriage return is added here because the row holds a bare body.
    m_peer->setResponder([reply](const QJsonObject& request) {
        PeerReply answer;
        QByteArray body = reply;
        body.replace("%1", request.value(QStringLiteral("id")).toString().toUtf8());
        answer.chunks.append(body + '\r');
        return answer;
    });
    const Run run = runCommand(QStringLiteral("xservice"), text);
    QCOMPARE(run.output, output);
    QCOMPARE(run.errors, errors);
}

void TestServiceCommands::notConnected() {
    // Disconnects through the module's trigger node, then drops what the peer recorded before.
    m_service->mobj()->r(QStringLiteral("trigger.disconnect"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->isConnected(), ConnectTimeoutMs);
    m_peer->clearReceived();
    // Every request kind, the asynchronous one included, fails at once with the same error and
    // sends nothing.
    for (const char* text : {"get sys.posture", "set device.io.do1 -data = 1", "command project.start",
                             "command project.start -async", "watch sys.posture"}) {
        const Run run = runCommand(QStringLiteral("xservice"), QLatin1String(text));
        QCOMPARE(run.errors, QStringList{"not connected to the controller"});
        QCOMPARE(run.output, QStringList());
    }
    QTest::qWait(50);
    QCOMPARE(m_peer->received().size(), 0);
}

void TestServiceCommands::connectReportsRefusal() {
    m_service->mobj()->r(QStringLiteral("trigger.disconnect"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->isConnected(), ConnectTimeoutMs);
    // The probe binds a free port and releases it when it goes out of scope, so normally nothing
    // listens there when the command connects.
    quint16 closed = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    const Run run =
        runCommand(QStringLiteral("xservice.connect"), QStringLiteral("127.0.0.1:%1").arg(closed));
    // The command first prints its target, then reports the failure on errors with the reason
    // after the colon.
    QCOMPARE(run.output, QStringList{QStringLiteral("connect to 127.0.0.1:%1").arg(closed)});
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors.first().startsWith(QStringLiteral("connect to 127.0.0.1:%1 failed: ").arg(closed)),
             qPrintable(run.errors.first()));
    QVERIFY(!m_service->isConnected());

    // A server that is there: the command says nothing more.
    const Run up =
        runCommand(QStringLiteral("xservice.connect"), QStringLiteral("127.0.0.1:%1").arg(m_peer->port()));
    // A reachable server gives no error. The connection completes asynchronously, hence the wait
    // that follows.
    QCOMPARE(up.errors, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
}

void TestServiceCommands::refPutsAnswerInCurrentNode() {
    // A separate node serves as the current one. Its child "old", set beforehand, shows what -ref
    // does to content that is already there.
    Node current(QStringLiteral("current"));
    current.set(nullptr, QStringLiteral("old"), 1, true);
    const Run run = runCommand(QStringLiteral("xservice"), QStringLiteral("get sys.posture -ref"), false,
                               false, &current);
    // -ref writes the answer into the current node instead of printing it. The array near becomes
    // children, with index 1 holding 1, and the earlier child "old" ends up empty.
    QVERIFY(run.output.isEmpty());
    QCOMPARE(current.r(QStringLiteral("near.#1"))->getInt(), 1);
    QVERIFY(current.c(QStringLiteral("old"))->isEmptyMobj());
}

void TestServiceCommands::completion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("inserted");

    // inserted holds only the text added after what was typed: "wa" completes to "watch " with a
    // trailing space, and an empty line offers the first request word. A unique key prefix
    // completes to the end of the key part, so "sy" gets "s" and no dot. After a trailing dot, or
    // after a word that matches no option, nothing is inserted.
    QTest::newRow("request word") << "wa" << QStringList{"tch "};
    QTest::newRow("first request word") << "" << QStringList{"get "};
    QTest::newRow("key at the root") << "get sy" << QStringList{"s"};
    QTest::newRow("key below a dot") << "get sys.po" << QStringList{"sture"};
    QTest::newRow("command key") << "command project.re" << QStringList{"load"};
    QTest::newRow("ends with a dot") << "get sys." << QStringList{};
    QTest::newRow("option") << "command project.start -a" << QStringList{"sync "};
    QTest::newRow("data option") << "set data.var -d" << QStringList{"ata = "};
    QTest::newRow("long last word") << "set data.var -datadata" << QStringList{};
}

void TestServiceCommands::completion() {
    QFETCH(QString, text);
    QFETCH(QStringList, inserted);
    QCOMPARE(runCommand(QStringLiteral("xservice"), text, true).input, inserted);
}

void TestServiceCommands::hint() {
    // A hint lists the candidates for the next key part, tab-separated and ended by a newline, in
    // the order they appear in the handshake. A prefix that matches nothing prints nothing.
    QCOMPARE(runCommand(QStringLiteral("xservice"), QStringLiteral("get "), false, true).output,
             QStringList{"sys\tdata\tdevice\n"});
    QCOMPARE(runCommand(QStringLiteral("xservice"), QStringLiteral("command project."), false, true).output,
             QStringList{"reload\tstart\n"});
    QCOMPARE(runCommand(QStringLiteral("xservice"), QStringLiteral("get zz"), false, true).output,
             QStringList{});
}

void TestServiceCommands::connectArguments_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");

    // Accepted rows store the ip and port and print "connect to ip:port". A text without a colon,
    // such as "10", is taken as both the address and the port. An empty address, port 0, a
    // non-numeric port or an out-of-range port such as 70000 is refused with one message.
    QTest::newRow("address and port") << "10.0.0.2:7000"
                                      << ""
                                      << "10.0.0.2" << 7000;
    QTest::newRow("no colon") << "10"
                              << ""
                              << "10" << 10;
    QTest::newRow("empty address") << ":6666"
                                   << "invalid ip or port specified"
                                   << "" << 0;
    QTest::newRow("port zero") << "host:0"
                               << "invalid ip or port specified"
                               << "" << 0;
    QTest::newRow("port not a number") << "host:abc"
                                       << "invalid ip or port specified"
                                       << "" << 0;
    QTest::newRow("port out of range") << "host:70000"
                                       << "invalid ip or port specified"
                                       << "" << 0;
}

void TestServiceCommands::connectArguments() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, ip);
    QFETCH(int, port);

    // Values before the command, used to show that a refused argument leaves them untouched.
    Node* host = m_service->mobj()->c(QStringLiteral("host"));
    const QString oldIp = host->c(QStringLiteral("ip"))->getString();
    const int oldPort = host->c(QStringLiteral("port"))->getInt();
    // Connected already: the trigger does not reconnect, so only the stored address changes.
    const Run run = runCommand(QStringLiteral("xservice.connect"), text);
    if (!error.isEmpty()) {
        QCOMPARE(run.errors, QStringList{error});
        QCOMPARE(host->c(QStringLiteral("ip"))->getString(), oldIp);
        QCOMPARE(host->c(QStringLiteral("port"))->getInt(), oldPort);
        return;
    }
    QCOMPARE(run.output, QStringList{QStringLiteral("connect to %1:%2").arg(ip).arg(port)});
    QCOMPARE(host->c(QStringLiteral("ip"))->getString(), ip);
    QCOMPARE(host->c(QStringLiteral("port"))->getInt(), port);
    // The existing connection survives the change of the stored address.
    QVERIFY(m_service->isConnected());
}

void TestServiceCommands::disconnect() {
    // Disconnecting prints the address it leaves, and a second attempt once disconnected reports
    // "not connected".
    const Run run = runCommand(QStringLiteral("xservice.disconnect"), QString());
    QCOMPARE(run.output, QStringList{QStringLiteral("disconnect from 127.0.0.1:%1").arg(m_peer->port())});
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->isConnected(), ConnectTimeoutMs);
    QCOMPARE(runCommand(QStringLiteral("xservice.disconnect"), QString()).errors,
             QStringList{"not connected"});

    // Without arguments the stored address is used again.
    const Run again = runCommand(QStringLiteral("xservice.connect"), QString());
    // The connect prints the stored peer address again, and the connection comes back.
    QCOMPARE(again.output, QStringList{QStringLiteral("connect to 127.0.0.1:%1").arg(m_peer->port())});
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
}

QTEST_MAIN(TestServiceCommands)
#include "tst_service_commands.moc"
