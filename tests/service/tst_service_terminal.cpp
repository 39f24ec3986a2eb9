// From the developer terminal: connect to the virtual controller and print the robot's posture.

#include "ServiceFixture.h"

#include <vexa/core/Credential.h>
#include <vexa/terminal/Terminal.h>

#include <QApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTextBrowser>

namespace {

QString runLine(const QString& line) {
    auto* browser = Terminal::instance()->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    browser->clear();
    Terminal::instance()->execLine(line);
    return browser->toPlainText();
}

} // namespace

class TestServiceTerminal : public QObject {
    Q_OBJECT
private slots:
    void connectAndGetPosture();
};

void TestServiceTerminal::connectAndGetPosture() {
    vexa::m().regist(this, QStringLiteral("vexa.profile"));
    vexa::m()
        .regist(this, QStringLiteral("vexa.profile.root"))
        ->append(this, QStringLiteral("eng"))
        ->set(this, vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")));
    QVERIFY(Terminal::instance());
    ServicePtr service = makeService();

    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QProcess controller;
    controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QString::number(port)});
    QVERIFY(controller.waitForStarted(ConnectTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(controller.canReadLine(), ConnectTimeoutMs);

    QVERIFY(runLine(QStringLiteral("xservice get sys.posture")).contains(QLatin1String("Permission denied")));
    runLine(QStringLiteral("su -user=eng -passwd=pw"));
    QVERIFY(runLine(QStringLiteral("xservice.connect 127.0.0.1:%1").arg(port))
                .contains(QStringLiteral("connect to 127.0.0.1:%1").arg(port)));
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), ConnectTimeoutMs);
    const QString posture = runLine(QStringLiteral("xservice get sys.posture"));
    QVERIFY2(posture.contains(QLatin1String("{\"conf\":[")) &&
                 posture.contains(QLatin1String("\"near\":[")) &&
                 posture.contains(QLatin1String("\"trans\":[")),
             qPrintable(posture));

    controller.kill();
    controller.waitForFinished(ConnectTimeoutMs);
}

QTEST_MAIN(TestServiceTerminal)
#include "tst_service_terminal.moc"
