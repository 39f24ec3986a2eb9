// Blocks that show the controller's state never show it stale: they read it at each connection, show it as
// unknown while the controller is away, and after a restart show the new controller's state, not the old.

#include "JogFixture.h"
#include "XCustomFixture.h"

#include <xcustom/ControllerAnswers.h>
#include <xcustom/IoModule.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/TestRunModule.h>
#include <xcustom/VarModule.h>

#include <vexax/MobjHandler.h>

#include <QFile>

namespace {

constexpr int ReconnectMs = 10000;

bool writeCell(const QTemporaryDir& dir, int parts) {
    QFile module(dir.filePath(QStringLiteral("cell.mod")));
    return module.open(QIODevice::WriteOnly) &&
           module.write(
               QStringLiteral("MODULE cell\nGLOBAL VAR int parts = %1\nENDMODULE\n").arg(parts).toUtf8()) > 0;
}

QString detail(const BaseModule& block) {
    return block.graphics().at(QStringLiteral("detail")).getString();
}

} // namespace

class TestXCustomControllerState : public QObject {
    Q_OBJECT
private slots:
    void blocksFollowTheController();
};

void TestXCustomControllerState::blocksFollowTheController() {
    // The dashboard brings the kinds' templates: the blocks get their buttons.
    QVERIFY(fixture::widget());
    QObject owner;
    fixture::JogController controller;
    QVERIFY(writeCell(controller.dir, 7));
    QVERIFY(controller.start(&owner));
    // The client tries again every half second, as the program does every two.
    controller.service->mobj()->set(nullptr, QStringLiteral("reconnect"), 500, true);

    // A page of the dashboard, whose blocks reach the controller through the dashboard's client.
    fixture::DashboardPage page;
    // The document last stored the signal on; the controller's signal is off, and that is what shows.
    vx::Node ioEntry(QStringLiteral("io"));
    ioEntry.set(nullptr, QStringLiteral("key"), QStringLiteral("io"), true);
    ioEntry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("do3"), true);
    ioEntry.set(nullptr, QStringLiteral("param.value"), 1, true);
    IoModule io(&ioEntry);
    page.addItem(&io);
    vx::Node varEntry(QStringLiteral("var"));
    varEntry.set(nullptr, QStringLiteral("key"), QStringLiteral("var"), true);
    varEntry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("parts"), true);
    VarModule var(&varEntry);
    page.addItem(&var);
    const QString off = xcustom::qtr("Current Status : %1").arg(xcustom::qtr("OFF"));
    const QString on = xcustom::qtr("Current Status : %1").arg(xcustom::qtr("ON"));
    QTRY_COMPARE(detail(io), off);
    QTRY_VERIFY2(detail(var).contains(QStringLiteral("7")), qPrintable(detail(var)));
    QCOMPARE(io.opacity(), 1.0);

    // Switched on from the block.
    io.buttonNode(0)->set(nullptr, QStringLiteral("clicked"), true, true);
    QTRY_COMPARE(detail(io), on);

    // The controller goes away: nothing it said before is shown as if it were still so.
    controller.process.kill();
    controller.process.waitForFinished();
    QTRY_VERIFY2(detail(io).contains(xcustom::unknownValue()), qPrintable(detail(io)));
    QTRY_VERIFY2(detail(var).contains(xcustom::unknownValue()), qPrintable(detail(var)));
    QCOMPARE(io.opacity(), xcustom::UnknownOpacity);
    // A test run asked for meanwhile says that the controller did not answer, not what its mode was.
    vx::Node runEntry(QStringLiteral("testrun"));
    runEntry.set(nullptr, QStringLiteral("key"), QStringLiteral("testrun"), true);
    TestRunModule run(&runEntry);
    page.addItem(&run);
    fixture::widget()->showNotice(QString());
    run.buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QTRY_VERIFY(!run.isBusy());
    const QString unanswered = xcustom::qtr("The test run did not start: %1.");
    QVERIFY2(fixture::widget()->notice().startsWith(unanswered.left(unanswered.indexOf(QLatin1String("%1")))),
             qPrintable(fixture::widget()->notice()));
    QVERIFY2(fixture::widget()->notice().contains(xcustom::codeWords(XService::TimeoutCode, nullptr)),
             qPrintable(fixture::widget()->notice()));
    QCOMPARE(var.opacity(), xcustom::UnknownOpacity);

    // A restarted controller: its signal is off and its variable holds what its program now says.
    QVERIFY(writeCell(controller.dir, 9));
    QVERIFY(controller.startProcess());
    QTRY_VERIFY_WITH_TIMEOUT(controller.service->isConnected(), ReconnectMs);
    QTRY_COMPARE(detail(io), off);
    QTRY_VERIFY2(detail(var).contains(QStringLiteral("9")), qPrintable(detail(var)));
    QCOMPARE(io.opacity(), 1.0);
}

QTEST_MAIN(TestXCustomControllerState)
#include "tst_xcustom_controllerstate.moc"
