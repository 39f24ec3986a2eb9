// From a terminal session: connect to the virtual controller, print the robot's posture, and read what
// failures say.

#include "../terminal/TerminalFixture.h"
#include "ServiceFixture.h"

#include <vexa/core/Credential.h>
#include <vexa/terminal/TerminalSession.h>

#include <QApplication>
#include <QProcess>
#include <QTcpServer>

namespace {

// Listening on port 0 lets the system pick a free local port; the probe closes when it goes out of
// scope, so nothing listens on the returned port until something else binds it.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestServiceTerminal : public QObject {
    Q_OBJECT
private slots:
    void connectAndGetPosture();
};

void TestServiceTerminal::connectAndGetPosture() {
    // Registering the root profile with user "eng" and the digest of "eng"/"pw" is what lets the
    // later "su -user=eng -passwd=pw" lines log in as root.
    vexa::m().regist(this, QStringLiteral("vexa.profile"));
    vexa::m()
        .regist(this, QStringLiteral("vexa.profile.root"))
        ->append(this, QStringLiteral("eng"))
        ->set(this, vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")));
    ServicePtr service = makeService();
    SessionProbe terminal;
    // Each call returns what the terminal printed for that one line, so results can be compared
    // directly.
    auto runLine = [&terminal](const QString& line) { return terminal.run(line); };

    // Nobody listens there: the refusal is said in the terminal.
    const quint16 closed = freePort();
    QCOMPARE(runLine(QStringLiteral("su -user=eng -passwd=pw")), QStringLiteral("login to root user"));
    const QString refused = runLine(QStringLiteral("xservice.connect 127.0.0.1:%1").arg(closed));
    QVERIFY2(refused.startsWith(
                 QStringLiteral("connect to 127.0.0.1:%1\nconnect to 127.0.0.1:%1 failed: ").arg(closed)),
             qPrintable(refused));
    QCOMPARE(runLine(QStringLiteral("xservice get sys.state")),
             QStringLiteral("not connected to the controller"));
    // A bare su is followed by the Permission denied check below, so an xservice get without a
    // root login is expected to be refused.
    runLine(QStringLiteral("su"));

    const quint16 port = freePort();
    QProcess controller;
    controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QString::number(port)});
    QVERIFY(controller.waitForStarted(ConnectTimeoutMs));
    // The controller's first output line is the signal that it is ready to accept connections.
    QTRY_VERIFY_WITH_TIMEOUT(controller.canReadLine(), ConnectTimeoutMs);

    // The controller runs, but the session is not logged in as root yet, so access is denied
    // before any connect.
    QVERIFY(runLine(QStringLiteral("xservice get sys.posture")).contains(QLatin1String("Permission denied")));
    runLine(QStringLiteral("su -user=eng -passwd=pw"));
    QVERIFY(runLine(QStringLiteral("xservice.connect 127.0.0.1:%1").arg(port))
                .contains(QStringLiteral("connect to 127.0.0.1:%1").arg(port)));
    // Connecting finishes asynchronously after the command returns, so the test polls until the
    // service reports a connection.
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    const QString posture = runLine(QStringLiteral("xservice get sys.posture"));
    QVERIFY2(posture.contains(QLatin1String("{\"conf\":[")) &&
                 posture.contains(QLatin1String("\"near\":[")) &&
                 posture.contains(QLatin1String("\"trans\":[")),
             qPrintable(posture));
    // The controller's refusals come with their meaning.
    QCOMPARE(runLine(QStringLiteral("xservice set device.io.do99 -data = 1")),
             QStringLiteral("-2 (the controller's program does not hold that name)"));

    controller.kill();
    controller.waitForFinished(ConnectTimeoutMs);
    // After the controller process is killed, the service must notice the lost link on its own,
    // and a get then reports not connected.
    QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), ConnectTimeoutMs);
    QCOMPARE(runLine(QStringLiteral("xservice get sys.state")),
             QStringLiteral("not connected to the controller"));
}

QTEST_MAIN(TestServiceTerminal)
#include "tst_service_terminal.moc"
