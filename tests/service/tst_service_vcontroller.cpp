// The service client end to end against the virtual controller program.

#include "ServiceFixture.h"

#include <vexa/core/CommandManager.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

using vx::Node;

namespace {

// Motion steps need far longer than connecting, so they get their own bound.
constexpr int MotionTimeoutMs = 30000;

// Listening on port 0 lets the system pick a free local port, which is released when the probe is
// destroyed on return.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Both output and error text go into one list in emission order; a command name that is not
// registered yields an empty list.
QStringList runTerminal(const QString& name, const QString& text) {
    QStringList printed;
    vexa::BaseCommand* command = vexa::command()->get(name);
    if (!command)
        return printed;
    // The connections are tied to this local object, so they are dropped on return and the lambdas
    // never touch the list after it is gone.
    QObject context;
    QObject::connect(command, &vexa::BaseCommand::output, &context,
                     [&](const QString& t) { printed.append(t); });
    QObject::connect(command, &vexa::BaseCommand::error, &context,
                     [&](const QString& t) { printed.append(t); });
    // Only text emitted while exec runs is captured, because the list is returned as soon as exec
    // returns.
    command->exec(vexa::m().rootMobj(), text);
    return printed;
}

} // namespace

class TestServiceVController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void handshakeKeys();
    void getSetCommand();
    void watchFollowsMotion();

private:
    QTemporaryDir m_project;
    QProcess m_controller;
    quint16 m_port = 0;
    ServicePtr m_service;
};

void TestServiceVController::initTestCase() {
    QFile module(m_project.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    // The count value 5 is read back in getSetCommand, and main moves between the side and home
    // joint targets, which gives watchFollowsMotion a motion to follow.
    module.write("MODULE cell\n"
                 "GLOBAL VAR int count = 5 //loop count\n"
                 "GLOBAL VAR jointtarget home = j:{0,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
                 "GLOBAL VAR jointtarget side = j:{60,25,20,5,35,-5}{EJ 0,0,0,0,0,0}\n"
                 "GLOBAL PROC main()\n"
                 "    MoveAbsJ side, v100, fine, tool0\n"
                 "    MoveAbsJ home, v100, fine, tool0\n"
                 "ENDPROC\nENDMODULE");
    module.close();

    m_port = freePort();
    // Forwarding stderr keeps the controller's stdout free, so its ready line can be read below.
    m_controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QString::number(m_port),
                                                          QStringLiteral("--project"), m_project.path()});
    QVERIFY(m_controller.waitForStarted(ConnectTimeoutMs));
    // Stopping also on process exit makes a controller that dies early fail at the next check
    // instead of waiting out the whole timeout.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller.canReadLine() || m_controller.state() != QProcess::Running,
                             ConnectTimeoutMs);
    QVERIFY(m_controller.readLine().contains("listening"));

    m_service = makeService();
    const QStringList printed =
        runTerminal(QStringLiteral("xservice.connect"), QStringLiteral("127.0.0.1:%1").arg(m_port));
    // The connect command must print exactly its echo line and no error.
    QCOMPARE(printed, QStringList{QStringLiteral("connect to 127.0.0.1:%1").arg(m_port)});
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
}

void TestServiceVController::cleanupTestCase() {
    // The service client is dropped before the controller is killed, so it is torn down while the
    // link still exists.
    m_service.reset();
    m_controller.kill();
    m_controller.waitForFinished(ConnectTimeoutMs);
}

void TestServiceVController::handshakeKeys() {
    // After the handshake the service mirrors the controller's advertised version, data keys and
    // command keys under proto.
    Node* root = m_service->mobj();
    QVERIFY(root->r(QStringLiteral("proto.vexa.version"))
                ->getString()
                .startsWith(QLatin1String("vexa-vcontroller")));
    // Each listed data key must be present and non-empty in the handshake tree.
    for (const char* key :
         {"sys.posture", "sys.toolset", "sys.state", "sys.mode", "sys.power", "data.var", "device.io"})
        QVERIFY2(!root->r(QStringLiteral("proto.data.") + QLatin1String(key))->isEmptyMobj(), key);
    for (const char* key : {"project.reload", "project.pp.main", "project.pp.routine", "project.start",
                            "project.stop", "project.next", "project.prev", "sys.calc.rot2quaternion"})
        QVERIFY2(!root->r(QStringLiteral("proto.command.") + QLatin1String(key))->isEmptyMobj(), key);
}

void TestServiceVController::getSetCommand() {
    // The posture node has 6 near values, 3 trans, 3 rot and 4 conf.
    Node* posture = m_service->get(this, QStringLiteral("sys.posture"));
    QCOMPARE(posture->c(QStringLiteral("near"))->cmobjCount(), 6);
    QCOMPARE(posture->c(QStringLiteral("trans"))->cmobjCount(), 3);
    QCOMPARE(posture->c(QStringLiteral("rot"))->cmobjCount(), 3);
    QCOMPARE(posture->c(QStringLiteral("conf"))->cmobjCount(), 4);

    // The terminal prints the same posture as a single JSON line that starts with the conf array.
    const QStringList printed = runTerminal(QStringLiteral("xservice"), QStringLiteral("get sys.posture"));
    QCOMPARE(printed.size(), 1);
    QVERIFY2(printed.first().startsWith(QLatin1String("{\"conf\":[")) &&
                 printed.first().contains("\"near\":["),
             qPrintable(printed.first()));

    QCOMPARE(m_service->get(this, QStringLiteral("data.var"), QStringLiteral("count"))
                 ->c(QStringLiteral("value"))
                 ->getString(),
             QStringLiteral("5"));
    // Setting do1 to 1 answers 1, and a later get reads that value back.
    QCOMPARE(m_service->set(this, QStringLiteral("device.io"), QStringLiteral("do1"), QVariant(1))->getInt(),
             1);
    QCOMPARE(m_service->get(this, QStringLiteral("device.io"), QStringLiteral("do1"))->getInt(), 1);
    // An unknown signal name answers -2 instead of a value.
    QCOMPARE(m_service->get(this, QStringLiteral("device.io"), QStringLiteral("nope"))->getInt(), -2);

    // Reloading from the same project path answers 0 when it succeeds.
    Node* reload = m_service->execCommand(this, QStringLiteral("project.reload"),
                                          QVariantMap{{QStringLiteral("path"), m_project.path()}});
    QCOMPARE(reload->getInt(), 0);
    // A zero rotation is the identity rotation, so element #0 of the result is expected to be 1.0.
    Node* quaternion =
        m_service->command(this, QStringLiteral("sys.calc.rot2quaternion"), QVariantList{0, 0, 0});
    QCOMPARE(quaternion->r(QStringLiteral("sys.calc.rot2quaternion.#0"))->getDouble(), 1.0);
}

void TestServiceVController::watchFollowsMotion() {
    // Watched nodes are updated by the controller's pushes, with no further get needed.
    Node* posture = m_service->watch(this, QStringLiteral("sys.posture"), true);
    Node* state = m_service->watch(this, QStringLiteral("sys.state"), true);
    // The program pointer is set to main before start, so start runs the main routine from its
    // first line.
    QCOMPARE(m_service->execCommand(this, QStringLiteral("project.pp.main"), QVariant())->getInt(), 0);
    // One get fills the watched posture, so the starting value is real before motion begins.
    m_service->get(this, QStringLiteral("sys.posture"));
    const double start = posture->r(QStringLiteral("near.#0"))->getDouble();

    QCOMPARE(m_service->execCommand(this, QStringLiteral("project.start"), QVariant())->getInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(state->getString(), QStringLiteral("busy"), MotionTimeoutMs);
    // Pushes move the posture while the robot moves, without any get.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(posture->r(QStringLiteral("near.#0"))->getDouble() - start) > 0.01,
                             MotionTimeoutMs);

    QCOMPARE(m_service->execCommand(this, QStringLiteral("project.stop"), QVariant())->getInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(state->getString(), QStringLiteral("idle"), MotionTimeoutMs);
    // The pause lets pushes already in flight arrive, so the value read next is the stopped
    // posture.
    QTest::qWait(200);
    const double stopped = posture->r(QStringLiteral("near.#0"))->getDouble();
    QTest::qWait(300);
    // Once the robot is idle the posture must not change over 300 ms.
    QCOMPARE(posture->r(QStringLiteral("near.#0"))->getDouble(), stopped);
    // Only the posture watch is turned off; the state watch stays on.
    m_service->watch(this, QStringLiteral("sys.posture"), false);
}

QTEST_MAIN(TestServiceVController)
#include "tst_service_vcontroller.moc"
