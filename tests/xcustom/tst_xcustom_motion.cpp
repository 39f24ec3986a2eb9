// The kinds and the posture dialogs end to end against the virtual controller program: teach, build and
// move; the stop on release, timed; IO, variables, program pointer and test run.

#include "XCustomFixture.h"

#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/DashboardEditor.h>
#include <xcustom/IoModule.h>
#include <xcustom/MoveModule.h>
#include <xcustom/MoveToDialog.h>
#include <xcustom/PPSetModule.h>
#include <xcustom/RefreshPostureDialog.h>
#include <xcustom/TestRunModule.h>
#include <xcustom/TitleWidget.h>
#include <xcustom/VarModule.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/Translator.h>
#include <vexa/zuno/TouchButton.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/XService.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using vx::Node;

namespace {

// Bounds every wait tied to the controller's start and connection: the process start, its first
// output line, the service connection, a build of the sample document and the kill at the end.
constexpr int ConnectTimeoutMs = 15000;
// Upper bound for a whole routine or move to finish, used wherever the test waits for "sys.state"
// to come back to idle.
constexpr int MotionTimeoutMs = 60000;
/// The virtual controller answers posture reads this late: a slow controller.
constexpr int PostureDelayMs = 400;
// Radians per degree: joint values are read and compared in radians, so side's first joint of 60
// is expected near 60 * Degree, about 1.0472.
constexpr double Degree = M_PI / 180.0;

// Listening on port 0 lets the system pick an unused port. The probe server closes when it goes
// out of scope on return, and the number is then handed to the controller's --port.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// stopArrival compares this value against the first field of the controller's trace lines, so both
// are read as microseconds of the steady clock.
qint64 steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The controller program: "main" goes to side, "back" goes home.
const QByteArray CellModule = "MODULE cell\n"
                              "GLOBAL VAR int count = 5\n"
                              "GLOBAL VAR double ratio = 0.5\n"
                              "GLOBAL VAR jointtarget home = j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}\n"
                              "GLOBAL VAR jointtarget side = j:{60,25,20,5,35,-5}{EJ 0,0,0,0,0,0}\n"
                              "GLOBAL PROC main()\n"
                              "    MoveAbsJ side, v1000, fine, tool0\n"
                              "ENDPROC\n"
                              "GLOBAL PROC back()\n"
                              "    MoveAbsJ home, v1000, fine, tool0\n"
                              "ENDPROC\n"
                              "ENDMODULE";

} // namespace

// One virtual controller process and one XService serve every slot, and Qt Test runs the slots in
// the order declared. Later slots rely on what earlier ones left, such as the point p0 taught in
// teachBuildAndMove, which releaseStopsMidway checks before it moves.
class TestXCustomMotion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void teachBuildAndMove();
    void releaseStopsMidway();
    void everyWayOfLettingGoStops_data();
    void everyWayOfLettingGoStops();
    void stopLatencyWhilePostureIsSlow();
    void ioToggles();
    void controllerVariableSteps();
    void programPointer();
    void testRunChecks_data();
    void testRunChecks();
    void missingPointLeavesEverything();
    void controllerPointWrittenBack();
    void sampleSavesAsWritten();
    void screenshots();

private:
    XService* service() const { return m_service; }
    // The robot's joint values in radians, in the order of the children of sys.posture's "near"
    // node; empty when that node has no children.
    QList<double> joints();
    bool isIdle();
    /// Runs \a routine of the project to its end.
    void runRoutine(const QString& routine);
    /// A move-to dialog for p0, confirmed, at speed \a speed, showing its monitor.
    MoveToDialog* confirmedDialog(const QString& speed);
    /// Microseconds (steady clock) of the first "project.stop" the controller printed after \a since; 0 when
    /// none came within \a timeoutMs.
    qint64 stopArrival(qint64 since, int timeoutMs);

    // Holds cell.mod, xc0.xml and sample.xml, and is passed to the controller as its --project
    // folder, so the document and the controller's project sit side by side.
    QTemporaryDir m_dir;
    // stderr is forwarded to the test's own stderr, while stdout first carries the "listening"
    // line and then one trace line per command.
    QProcess m_controller;
    XService* m_service = nullptr;
    MorlanGrammar* m_grammar = nullptr;
    QString m_docPath;
    // Filled only by the readyRead handler set up in initTestCase and never cleared, so
    // stopArrival tells one stop from another by the time field alone.
    QList<QPair<qint64, QString>> m_commands; // as the controller printed them
    // Bytes after the last newline read so far, kept until the rest of that line arrives in a
    // later read.
    QByteArray m_partial;
};

// Writes the controller program, starts the controller with slow posture reads and command
// tracing, and connects the service. It then opens a one-block document whose move block goes to
// p0. The order matters: the module file must exist before the controller loads the project
// folder, and the connection needs the port the controller listens on.
void TestXCustomMotion::initTestCase() {
    QFile module(m_dir.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.write(CellModule);
    module.close();

    const quint16 port = freePort();
    // Forwarding stderr keeps stdout free for the "listening" line and the trace lines parsed
    // below.
    m_controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_controller.start(QStringLiteral(VEXA_VCONTROLLER),
                       {QStringLiteral("--port"), QString::number(port), QStringLiteral("--project"),
                        m_dir.path(), QStringLiteral("--posture-delay"), QString::number(PostureDelayMs),
                        QStringLiteral("--trace-commands")});
    QVERIFY(m_controller.waitForStarted(ConnectTimeoutMs));
    // The first stdout line is read before the readyRead handler is connected, so the handler
    // never sees it. The service connects only after the controller reports that it is listening.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller.canReadLine(), ConnectTimeoutMs);
    QVERIFY(m_controller.readLine().contains("listening"));
    connect(&m_controller, &QProcess::readyReadStandardOutput, this, [this] {
        m_partial += m_controller.readAllStandardOutput();
        int end;
        // Each complete line is split on spaces; only three-field lines with "c" in the middle are
        // kept. For example "1234567 c project.stop" is stored as (1234567, "project.stop"), and
        // any other line is dropped.
        while ((end = m_partial.indexOf('\n')) >= 0) {
            const QList<QByteArray> parts = m_partial.left(end).split(' ');
            // Drops the consumed line together with its newline, so the next indexOf finds the
            // following line.
            m_partial.remove(0, end + 1);
            if (parts.size() == 3 && parts.at(1) == "c")
                m_commands.append({parts.at(0).toLongLong(), QString::fromLatin1(parts.at(2))});
        }
    });

    QVERIFY(fixture::widget());
    m_grammar = new MorlanGrammar(this);
    // cleanupTestCase resets the active grammar to nullptr before the test ends.
    vx::grammar::setActiveGrammar(m_grammar);

    // Removes the root's "xservice" entry before a new XService is made, and the QCOMPARE below
    // checks that xservice() then returns this new service.
    vexa::m().rootMobj()->remove(nullptr, QStringLiteral("xservice"));
    m_service = new XService(this);
    m_service->runToState(zuno::BModule::Init);
    m_service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
    m_service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
    // Setting host.ip and host.port before the trigger matters, because the connect trigger uses
    // the values present when it fires.
    m_service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
    QCOMPARE(xservice(), m_service);

    // The document beside the controller's project, with one move block for p0.
    std::unique_ptr<Node> doc = fixture::document(1, 0);
    Node* modules = doc->r(QStringLiteral("pages.#0.modules"));
    Node* move = modules->append(nullptr, QString());
    move->set(nullptr, QStringLiteral("key"), QStringLiteral("move"), true);
    move->set(nullptr, QStringLiteral("tag"), QStringLiteral("to p0"), true);
    move->insert(nullptr, QStringLiteral("param"));
    // A joint move ("type":"j") at speed 1000 with zone 0 to the single waypoint p0, which is not
    // absolute. Later slots open the move-to dialog on this block's param.
    move->c(QStringLiteral("param"))
        ->importFromJson(nullptr, QJsonDocument::fromJson(R"({"type":"j","motion":{"speed":1000,"zone":0},
                                                   "waypoints":[{"name":"p0","abs":false}]})")
                                      .object());
    m_docPath = m_dir.filePath(QStringLiteral("xc0.xml"));
    QVERIFY(fixture::write(m_docPath, doc.get()));
    // Reloading through the dashboard's trigger loads the file just written, and openPath confirms
    // that the widget now holds it.
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), m_docPath);
    QCOMPARE(fixture::widget()->document()->openPath(), m_docPath);
}

// Deletes any open dialog, for example one still holding a move, before the controller process is
// killed.
void TestXCustomMotion::cleanupTestCase() {
    delete BaseUniqueDialog::current();
    vx::grammar::setActiveGrammar(nullptr);
    m_controller.kill();
    m_controller.waitForFinished(ConnectTimeoutMs);
}

// Deleting the previous slot's dialog ends any hold it still had, as everyWayOfLettingGoStops
// shows for "destroy". The wait for idle then gives every slot a robot at rest.
void TestXCustomMotion::init() {
    delete BaseUniqueDialog::current();
    QTRY_VERIFY_WITH_TIMEOUT(isIdle(), MotionTimeoutMs);
}

QList<double> TestXCustomMotion::joints() {
    QList<double> list;
    Node* near = service()->get(this, QStringLiteral("sys.posture"))->c(QStringLiteral("near"));
    for (Node* j : near->cmobjs())
        list << j->getDouble();
    return list;
}

bool TestXCustomMotion::isIdle() {
    return service()->get(this, QStringLiteral("sys.state"))->getString() == QLatin1String("idle");
}

// Reload, set the program pointer to routine in cell.mod, then start: each command must return a
// non-negative result. The call waits until the state is idle again, so on return the robot stands
// where the routine ended.
void TestXCustomMotion::runRoutine(const QString& routine) {
    Node param(QStringLiteral("param"));
    param.set(nullptr, QStringLiteral("path"), m_dir.filePath(QStringLiteral("cell.mod")), true);
    param.set(nullptr, QStringLiteral("func"), routine, true);
    QVERIFY(service()->execCommand(this, QStringLiteral("project.reload"), nullptr)->getInt() >= 0);
    QVERIFY(service()->execCommand(this, QStringLiteral("project.pp.routine"), &param)->getInt() >= 0);
    QVERIFY(service()->execCommand(this, QStringLiteral("project.start"), nullptr)->getInt() >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(isIdle(), MotionTimeoutMs);
}

// Opens the dialog on block 0 of page 0 for p0, picks the speed by its combo text and confirms. A
// timeout while preparing only logs a warning, so callers check the page index or motion state
// themselves.
MoveToDialog* TestXCustomMotion::confirmedDialog(const QString& speed) {
    Node* param = fixture::dash()->r(QStringLiteral("pages.#0.modules.#0.param"));
    auto* dialog = new MoveToDialog(param, QStringLiteral("p0"), fixture::context()->service(),
                                    fixture::documentPath(), fixture::widget());
    dialog->show();
    auto* speeds = dialog->findChild<QComboBox*>(QStringLiteral("cmbSpeed"));
    speeds->setCurrentText(speed);
    dialog->confirmMotion();
    // The controller loads the motion without holding the window; the monitor page follows.
    if (!QTest::qWaitFor([dialog] { return !dialog->isPreparing(); }, 5000))
        qWarning("the controller did not load the motion in time");
    return dialog;
}

// Scans every recorded command on each pass and returns the first "project.stop" stamped at or
// after since. Waiting for more events lets the readyRead handler append new trace lines between
// passes. It returns 0 once timeoutMs has passed with no match.
qint64 TestXCustomMotion::stopArrival(qint64 since, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        for (const auto& command : qAsConst(m_commands))
            if (command.first >= since && command.second == QLatin1String("project.stop"))
                return command.first;
        // Sleeps until something happens (the trace line, a timer), never a fixed slice: a sleeping test
        // would add its own delay to what it measures.
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
    } while (!clock.hasExpired(timeoutMs));
    return 0;
}

// Runs main so the robot stands at side, teaches p0 from that posture and builds so p0 reaches the
// controller. It then drives back home and holds start until the robot reaches p0 again. The side
// joints read first are the reference for every later comparison.
void TestXCustomMotion::teachBuildAndMove() {
    runRoutine(QStringLiteral("main")); // the robot stands at side
    const QList<double> side = joints();
    QCOMPARE(side.size(), 6);
    // Side's first joint is 60, so the reading must be within 1e-3 of 1.0472 rad.
    QVERIFY(std::fabs(side.at(0) - 60 * Degree) < 1e-3);

    // Teach p0 from the robot's posture.
    auto* teach =
        new RefreshPostureDialog(false, QString(), fixture::context()->service(), fixture::widget());
    QCOMPARE(teach->findChild<QLineEdit*>(QStringLiteral("edtName"))->text(), QStringLiteral("p0"));
    // The posture is read without holding the window; confirming waits for it.
    QVERIFY(teach->isWaiting());
    QTRY_VERIFY(!teach->isWaiting());
    // work stores the point under the dashboard's define.point node. Its six near values must
    // match the side joints within 1e-6, with three rot and four conf children.
    teach->work();
    Node* p0 = vexa::m(QStringLiteral("xcustom.dashboard.define.point.p0"));
    QVERIFY(!p0->isEmptyMobj());
    for (int i = 0; i < 6; ++i)
        QVERIFY(std::fabs(p0->r(QStringLiteral("near.#%1").arg(i))->getDouble() - side.at(i)) < 1e-6);
    QCOMPARE(p0->c(QStringLiteral("rot"))->cmobjCount(), 3);
    QCOMPARE(p0->c(QStringLiteral("conf"))->cmobjCount(), 4);

    // Build: the block's line and the point's declarations reach the controller.
    QVERIFY2(fixture::widget()->document()->build(true),
             qPrintable(fixture::widget()->document()->lastError()));
    QTRY_VERIFY(!fixture::widget()->document()->isBuilding());
    QVERIFY2(fixture::widget()->document()->lastError().isEmpty(),
             qPrintable(fixture::widget()->document()->lastError()));
    // The document's point p0 appears on the controller as the variable "p0_j", with six near
    // values and the first equal to side's.
    Node* fromController = service()->get(this, QStringLiteral("data.var"), QStringLiteral("p0_j"));
    QCOMPARE(fromController->c(QStringLiteral("near"))->cmobjCount(), 6);
    QVERIFY(std::fabs(fromController->r(QStringLiteral("near.#0"))->getDouble() - side.at(0)) < 1e-6);

    runRoutine(QStringLiteral("back"));
    QVERIFY(std::fabs(joints().at(0)) < 1e-3);

    // Move to p0 with the start button held, until the joints are there.
    MoveToDialog* dialog = confirmedDialog(QStringLiteral("v1000"));
    // Page 1 of the stacked widget is the monitor; missingPointLeavesEverything expects page 0
    // when a motion cannot be prepared.
    QCOMPARE(dialog->findChild<QStackedWidget*>()->currentIndex(), 1);
    auto* start = dialog->findChild<zuno::TouchButton*>(QStringLiteral("btnStart"));
    QTest::mousePress(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isMoving(), 2000);
    // The posture is read only once the held step ended at its target: a read of this slow controller holds
    // the thread longer than the hold's keep-alive may wait, and the robot would stop as it must when the
    // program stops confirming the hold.
    QTRY_VERIFY_WITH_TIMEOUT(!isIdle(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(isIdle(), MotionTimeoutMs);
    const QList<double> reached = joints();
    for (int i = 0; i < 6; ++i)
        QVERIFY2(std::fabs(reached.at(i) - side.at(i)) < 1e-3, qPrintable(QString::number(i)));
    // The release comes only after the joints matched side within 1e-3, and isMoving must drop
    // within 2 s.
    QTest::mouseRelease(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isMoving(), 2000);

    // Closing brings the controller's own project back: the temporary module is gone.
    const QString temp = dialog->temporaryPath();
    QVERIFY(QFile::exists(temp));
    dialog->reject();
    QVERIFY(!QFile::exists(temp));
}

// Holds start at the slow speed v100 for half a second, then releases. Joint 0 must stop strictly
// between 0.1 and 59 degrees, partway on its path from 0 to 60. The exact compare 300 ms later
// shows that the robot stays put once it is idle.
void TestXCustomMotion::releaseStopsMidway() {
    QVERIFY(!vexa::m(QStringLiteral("xcustom.dashboard.define.point.p0"))->isEmptyMobj());
    runRoutine(QStringLiteral("back"));
    MoveToDialog* dialog = confirmedDialog(QStringLiteral("v100"));
    auto* start = dialog->findChild<zuno::TouchButton*>(QStringLiteral("btnStart"));
    QTest::mousePress(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!isIdle(), 5000);
    QTest::qWait(500);
    QTest::mouseRelease(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(isIdle(), 2000);
    const double stoppedAt = joints().at(0);
    QVERIFY2(stoppedAt > 0.1 * Degree && stoppedAt < 59 * Degree,
             qPrintable(QString::number(stoppedAt / Degree)));
    QTest::qWait(300);
    QCOMPARE(joints().at(0), stoppedAt);
}

// Five ways the hold can end, each of which must lead to a "project.stop" on the controller.
void TestXCustomMotion::everyWayOfLettingGoStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("release") << "release";
    QTest::newRow("close") << "close";
    QTest::newRow("hide") << "hide";
    QTest::newRow("replaced by another dialog") << "replace";
    QTest::newRow("destroyed (the program quits)") << "destroy";
}

// QPointer because the "destroy" row deletes the dialog. since is taken after motion has started
// and before the action, so stops sent by earlier slots are older than since and are not counted.
void TestXCustomMotion::everyWayOfLettingGoStops() {
    QFETCH(QString, how);
    runRoutine(QStringLiteral("back"));
    QPointer<MoveToDialog> dialog = confirmedDialog(QStringLiteral("v100"));
    auto* start = dialog->findChild<zuno::TouchButton*>(QStringLiteral("btnStart"));
    QTest::mousePress(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!isIdle(), 5000);
    const qint64 since = steadyMicroseconds();
    if (how == QLatin1String("release"))
        QTest::mouseRelease(start, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        dialog->close();
    else if (how == QLatin1String("hide"))
        dialog->hide();
    else if (how == QLatin1String("replace"))
        (new RefreshPostureDialog(true, QStringLiteral("p0"), fixture::context()->service(),
                                  fixture::widget()))
            ->show();
    else
        delete dialog.data();
    // The stop must reach the controller within 2 s of the action, and the robot must then be
    // idle.
    QVERIFY(stopArrival(since, 2000) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(isIdle(), 2000);
}

// Repeats press and release 100 times at v100, with the release posted from a second thread 250,
// 290, 330, 370 or 410 ms after the press (i % 5 picks the step). Each time is measured from the
// release stamp to the controller's "project.stop" stamp. The worst must stay within 50000 us,
// that is 50 ms.
void TestXCustomMotion::stopLatencyWhilePostureIsSlow() {
    runRoutine(QStringLiteral("back"));
    MoveToDialog* dialog = confirmedDialog(QStringLiteral("v100"));
    auto* start = dialog->findChild<zuno::TouchButton*>(QStringLiteral("btnStart"));
    qint64 worst = 0;
    QList<qint64> all;
    for (int i = 0; i < 100; ++i) {
        QTest::mousePress(start, Qt::LeftButton);
        // The release comes from the window system while the dialog runs: posted from another thread once
        // the monitor's posture request is out and the controller sits on it.
        std::atomic<qint64> released{0};
        std::thread hand([&released, start, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250 + (i % 5) * 40));
            // The stamp is taken before the event is posted, so the measured latency also covers
            // the event's queueing and handling.
            released = steadyMicroseconds();
            QCoreApplication::postEvent(start, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        });
        // Runs the event loop, not a sleep, until the helper thread has stamped the release, so
        // the posted release is handled as soon as it arrives.
        while (released.load() == 0)
            QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 arrived = stopArrival(released.load(), 2000);
        hand.join();
        QVERIFY2(arrived > 0, qPrintable(QStringLiteral("release %1: no stop").arg(i)));
        // The button must show that it is no longer held before the next press, or the next press
        // could land on an unfinished release.
        QTRY_VERIFY_WITH_TIMEOUT(!start->isHeld(), 2000);
        all << arrived - released.load();
        worst = qMax(worst, arrived - released.load());
    }
    // With 100 sorted values, index 50 is the 51st, which is printed as the median.
    std::sort(all.begin(), all.end());
    qInfo("stop latency over 100 releases: median %.2f ms, worst %.2f ms", all.at(50) / 1000.0,
          worst / 1000.0);
    QVERIFY2(worst <= 50000, qPrintable(QStringLiteral("worst %1 us").arg(worst)));
}

// Toggles the output do1 through the IO block. The controller's do1 is first set to 0 to match the
// entry's param.value of 0.
void TestXCustomMotion::ioToggles() {
    auto entry = fixture::moduleEntry(QStringLiteral("io"));
    entry->set(nullptr, QStringLiteral("param.name"), QStringLiteral("do1"), true);
    entry->set(nullptr, QStringLiteral("param.value"), 0, true);
    fixture::DashboardPage page;
    IoModule item(entry.get());
    page.addItem(&item);
    // Without this the controller's do1 could start at 1 and the first toggle would not give 1.
    service()->set(this, QStringLiteral("device.io"), QStringLiteral("do1"), QVariant(0));
    // Each switch is sent without holding the window; the block is busy until the controller answered,
    // and a second press meanwhile sends nothing.
    auto click = [&item] {
        item.buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
        QVERIFY(item.isBusy());
        item.buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
        QTRY_VERIFY(!item.isBusy());
    };
    click();
    QCOMPARE(entry->r(QStringLiteral("param.value"))->getInt(), 1);
    QCOMPARE(service()->get(this, QStringLiteral("device.io"), QStringLiteral("do1"))->getInt(), 1);
    click();
    QCOMPARE(service()->get(this, QStringLiteral("device.io"), QStringLiteral("do1"))->getInt(), 0);

    // A signal the controller does not have: refused, nothing changes.
    entry->set(nullptr, QStringLiteral("param.name"), QStringLiteral("nothere"));
    click();
    QCOMPARE(entry->r(QStringLiteral("param.value"))->getInt(), 0);
}

void TestXCustomMotion::controllerVariableSteps() {
    QVERIFY(service()->execCommand(this, QStringLiteral("project.reload"), nullptr)->getInt() >= 0);
    auto entry = fixture::moduleEntry(QStringLiteral("var"));
    entry->set(nullptr, QStringLiteral("param.name"), QStringLiteral("ratio"), true);
    entry->set(nullptr, QStringLiteral("param.step"), 0.25, true);
    fixture::DashboardPage page;
    VarModule item(entry.get());
    page.addItem(&item);
    // Read without holding the window: the value shows when the controller's answer is in.
    QTRY_VERIFY(item.graphics().at(QStringLiteral("detail")).getString().contains(QLatin1String("0.5")));
    item.buttonNode(1)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QTRY_VERIFY(!item.isBusy());
    QCOMPARE(service()
                 ->get(this, QStringLiteral("data.var"), QStringLiteral("ratio"))
                 ->c(QStringLiteral("value"))
                 ->getDouble(),
             0.25);
    // The stepped value lives on the controller only: no "ratio" entry appears under the
    // document's define.var.
    QVERIFY(
        vexa::m(QStringLiteral("xcustom.dashboard.define.var"))->c(QStringLiteral("ratio"))->isEmptyMobj());

    // A name neither in the document nor in the controller: nothing is written, nothing breaks.
    item.stepValue(QStringLiteral("nowhere"), 1, true);
    QTRY_VERIFY(!item.isBusy());
    // A read of a name the controller lacks gives a negative int, which is what this check relies
    // on.
    QVERIFY(service()->get(this, QStringLiteral("data.var"), QStringLiteral("nowhere"))->getInt() < 0);
}

// A Func entry points the program pointer at back in cell.mod. Switching the type to Main points
// it at the module's main routine.
void TestXCustomMotion::programPointer() {
    QVERIFY(service()->execCommand(this, QStringLiteral("project.reload"), nullptr)->getInt() >= 0);
    auto entry = fixture::moduleEntry(QStringLiteral("ppset"));
    entry->set(nullptr, QStringLiteral("param.type"), QStringLiteral("Func"), true);
    entry->set(nullptr, QStringLiteral("param.routine.path"), QStringLiteral("cell.mod"), true);
    entry->set(nullptr, QStringLiteral("param.routine.func"), QStringLiteral("back"), true);
    fixture::DashboardPage page;
    PPSetModule item(entry.get());
    page.addItem(&item);
    item.buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QTRY_VERIFY(!item.isBusy());
    QCOMPARE(service()->get(this, QStringLiteral("project.pp"))->c(QStringLiteral("routine"))->getString(),
             QStringLiteral("back"));
    entry->set(nullptr, QStringLiteral("param.type"), QStringLiteral("Main"));
    item.buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QTRY_VERIFY(!item.isBusy());
    QCOMPARE(service()->get(this, QStringLiteral("project.pp"))->c(QStringLiteral("routine"))->getString(),
             QStringLiteral("main"));
}

// Each row sets whether a project is already running, the controller's mode and its power, and the
// error line expected in the log. The rows fix the order of the checks: running is reported even
// in auto mode, and auto mode is reported even with power off.
void TestXCustomMotion::testRunChecks_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("error"); // empty: the project starts

    QTest::newRow("running already: the mode is not read") << true << "auto"
                                                           << "on"
                                                           << "already running";
    QTest::newRow("auto mode, whatever the power") << false << "auto"
                                                   << "off"
                                                   << "auto mode, can not start";
    QTest::newRow("power off") << false << "manual"
                               << "off"
                               << "power off, can not start";
    QTest::newRow("manual with power: starts") << false << "manual"
                                               << "on"
                                               << "";
}

void TestXCustomMotion::testRunChecks() {
    QFETCH(bool, running);
    QFETCH(QString, mode);
    QFETCH(QString, power);
    QFETCH(QString, error);

    // Writes a "sys" key with an empty sub-key, the same form used for "sys.power" in
    // sampleSavesAsWritten.
    auto setState = [this](const char* key, const QString& value) {
        service()->set(this, QLatin1String(key), QString(), QVariant(value));
    };
    // Power goes on first, so the reload and the move home can run whatever the previous row left.
    setState("sys.power", QStringLiteral("on"));
    QVERIFY(service()->execCommand(this, QStringLiteral("project.reload"), nullptr)->getInt() >= 0);
    runRoutine(QStringLiteral("back"));
    QVERIFY(service()->execCommand(this, QStringLiteral("project.pp.main"), nullptr)->getInt() >= 0);
    // For a running row, the project is started in manual mode, which makes the robot move toward
    // side before the row's mode and power are set.
    if (running) {
        setState("sys.mode", QStringLiteral("manual"));
        QVERIFY(service()->execCommand(this, QStringLiteral("project.start"), nullptr)->getInt() >= 0);
        QVERIFY(!isIdle());
    }
    setState("sys.mode", mode);
    setState("sys.power", power);

    auto entry = fixture::moduleEntry(QStringLiteral("testrun"));
    fixture::DashboardPage page;
    TestRunModule item(entry.get());
    page.addItem(&item);
    // Static because the message handler is a capture-free lambda that must convert to a function
    // pointer. It can only reach storage that needs no capture.
    static QStringList lines;
    lines.clear();
    // Every message while the block checks and starts, whatever its type, goes into lines. The
    // previous handler is restored right after the block stops being busy.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    item.buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
    // The readings go out one after another without holding the window.
    QTRY_VERIFY(!item.isBusy());
    qInstallMessageHandler(previous);

    // A clean start logs nothing and sets the robot moving; button 1 then stops it.
    if (error.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QTRY_VERIFY_WITH_TIMEOUT(!isIdle(), 2000);
        item.buttonNode(1)->c(QStringLiteral("clicked"))->trigger(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(), 2000);
    } else {
        // The line for the record, and the operator's words in the window.
        QCOMPARE(lines.filter(error).size(), 1);
        QVERIFY2(!fixture::widget()->notice().isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        // A refused start leaves the state as it was: idle unless a project was already running.
        QCOMPARE(isIdle(), !running);
    }
    if (running)
        service()->command(this, QStringLiteral("project.stop"), QVariant());
    // Auto mode with power on is restored for the slots that follow.
    setState("sys.mode", QStringLiteral("auto"));
    setState("sys.power", QStringLiteral("on"));
}

// "nowhere" is not a defined point: preparing ends on the setup page (0), no temporary module is
// written, the document file keeps its bytes and the robot stays idle.
void TestXCustomMotion::missingPointLeavesEverything() {
    const QByteArray before = fixture::bytes(m_docPath);
    Node* param = fixture::dash()->r(QStringLiteral("pages.#0.modules.#0.param"));
    auto* dialog = new MoveToDialog(param, QStringLiteral("nowhere"), fixture::context()->service(),
                                    fixture::documentPath(), fixture::widget());
    dialog->show();
    dialog->confirmMotion();
    QTRY_VERIFY(!dialog->isPreparing());
    QCOMPARE(dialog->findChild<QStackedWidget*>()->currentIndex(), 0);
    QVERIFY(!QFile::exists(dialog->temporaryPath()));
    QCOMPARE(fixture::bytes(m_docPath), before);
    QVERIFY(isIdle());
}

void TestXCustomMotion::controllerPointWrittenBack() {
    QVERIFY(service()->execCommand(this, QStringLiteral("project.reload"), nullptr)->getInt() >= 0);
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    const int before = points->cmobjCount();
    // true with the name "side" opens the controller's own variable side. J1 shows 60, in degrees,
    // once the read is in.
    QPointer<RefreshPostureDialog> dialog = new RefreshPostureDialog(
        true, QStringLiteral("side"), fixture::context()->service(), fixture::widget());
    auto* j1 = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("dspnJ1"));
    QTRY_VERIFY(!dialog->isWaiting());
    QCOMPARE(j1->value(), 60.0);
    j1->setValue(10.0);
    dialog->work();
    // Accepted only once the controller took the point.
    QVERIFY(dialog->isWaiting());
    // The dialog may already be gone once accepted, so either a null QPointer or an Accepted
    // result passes.
    QTRY_VERIFY(!dialog || dialog->result() == QDialog::Accepted);
    // The point goes only to the controller: the document gains no point and has no "side" entry.
    QCOMPARE(points->cmobjCount(), before);
    QVERIFY(points->c(QStringLiteral("side"))->isEmptyMobj());
    const double written = service()
                               ->get(this, QStringLiteral("data.var"), QStringLiteral("side"))
                               ->r(QStringLiteral("near.#0"))
                               ->getDouble();
    // 10 degrees is stored as about 0.17453 rad on the controller.
    QVERIFY2(std::fabs(written - 10 * Degree) < 1e-6, qPrintable(QString::number(written / Degree)));
}

// The file holds what the user wrote: the shipped sample saved at once, after every page was looked at in
// both languages with the controller's state changing, and right after a build, is the same bytes each time.
void TestXCustomMotion::sampleSavesAsWritten() {
    const QString sample = m_dir.filePath(QStringLiteral("sample.xml"));
    QFile::remove(sample);
    QVERIFY(QFile::copy(QStringLiteral(VEXA_SAMPLE_WORKSPACE "/xc0.xml"), sample));
    // Owner read and write, so the save below can write the copied sample file.
    QFile::setPermissions(sample, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray written = fixture::bytes(sample);
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), sample);
    DashboardWidget* dashboard = fixture::widget();
    QCOMPARE(dashboard->document()->openPath(), sample);
    fixture::dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    QCOMPARE(fixture::bytes(sample), written);

    dashboard->resize(1280, 760);
    dashboard->show();
    // Every page is shown in both languages, with a power off and on after each round. A save must
    // still write the bytes first read from the file.
    for (const char* language : {"cn", "en"}) {
        vexa::translator().setLanguage(QLatin1String(language));
        for (int page = 0; page < dashboard->titleWidget()->count(); ++page) {
            dashboard->titleWidget()->setNum(page, false);
            QTest::qWait(100); // the blocks' reads of the controller come in
        }
        service()->set(this, QStringLiteral("sys.power"), QString(), QVariant(QStringLiteral("off")));
        QTest::qWait(200);
        service()->set(this, QStringLiteral("sys.power"), QString(), QVariant(QStringLiteral("on")));
    }
    fixture::dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    QCOMPARE(fixture::bytes(sample), written);

    // A build records what it wrote; the save right after it writes the same bytes as the build saved.
    fixture::dash()->r(QStringLiteral("trigger.file.build"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard->document()->isBuilding(), ConnectTimeoutMs);
    const QByteArray built = fixture::bytes(sample);
    fixture::dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    QCOMPARE(fixture::bytes(sample), built);
    dashboard->hide();
    // Reloads the test's own document, so later slots find block 0 of page 0 again.
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), m_docPath);
}

// Saves a picture of page 2 of the sample and one of the move-to monitor while start is held, into
// the folder named by VEXA_SCREENS_DIR.
void TestXCustomMotion::screenshots() {
    const QString out = qEnvironmentVariable("VEXA_SCREENS_DIR");
    if (out.isEmpty())
        QSKIP("VEXA_SCREENS_DIR names the folder for the screenshots of the sample page and the move-to "
              "monitor");
    runRoutine(QStringLiteral("back"));
    const QString sample = m_dir.filePath(QStringLiteral("sample.xml"));
    QFile::remove(sample);
    QVERIFY(QFile::copy(QStringLiteral(VEXA_SAMPLE_WORKSPACE "/xc0.xml"), sample));
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), sample);
    DashboardWidget* dashboard = fixture::widget();
    QCOMPARE(dashboard->document()->openPath(), sample);
    dashboard->resize(1280, 760);
    dashboard->show();
    dashboard->titleWidget()->setNum(2, false); // as the title's page buttons do
    QTest::qWait(300);
    QVERIFY(dashboard->grab().save(out + QStringLiteral("/kinds-dashboard.png")));

    // Block 1 on page 2 of the sample is the move block, opened for its point "ready".
    Node* move = fixture::dash()->r(QStringLiteral("pages.#2.modules.#1.param"));
    auto* dialog = new MoveToDialog(move, QStringLiteral("ready"), fixture::context()->service(),
                                    fixture::documentPath(), dashboard);
    dialog->resize(640, 420);
    dialog->show();
    dialog->findChild<QComboBox*>(QStringLiteral("cmbSpeed"))->setCurrentText(QStringLiteral("v100"));
    dialog->confirmMotion();
    QTRY_VERIFY(!dialog->isPreparing());
    auto* start = dialog->findChild<zuno::TouchButton*>(QStringLiteral("btnStart"));
    QTest::mousePress(start, Qt::LeftButton);
    // Holds start for 1.5 s so the monitor shows a motion under way before the grab.
    QTest::qWait(1500);
    QVERIFY(dialog->grab().save(out + QStringLiteral("/kinds-moveto-monitor.png")));
    QTest::mouseRelease(start, Qt::LeftButton);
    dialog->reject();
}

// Creates the application object and runs the slots in their declared order.
QTEST_MAIN(TestXCustomMotion)
#include "tst_xcustom_motion.moc"
