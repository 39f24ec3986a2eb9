// The in-process driver's manager requests for the controller's state, mode and power, and for jogging,
// answered from its own robot model through the tree.

#include "MorlanDriver.h"
#include "SimProject.h"
#include <vexa/sim/RobotModel.h>

#include <vexa/core/ModuleManager.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <memory>

using vexa::ModuleObject;
using vsim::RobotModel;

namespace {

// Every request node and the single response node live under this prefix; ask and startJog append
// "request." plus the method, or "response".
const QString Manager = QStringLiteral("xsupport.morlan.manager.");
// Jog steps are given in degrees while the model's joints are radians, so a 1-degree step is
// checked as a change of about 0.01745.
constexpr double DegToRad = M_PI / 180.0;
// Upper bound for waiting on a jog to end by itself, shared by the step, limit and keep-alive
// cases.
constexpr int JogTimeoutMs = 10000;

// Builds joint-jog fields with the axis counted from 1, so axis 2 moves joints()[1]; a step of 0
// makes the jog continuous (it runs until stopped, detached or its keep-alive lapses), and speed
// stays at 100.
QJsonObject jointJog(int axis, int dir, double step) {
    return {{"mode", "joint"}, {"axis", axis}, {"dir", dir}, {"step", step}, {"speed", 100}};
}

} // namespace

// init gives every test function, and every data row, a fresh project directory and driver, and
// cleanup takes both down, so no mode, power, jog or program state carries over between rows.
class TestSimDriver : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsControllerState_data();
    void readsControllerState();
    void setsModeAndPower_data();
    void setsModeAndPower();
    void powerOffStopsMotion();
    void templateMethodsAreAnswered();
    void jogsThroughManager();
    void jogRefusals_data();
    void jogRefusals();
    void jogEndIsHeardOnce_data();
    void jogEndIsHeardOnce();
    void detachStopsJog();

private:
    /// Sets the request node of \a method to \a value (setting it is the request) and returns the response
    /// node, emptied before so that an earlier answer cannot pass for this one.
    ModuleObject* ask(const QString& method, const QVariant& value = QVariant());
    /// Asks "jog.Start" with \a fields as the request's children, as the program sends them: copied in
    /// quietly, then the request triggered. Returns the emptied-before response node.
    ModuleObject* startJog(const QJsonObject& fields);
    /// Loads the sample project and starts its main routine.
    bool startMotion();

    // Reset in cleanup before m_project, so the driver is gone before the temporary project
    // directory is removed.
    std::unique_ptr<MorlanDriver> m_driver;
    std::unique_ptr<QTemporaryDir> m_project;
};

// The module file is written before the driver exists, so startMotion can load it later from
// m_project's path.
void TestSimDriver::init() {
    m_project = std::make_unique<QTemporaryDir>();
    QVERIFY(writeModule(*m_project, QStringLiteral("cell.mod"), sampleModule()));
    m_driver = std::make_unique<MorlanDriver>();
    m_driver->setup();
}

// detach runs before the driver is destroyed; detachStopsJog shows it ends a running jog. That
// test has already detached once when cleanup calls detach again.
void TestSimDriver::cleanup() {
    m_driver->detach();
    m_driver.reset();
    m_project.reset();
}

// The response is cleared before the request is set, so a value left from an earlier request
// cannot be read as this one's. A default QVariant makes a read request with no payload.
ModuleObject* TestSimDriver::ask(const QString& method, const QVariant& value) {
    ModuleObject* response = vexa::m(Manager + QStringLiteral("response"));
    response->clear(nullptr, true, true);
    // Setting the request node is what sends the request; the answer has to be in the response
    // node once this returns, since callers read it at once without waiting.
    vexa::m(Manager + QStringLiteral("request.") + method)->set(nullptr, value);
    return response;
}

// Fields are imported into the request node first and trigger fires only afterwards, so the driver
// sees the complete set of jog fields in one request rather than one field at a time.
ModuleObject* TestSimDriver::startJog(const QJsonObject& fields) {
    ModuleObject* response = vexa::m(Manager + QStringLiteral("response"));
    response->clear(nullptr, true, true);
    ModuleObject* request = vexa::m(Manager + QStringLiteral("request.jog.Start"));
    request->importFromJson(nullptr, fields, true, true, true);
    request->trigger();
    return response;
}

// Reload, set the pointer to main, then start. Each command must return 0, and the && chain stops
// at the first failure. The final isMoving confirms the first MoveAbsJ of main is under way, which
// the busy and refusal cases rely on.
bool TestSimDriver::startMotion() {
    RobotModel* model = m_driver->model();
    return model->command(QStringLiteral("project.reload"), QJsonObject{{"path", m_project->path()}}) == 0 &&
           model->command(QStringLiteral("project.pp.main"), QJsonValue()) == 0 &&
           model->command(QStringLiteral("project.start"), QJsonValue()) == 0 && model->isMoving();
}

// An empty mode or power cell leaves the model's own default, which is how the "at start" rows
// read manual and on.
void TestSimDriver::readsControllerState_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("expected");

    QTest::newRow("state at rest") << "system.GetState" << false << "manual"
                                   << "on"
                                   << "idle";
    QTest::newRow("state while moving") << "system.GetState" << true << "manual"
                                        << "on"
                                        << "busy";
    QTest::newRow("mode at start") << "system.GetMode" << false << ""
                                   << ""
                                   << "manual";
    QTest::newRow("mode auto") << "system.GetMode" << false << "auto"
                               << "on"
                               << "auto";
    QTest::newRow("power at start") << "system.GetPower" << false << ""
                                    << ""
                                    << "on";
    QTest::newRow("power off") << "system.GetPower" << false << "manual"
                               << "off"
                               << "off";
}

// Mode and power go straight into the model with setData; only the read goes through the manager,
// so each row checks the driver's reading and not its writing.
void TestSimDriver::readsControllerState() {
    QFETCH(QString, method);
    QFETCH(bool, moving);
    QFETCH(QString, mode);
    QFETCH(QString, power);
    QFETCH(QString, expected);
    RobotModel* model = m_driver->model();
    if (!mode.isEmpty())
        QCOMPARE(model->setData(QStringLiteral("sys.mode"), mode), 0);
    if (!power.isEmpty())
        QCOMPARE(model->setData(QStringLiteral("sys.power"), power), 0);
    if (moving)
        QVERIFY(startMotion());
    QCOMPARE(ask(method)->getString(), expected);
}

// Result 0 accepts the value and -3 refuses it. The mode and power reading after a refusal is
// still the default (manual, on): only the exact lowercase words are taken, so no value, a number
// or "OFF" change nothing.
void TestSimDriver::setsModeAndPower_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("after");

    QTest::newRow("mode auto") << "system.SetMode" << QVariant("auto") << 0 << "sys.mode"
                               << "auto";
    QTest::newRow("mode manual") << "system.SetMode" << QVariant("manual") << 0 << "sys.mode"
                                 << "manual";
    QTest::newRow("mode, unknown word") << "system.SetMode" << QVariant("teach") << -3 << "sys.mode"
                                        << "manual";
    QTest::newRow("mode, no value") << "system.SetMode" << QVariant() << -3 << "sys.mode"
                                    << "manual";
    QTest::newRow("power off") << "system.SetPower" << QVariant("off") << 0 << "sys.power"
                               << "off";
    QTest::newRow("power, a number") << "system.SetPower" << QVariant(0) << -3 << "sys.power"
                                     << "on";
    QTest::newRow("power, capitals") << "system.SetPower" << QVariant("OFF") << -3 << "sys.power"
                                     << "on";
}

void TestSimDriver::setsModeAndPower() {
    QFETCH(QString, method);
    QFETCH(QVariant, value);
    QFETCH(int, result);
    QFETCH(QString, key);
    QFETCH(QString, after);
    // getInt(1) reads a missing value as 1, so a response without a value cannot pass as 0.
    ModuleObject* response = ask(method, value);
    QVERIFY(response->hasValue());
    QCOMPARE(response->getInt(1), result);
    // The model's own data must agree; the next line swaps ".Set" for ".Get" to read the same key
    // back through the manager.
    QCOMPARE(m_driver->model()->data(key).toString(), after);
    // The reading method tells the same.
    QCOMPARE(ask(QString(method).replace(QLatin1String(".Set"), QLatin1String(".Get")))->getString(), after);
}

// Switching the power off is a stop: the motion ends at once and the state reads idle.
void TestSimDriver::powerOffStopsMotion() {
    // Start a program first so there is motion for the power-off to end.
    QVERIFY(startMotion());
    QCOMPARE(ask(QStringLiteral("system.GetState"))->getString(), QStringLiteral("busy"));
    QCOMPARE(ask(QStringLiteral("system.SetPower"), QStringLiteral("off"))->getInt(1), 0);
    QVERIFY(!m_driver->model()->isMoving());
    QCOMPARE(ask(QStringLiteral("system.GetState"))->getString(), QStringLiteral("idle"));
    // Joints are captured right after the stop and compared 200 ms later; any tick still moving
    // the robot would change them.
    const vsim::Joints stopped = m_driver->model()->joints();
    QTest::qWait(200);
    QVERIFY(m_driver->model()->joints() == stopped);
    // Without power nothing starts again.
    QCOMPARE(m_driver->model()->command(QStringLiteral("project.start"), QJsonValue()).toInt(),
             int(RobotModel::PowerOff));
    QVERIFY(!m_driver->model()->isMoving());
}

// Every manager method the program's template offers is one the driver answers: a method it does not
// serve would leave the program waiting for a response that never comes.
void TestSimDriver::templateMethodsAreAnswered() {
    // The template's request groups sit at morlan.manager.request, each group holding its methods
    // as keys; test sends every one of them.
    const QJsonObject groups = vexa::ModuleManager::readFromJson(QStringLiteral(VEXA_XSUPPORT_TEMPLATE))
                                   .toObject()
                                   .value("morlan")
                                   .toObject()
                                   .value("manager")
                                   .toObject()
                                   .value("request")
                                   .toObject();
    QVERIFY(groups.contains("system"));
    // The project is loaded first so methods that read program data have a program to answer from.
    QCOMPARE(m_driver->model()->command(QStringLiteral("project.reload"),
                                        QJsonObject{{"path", m_project->path()}}),
             QJsonValue(0));
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        const QJsonObject methods = group.value().toObject();
        for (auto method = methods.begin(); method != methods.end(); ++method) {
            // Names take the form "group.method", for example "system.GetState".
            const QString name = group.key() + QLatin1Char('.') + method.key();
            const ModuleObject* response = ask(name);
            // An answered method leaves either a value or child nodes in the response; an empty
            // response means nothing answered.
            QVERIFY2(response->hasValue() || !response->cmobjNames().isEmpty(), qPrintable(name));
            QVERIFY2(response->getInt() != RobotModel::UnknownKey, qPrintable(name));
        }
    }
}

// A step ends exactly; a continuous jog runs while the keep-alives come and ends on the stop.
void TestSimDriver::jogsThroughManager() {
    // Step phase: axis 2, direction -1, 1 degree, so joints()[1] must end at start[1] - 0.01745
    // within 1e-9.
    RobotModel* model = m_driver->model();
    const vsim::Joints start = model->joints();
    QCOMPARE(startJog(jointJog(2, -1, 1))->getInt(1), 0);
    QVERIFY(model->isJogging());
    QTRY_VERIFY_WITH_TIMEOUT(!model->isJogging(), JogTimeoutMs);
    QVERIFY(std::abs(model->joints()[1] - (start[1] - DegToRad)) <= 1e-9);
    // A jog that ended as asked reports 0 on the next keep-alive, unlike the limit and lost
    // keep-alive ends of jogEndIsHeardOnce.
    QCOMPARE(ask(QStringLiteral("jog.Alive"))->getInt(1), 0);

    // Step 0 makes this Cartesian jog along tool Y continuous; only the keep-alives below keep it
    // running.
    const QJsonObject cartesian{{"mode", "cart"},  {"axis", "Y"}, {"dir", 1},
                                {"frame", "tool"}, {"step", 0},   {"speed", 50}};
    QCOMPARE(startJog(cartesian)->getInt(1), 0);
    QElapsedTimer held;
    held.start();
    // A keep-alive every 50 ms for three keep-alive windows; the jog must still be running
    // afterwards, so it cannot be timed out by elapsed time alone.
    while (held.elapsed() < 3 * RobotModel::KeepAliveMs) {
        QTest::qWait(50);
        QCOMPARE(ask(QStringLiteral("jog.Alive"))->getInt(1), 0);
    }
    QVERIFY(model->isJogging());
    QCOMPARE(model->data(QStringLiteral("sys.jog")).toObject().value("axis").toString(), QStringLiteral("Y"));
    QCOMPARE(ask(QStringLiteral("jog.Stop"))->getInt(1), 0);
    QVERIFY(!model->isJogging());
    // Stop must end motion at once: joints read 100 ms later are unchanged.
    const vsim::Joints stopped = model->joints();
    QTest::qWait(100);
    QVERIFY(model->joints() == stopped);
    QCOMPARE(ask(QStringLiteral("jog.Alive"))->getInt(1), 0);
}

// Refusal codes by cause: -8 auto mode, -7 power off, -4 a program running, -3 bad or missing
// fields. The last row shows numbers sent as text are parsed and accepted with 0.
void TestSimDriver::jogRefusals_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<int>("expected");

    QTest::newRow("auto mode") << "auto" << jointJog(1, 1, 0) << -8;
    QTest::newRow("power off") << "power off" << jointJog(1, 1, 0) << -7;
    QTest::newRow("a program runs") << "program" << jointJog(1, 1, 0) << -4;
    QTest::newRow("axis 9") << "" << jointJog(9, 1, 0) << -3;
    QTest::newRow("no fields") << "" << QJsonObject() << -3;
    QTest::newRow("fields as text are read")
        << "" << QJsonObject{{"mode", "joint"}, {"axis", "2"}, {"dir", "-1"}, {"step", "1"}, {"speed", "50"}}
        << 0;
}

void TestSimDriver::jogRefusals() {
    QFETCH(QString, condition);
    QFETCH(QJsonObject, fields);
    QFETCH(int, expected);
    RobotModel* model = m_driver->model();
    if (condition == QLatin1String("auto"))
        QCOMPARE(ask(QStringLiteral("system.SetMode"), QStringLiteral("auto"))->getInt(1), 0);
    if (condition == QLatin1String("power off"))
        QCOMPARE(ask(QStringLiteral("system.SetPower"), QStringLiteral("off"))->getInt(1), 0);
    if (condition == QLatin1String("program"))
        QVERIFY(startMotion());
    QCOMPARE(startJog(fields)->getInt(1), expected);
    // A jog runs exactly when it was accepted; a refusal must leave nothing moving.
    QCOMPARE(model->isJogging(), expected == 0);
    // Stops the program the "program" row started; its result is not checked.
    model->command(QStringLiteral("project.stop"), QJsonValue());
}

// The first row sets joint 1 to 169.5 degrees and then steps it 1 degree into its limit, reported
// as -5. The second runs a continuous jog with no keep-alive at all, so it ends with -9.
void TestSimDriver::jogEndIsHeardOnce_data() {
    QTest::addColumn<double>("j1"); // degrees
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("heard");

    QTest::newRow("a step into the joint's limit") << 169.5 << 1.0 << -5;
    QTest::newRow("the keep-alive stopped coming") << 0.0 << 0.0 << -9;
}

// Why a jog ended reaches the program once, on its next keep-alive.
void TestSimDriver::jogEndIsHeardOnce() {
    QFETCH(double, j1);
    QFETCH(double, step);
    QFETCH(int, heard);
    RobotModel* model = m_driver->model();
    vsim::Joints start = model->joints();
    // Only joint 1 is moved to the row's starting angle, converted to radians, before the jog
    // begins.
    start[0] = j1 * DegToRad;
    model->setJoints(start);
    QCOMPARE(startJog(jointJog(1, 1, step))->getInt(1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model->isJogging(), JogTimeoutMs);
    // The reason is given once: the first keep-alive after the end returns it and the second
    // returns 0.
    QCOMPARE(ask(QStringLiteral("jog.Alive"))->getInt(1), heard);
    QCOMPARE(ask(QStringLiteral("jog.Alive"))->getInt(1), 0);
}

// A driver going away leaves nobody to hold or stop the jog: it stops.
void TestSimDriver::detachStopsJog() {
    // Axis 3 with step 0 is continuous, so the jog would keep running without the detach.
    QCOMPARE(startJog(jointJog(3, 1, 0))->getInt(1), 0);
    QVERIFY(m_driver->model()->isJogging());
    m_driver->detach();
    QVERIFY(!m_driver->model()->isJogging());
}

// QTEST_MAIN creates the application whose event loop the qWait and QTRY waits above spin, letting
// the model's timers tick.
QTEST_MAIN(TestSimDriver)
#include "tst_sim_driver.moc"
