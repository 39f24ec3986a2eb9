// Jogging the virtual robot: steps that end exactly, speeds, joint limits, the reach and refusals in the
// model; the keep-alive, the stop and the jog's owner over the controller protocol.

#include "SimClient.h"
#include "SimProject.h"
#include <vexa/sim/ControllerServer.h>
#include <vexa/sim/Kinematics.h>
#include <vexa/sim/RobotModel.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vsim;

namespace {

// Requests give joint steps and speeds in degrees, while the model's joints are in radians. For
// example, a 10 degree step expects 10 × π/180 ≈ 0.1745 rad.
constexpr double DegToRad = M_PI / 180.0;
// Upper bound for every wait on a jog to end. The slowest timed step here, 10 degrees at half
// speed, takes about 0.67 s, so the bound only matters when a jog hangs.
constexpr int JogTimeoutMs = 10000;
// Waits of three or five of these intervals show that a refused or stopped jog leaves the robot
// still. lostKeepAliveStops allows one interval of lateness after the keep-alive time.
constexpr int StepIntervalMs = 20;
// Index 0 to 2 are the translations and 3 to 5 the rotations. stepIsExact relies on this order: it
// uses indexOf for the axis and index % 3 for the unit vector, so A, B and C turn about X, Y and
// Z.
const QString Axes = QStringLiteral("XYZABC");

// The joint axis is 1-based, 1 to 6; refusals shows that 0, 7 and 1.5 are rejected. dir is +1 or
// -1. A step of 0 is a held jog that runs until it is stopped. speed is a percentage, and 0 and
// 101 are rejected.
QJsonObject jointJog(int axis, int dir, double step, double speed = 100) {
    return {{"mode", "joint"}, {"axis", axis}, {"dir", dir}, {"step", step}, {"speed", speed}};
}

// The axis is one letter of Axes and the frame is "base" or "tool". The step is in millimetres for
// X, Y and Z and in degrees for A, B and C; stepIsExact scales it by 0.001 or DegToRad to match.
QJsonObject cartJog(const QString& axis, int dir, const QString& frame, double step, double speed = 100) {
    return {{"mode", "cart"}, {"axis", axis}, {"dir", dir},
            {"frame", frame}, {"step", step}, {"speed", speed}};
}

/// The tool centre point as the model reports it.
Pose tcpOf(const RobotModel& model) {
    // trans is read as metres, since stepIsExact adds millimetre steps × 0.001 to it. rot is read
    // as Euler angles and turned into a quaternion, so orientations can be compared with
    // angularDistance.
    const QJsonObject posture = model.data(QStringLiteral("sys.posture")).toObject();
    const QJsonArray t = posture.value("trans").toArray();
    const QJsonArray r = posture.value("rot").toArray();
    Pose pose;
    pose.trans = {t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble()};
    pose.rot = eulerToQuaternion({r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble()});
    return pose;
}

// The jog state object carries "active", "mode", "axis" and "last". "last" is the code the jog
// ended with, and it stays readable after the jog has stopped.
QJsonObject jogState(const RobotModel& model) {
    return model.data(QStringLiteral("sys.jog")).toObject();
}

// The keep-alive takes no parameter. It answers 0 while a jog runs or when there is nothing to
// report. The first keep-alive after a jog ended by itself answers the reason, and the next one
// answers 0 again.
int alive(RobotModel& model) {
    return model.command(QStringLiteral("jog.alive"), QJsonValue()).toInt();
}

/// Holds the jog with a keep-alive every 50 ms until it stops by itself; false when it still runs after \a
/// ms.
bool holdUntilStopped(RobotModel& model, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // Fifty milliseconds between keep-alives is enough to hold a jog: heldByKeepAlive keeps
        // one going this way for three keep-alive times.
        QTest::qWait(50);
        // Checked just before: the keep-alive must not be the one that hears why the jog ended.
        if (!model.isJogging())
            return true;
        // Any answer other than Ok gives up the hold as a failure. The caller's QVERIFY then fails
        // instead of looping until the time runs out.
        if (alive(model) != RobotModel::Ok)
            return false;
    }
    // Time ran out with the jog still running.
    return false;
}

/*!
 * Runs the event loop until the jog ends; false when it still runs after \a ms. Unlike QTest::qWait() it
 * does not sleep between events, so the model's timers fire on time.
 */
bool waitForJogEnd(RobotModel& model, int ms) {
    QEventLoop loop;
    // Quits only on a "sys.jog" change that leaves the model idle. Changes to other keys, and jog
    // updates while it still runs, keep the loop going.
    QObject::connect(&model, &RobotModel::dataChanged, &loop, [&](const QString& key) {
        if (key == QLatin1String("sys.jog") && !model.isJogging())
            loop.quit();
    });
    // Bounds the wait. The timer and the lambda both quit the same local loop, and whichever comes
    // first ends it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Checking before exec() matters: a jog that has already ended sends no more "sys.jog" change,
    // so the loop would sit out the whole timeout.
    if (model.isJogging())
        loop.exec();
    // Read after the loop, so a timeout and an end that arrived in time are told apart by the
    // model's own state.
    return !model.isJogging();
}

/// The sample project loaded, for its tool and its program.
struct Cell {
    // Members are destroyed in reverse order, so the model goes before the folder it loaded from
    // is removed.
    QTemporaryDir dir;
    RobotModel model;

    // Writes the sample module and makes its folder the model's own project. A reload with no path
    // then loads that folder, and the program pointer is set to main. Any failed step makes load()
    // return false.
    bool load() {
        if (!writeModule(dir, QStringLiteral("cell.mod"), sampleModule()))
            return false;
        model.setOwnProject(dir.path());
        return model.command(QStringLiteral("project.reload"), QJsonValue()) == 0 &&
               model.command(QStringLiteral("project.pp.main"), QJsonValue()) == 0;
    }
};

/// The controller service on a free port.
struct Service {
    // The server is given the model's address, and the model is declared first, so it exists
    // before the server and outlives it.
    RobotModel model;
    ControllerServer server{&model};

    // Port 0 lets the system pick a free port, so parallel test runs do not collide.
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
};

} // namespace

class TestSimJog : public QObject {
    Q_OBJECT
private slots:
    void stepIsExact_data();
    void stepIsExact();
    void speedOverride_data();
    void speedOverride();
    void jointLimits_data();
    void jointLimits();
    void cartesianJogStopsAtTheReach();
    void refusals_data();
    void refusals();
    void jogHoldsOffTheProgram();
    void stops_data();
    void stops();

    void heldByKeepAlive();
    void lostKeepAliveStops();
    void stepNeedsNoKeepAlive();
    void keepAliveOfAnotherClientHoldsNothing();
    void anotherClient_data();
    void anotherClient();
    void disconnectStopsTheJog_data();
    void disconnectStopsTheJog();
};

// The rows cover each joint, each translational and rotational axis, both frames and both tools.
// They use steps of 0.1, 1 and 10 and two reduced speeds.
void TestSimJog::stepIsExact_data() {
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("tool");

    QTest::newRow("J1 +0.1 deg") << jointJog(1, 1, 0.1) << "tool0";
    QTest::newRow("J2 -1 deg") << jointJog(2, -1, 1) << "tool0";
    QTest::newRow("J3 +10 deg") << jointJog(3, 1, 10) << "tool0";
    QTest::newRow("J4 -10 deg") << jointJog(4, -1, 10) << "tool0";
    QTest::newRow("J5 +1 deg, slow") << jointJog(5, 1, 1, 20) << "tool0";
    QTest::newRow("J6 -0.1 deg") << jointJog(6, -1, 0.1) << "tool0";
    QTest::newRow("X +10 mm, base") << cartJog("X", 1, "base", 10) << "tool0";
    QTest::newRow("Y -1 mm, base") << cartJog("Y", -1, "base", 1) << "tool0";
    QTest::newRow("Z +0.1 mm, base") << cartJog("Z", 1, "base", 0.1) << "tool0";
    QTest::newRow("X +10 mm, base, gripper") << cartJog("X", 1, "base", 10) << "gripper";
    QTest::newRow("X +10 mm, tool, gripper") << cartJog("X", 1, "tool", 10) << "gripper";
    QTest::newRow("Z -1 mm, tool, gripper") << cartJog("Z", -1, "tool", 1) << "gripper";
    QTest::newRow("A +10 deg, base") << cartJog("A", 1, "base", 10) << "tool0";
    QTest::newRow("B +1 deg, base") << cartJog("B", 1, "base", 1) << "tool0";
    QTest::newRow("C -1 deg, tool, gripper") << cartJog("C", -1, "tool", 1) << "gripper";
    QTest::newRow("C +10 deg, base, gripper") << cartJog("C", 1, "base", 10) << "gripper";
    QTest::newRow("A -0.1 deg, tool, slow") << cartJog("A", -1, "tool", 0.1, 5) << "tool0";
}

// A step ends exactly one step away: a joint to 1e-9 rad, the tool centre point to 1e-6 m and 1e-6 rad,
// moving only along or about its axis.
void TestSimJog::stepIsExact() {
    QFETCH(QJsonObject, request);
    QFETCH(QString, tool);
    Cell cell;
    QVERIFY(cell.load());
    RobotModel& model = cell.model;
    // Selects the tool by its plain name. dataAndWrites shows that an object with "key" works too.
    QCOMPARE(model.setData(QStringLiteral("sys.toolset"), tool), 0);
    const Joints start = model.joints();
    const Pose startTcp = tcpOf(model);

    // The jog starts synchronously: the model already reports it running before the event loop
    // turns.
    QCOMPARE(model.command(QStringLiteral("jog.start"), request).toInt(), 0);
    QVERIFY(model.isJogging());
    QCOMPARE(jogState(model).value("active").toBool(), true);
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop between checks, which is what lets the model's
    // timers advance the jog.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isJogging(), JogTimeoutMs);
    // A "last" of 0 means the step ended normally. The following keep-alive then has nothing to
    // report.
    QCOMPARE(jogState(model).value("last").toInt(), 0);
    QCOMPARE(alive(model), 0);

    const double step = request.value("step").toDouble();
    const int dir = request.value("dir").toInt();
    if (request.value("mode").toString() == QLatin1String("joint")) {
        // The request's axis is 1-based and the joint array is 0-based, so J1 is index 0.
        const size_t axis = size_t(request.value("axis").toInt() - 1);
        Joints expected = start;
        // The sign comes from dir. For example, "J2 -1 deg" expects index 1 to drop by 0.01745
        // rad.
        expected[axis] += dir * step * DegToRad;
        // Every joint is compared, so a joint step must leave the other five exactly where they
        // were.
        for (size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(
                std::abs(model.joints()[i] - expected[i]) <= 1e-9,
                qPrintable(QStringLiteral("J%1 off by %2").arg(i + 1).arg(model.joints()[i] - expected[i])));
        return;
    }
    // For example, "X" gives 0 and "C" gives 5.
    const int axis = Axes.indexOf(request.value("axis").toString());
    const bool toolFrame = request.value("frame").toString() == QLatin1String("tool");
    const Eigen::Vector3d unit = Eigen::Vector3d::Unit(axis % 3);
    Pose expected = startTcp;
    if (axis < 3) {
        // Millimetres become metres. In the tool frame the tool's own axis is first rotated into
        // the base by the start orientation. For example, "X +10 mm, base" expects trans.x to grow
        // by 0.01.
        expected.trans += (toolFrame ? Eigen::Vector3d(startTcp.rot * unit) : unit) * dir * step * 0.001;
    } else {
        // About the tool centre point: the base's axis turns from outside, the tool's own from inside.
        const Eigen::Quaterniond turn(Eigen::AngleAxisd(dir * step * DegToRad, unit));
        // The base frame multiplies the turn on the left; the tool frame multiplies it on the
        // right.
        expected.rot = toolFrame ? startTcp.rot * turn : turn * startTcp.rot;
    }
    // Both position and orientation are checked, so a translation must not turn the tool and a
    // rotation must not move its centre point.
    const Pose reached = tcpOf(model);
    QVERIFY2((reached.trans - expected.trans).norm() < 1e-6,
             qPrintable(QStringLiteral("position off by %1 m").arg((reached.trans - expected.trans).norm())));
    QVERIFY2(reached.rot.angularDistance(expected.rot) < 1e-6,
             qPrintable(
                 QStringLiteral("orientation off by %1 rad").arg(reached.rot.angularDistance(expected.rot))));
}

// Each expected time is distance ÷ (full speed × override). The rows imply full speeds of 30 deg/s
// per joint, 250 mm/s along an axis and 30 deg/s about one. For example, 10 mm at 10 % is 25 mm/s,
// which gives 0.4 s.
void TestSimJog::speedOverride_data() {
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<double>("seconds");

    QTest::newRow("joint, full speed: 30 deg/s") << jointJog(1, 1, 10, 100) << 10.0 / 30.0;
    QTest::newRow("joint, half speed") << jointJog(1, 1, 10, 50) << 10.0 / 15.0;
    QTest::newRow("along X at 10 %: 25 mm/s") << cartJog("X", 1, "base", 10, 10) << 10.0 / 25.0;
    QTest::newRow("about C at half speed: 15 deg/s") << cartJog("C", -1, "base", 10, 50) << 10.0 / 15.0;
}

// The override scales the full speed: a step takes its distance over the speed, and never less.
void TestSimJog::speedOverride() {
    QFETCH(QJsonObject, request);
    QFETCH(double, seconds);
    // -1 marks "not yet stopped". The lambda stores only the first moment the jog is seen to have
    // ended.
    double stoppedMs = -1;
    QElapsedTimer clock;
    RobotModel model;
    connect(&model, &RobotModel::dataChanged, this, [&](const QString& key) {
        if (key == QLatin1String("sys.jog") && !model.isJogging() && stoppedMs < 0)
            stoppedMs = clock.nsecsElapsed() / 1e6;
    });
    // Started before jog.start, so the measured time covers the whole step from the request on.
    clock.start();
    QCOMPARE(model.command(QStringLiteral("jog.start"), request).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stoppedMs >= 0, JogTimeoutMs);
    QCOMPARE(jogState(model).value("last").toInt(), 0);
    const QString took = QStringLiteral("%1 ms for %2 ms").arg(stoppedMs).arg(seconds * 1000);
    // One millisecond below the exact time allows for timer rounding, so a step must not finish
    // early.
    QVERIFY2(stoppedMs >= seconds * 1000 - 1, qPrintable(took));
    // The 250 ms margin above the exact time allows for event-loop and timer lateness.
    QVERIFY2(stoppedMs <= seconds * 1000 + 250, qPrintable(took));
}

// from and to are in degrees. answer is what jog.start returns, and heard is what the first
// keep-alive afterwards returns.
void TestSimJog::jointLimits_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("from"); // degrees
    QTest::addColumn<int>("dir");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("answer");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("heard"); // what the next keep-alive hears

    // The rows show these limits: J1 upper 170°, J2 lower -90°, J3 upper 80°, J4 lower -180° and
    // J5 lower -120°. For example, J1 at 165° with a 10° step would reach 175°, so it stops at
    // 170° and reports -5. Refused rows report 0 later, because no jog ever ran.
    QTest::newRow("J1 steps into its upper limit") << 1 << 165.0 << 1 << 10.0 << 0 << 170.0 << -5;
    QTest::newRow("J2 held into its lower limit") << 2 << -85.0 << -1 << 0.0 << 0 << -90.0 << -5;
    QTest::newRow("J5 small step past its lower limit") << 5 << -119.95 << -1 << 0.1 << 0 << -120.0 << -5;
    QTest::newRow("J3 at its upper limit, outward") << 3 << 80.0 << 1 << 1.0 << -5 << 80.0 << 0;
    QTest::newRow("J4 at its lower limit, held outward") << 4 << -180.0 << -1 << 0.0 << -5 << -180.0 << 0;
    // J6 starting at 365°, beyond its limit, is still allowed one degree back inward, to 364°.
    QTest::newRow("J6 beyond its limit, back inward") << 6 << 365.0 << -1 << 1.0 << 0 << 364.0 << 0;
    QTest::newRow("J1 at its upper limit, inward") << 1 << 170.0 << -1 << 10.0 << 0 << 160.0 << 0;
}

// A jog stops exactly at the joint's limit and says so once; one that starts there going out is refused.
void TestSimJog::jointLimits() {
    QFETCH(int, axis);
    QFETCH(double, from);
    QFETCH(int, dir);
    QFETCH(double, step);
    QFETCH(int, answer);
    QFETCH(double, to);
    QFETCH(int, heard);
    RobotModel model;
    Joints start = model.joints();
    start[size_t(axis - 1)] = from * DegToRad;
    // Only the tested joint is moved away from the model's default posture; the others keep their
    // defaults.
    model.setJoints(start);

    QCOMPARE(model.command(QStringLiteral("jog.start"), jointJog(axis, dir, step)).toInt(), answer);
    // A held jog, with step 0, needs keep-alives to reach its limit. A step ends by itself. A
    // refused held row passes at once because nothing is jogging.
    if (step == 0)
        QVERIFY(holdUntilStopped(model, JogTimeoutMs));
    else
        QTRY_VERIFY_WITH_TIMEOUT(!model.isJogging(), JogTimeoutMs);
    Joints expected = start;
    expected[size_t(axis - 1)] = to * DegToRad;
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(std::abs(model.joints()[i] - expected[i]) <= 1e-9, qPrintable(QString::number(i + 1)));
    // Read from the state first: reading "sys.jog" does not use up the reason, and the keep-alive
    // still hears it once.
    QCOMPARE(jogState(model).value("last").toInt(), heard);
    QCOMPARE(alive(model), heard);
    QCOMPARE(alive(model), 0);
}

// Along X the tool centre point keeps a straight line and its orientation until the arm runs out of reach;
// there the jog stops and says so. Back it goes; a pose beyond the reach is refused at once.
void TestSimJog::cartesianJogStopsAtTheReach() {
    RobotModel model;
    const Pose start = tcpOf(model);
    QList<Pose> path;
    connect(&model, &RobotModel::dataChanged, this, [&](const QString& key) {
        if (key == QLatin1String("sys.posture"))
            path.append(tcpOf(model));
    });
    // A held jog along base X with no end of its own. Only the reach can stop it.
    QCOMPARE(model.command(QStringLiteral("jog.start"), cartJog("X", 1, "base", 0)).toInt(), 0);
    QVERIFY(holdUntilStopped(model, JogTimeoutMs));
    // Reaching the edge of the workspace is reported as Unreachable, once, to the next keep-alive.
    QCOMPARE(alive(model), int(RobotModel::Unreachable));
    QCOMPARE(alive(model), 0);

    // More than ten posture updates show that the tool moved in many small steps, not in one jump.
    QVERIFY(path.size() > 10);
    double x = start.trans.x();
    // Every intermediate posture keeps Y, Z and the orientation within 1e-6, and X never goes
    // back.
    for (const Pose& p : qAsConst(path)) {
        QVERIFY(std::abs(p.trans.y() - start.trans.y()) < 1e-6 &&
                std::abs(p.trans.z() - start.trans.z()) < 1e-6);
        QVERIFY(p.rot.angularDistance(start.rot) < 1e-6);
        QVERIFY(p.trans.x() >= x);
        x = p.trans.x();
    }
    // The travel must exceed 0.3 m, so the jog did not stop early for a reason other than the
    // reach.
    QVERIFY2(x - start.trans.x() > 0.3, qPrintable(QString::number(x - start.trans.x())));
    const Joints reached = model.joints();
    // The pose where the jog stopped is still within every joint's limits from
    // Kinematics::limits().
    for (size_t i = 0; i < reached.size(); ++i) {
        QVERIFY(reached[i] >= Kinematics::limits()[i].lower);
        QVERIFY(reached[i] <= Kinematics::limits()[i].upper);
    }

    QCOMPARE(model.command(QStringLiteral("jog.start"), cartJog("X", -1, "base", 10)).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isJogging(), JogTimeoutMs);
    QCOMPARE(jogState(model).value("last").toInt(), 0);
    // The 10 mm step back ends 0.01 m short of the furthest X reached.
    QVERIFY(std::abs(tcpOf(model).trans.x() - (x - 0.01)) < 1e-6);

    // The arm stretched straight up: no higher pose keeps the orientation.
    const Joints stretched{0.0, 0.0, -M_PI / 2, 0.0, 0.5, 0.0};
    model.setJoints(stretched);
    // Refused before any motion, so the robot neither jogs nor moves; the joints are compared
    // exactly.
    QCOMPARE(model.command(QStringLiteral("jog.start"), cartJog("Z", 1, "base", 1)).toInt(),
             int(RobotModel::Unreachable));
    QVERIFY(!model.isJogging());
    QVERIFY(model.joints() == stretched);
}

void TestSimJog::refusals_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QJsonValue>("request");
    QTest::addColumn<int>("expected");

    const QJsonObject joint = jointJog(1, 1, 0);
    const QJsonObject cart = cartJog("X", 1, "base", 1);
    // The request is taken by value, so the shared joint and cart objects stay unchanged between
    // rows. An Undefined value removes the key instead of setting it.
    auto with = [](QJsonObject request, const QString& key, const QJsonValue& value) {
        if (value.isUndefined())
            request.remove(key);
        else
            request.insert(key, value);
        return QJsonValue(request);
    };
    // Each condition row uses a request that is otherwise valid, so only the condition can cause
    // the refusal. Each condition is tried with both a joint and a Cartesian request.
    QTest::newRow("auto mode") << "auto" << QJsonValue(joint) << -8;
    QTest::newRow("auto mode, Cartesian step") << "auto" << QJsonValue(cart) << -8;
    QTest::newRow("power off") << "power off" << QJsonValue(joint) << -7;
    QTest::newRow("power off, Cartesian step") << "power off" << QJsonValue(cart) << -7;
    QTest::newRow("a program runs") << "program" << QJsonValue(joint) << -4;
    QTest::newRow("a program runs, Cartesian step") << "program" << QJsonValue(cart) << -4;

    // With no condition set, every malformed request answers -3. Steps of 5 and -1 are rejected,
    // while the other tests use 0, 0.1, 1 and 10. A speed must be a number from 1 to 100.
    QTest::newRow("not an object") << "" << QJsonValue(QJsonArray{1, 1}) << -3;
    QTest::newRow("unknown mode") << "" << with(joint, "mode", "world") << -3;
    QTest::newRow("no mode") << "" << with(joint, "mode", QJsonValue::Undefined) << -3;
    QTest::newRow("joint axis 0") << "" << with(joint, "axis", 0) << -3;
    QTest::newRow("joint axis 7") << "" << with(joint, "axis", 7) << -3;
    QTest::newRow("joint axis 1.5") << "" << with(joint, "axis", 1.5) << -3;
    QTest::newRow("joint axis named X") << "" << with(joint, "axis", "X") << -3;
    QTest::newRow("Cartesian axis by number") << "" << with(cart, "axis", 1) << -3;
    QTest::newRow("Cartesian axis Q") << "" << with(cart, "axis", "Q") << -3;
    QTest::newRow("dir 0") << "" << with(joint, "dir", 0) << -3;
    QTest::newRow("dir 2") << "" << with(cart, "dir", 2) << -3;
    QTest::newRow("no dir") << "" << with(joint, "dir", QJsonValue::Undefined) << -3;
    QTest::newRow("frame world") << "" << with(cart, "frame", "world") << -3;
    QTest::newRow("step 5") << "" << with(cart, "step", 5) << -3;
    QTest::newRow("step -1") << "" << with(joint, "step", -1) << -3;
    QTest::newRow("no step") << "" << with(joint, "step", QJsonValue::Undefined) << -3;
    QTest::newRow("speed 0") << "" << with(joint, "speed", 0) << -3;
    QTest::newRow("speed 101") << "" << with(cart, "speed", 101) << -3;
    QTest::newRow("no speed") << "" << with(joint, "speed", QJsonValue::Undefined) << -3;
    QTest::newRow("speed as a word") << "" << with(joint, "speed", "fast") << -3;
}

// A refused jog does not start: nothing moves and the jog state stays idle.
void TestSimJog::refusals() {
    QFETCH(QString, condition);
    QFETCH(QJsonValue, request);
    QFETCH(int, expected);
    Cell cell;
    QVERIFY(cell.load());
    RobotModel& model = cell.model;
    if (condition == QLatin1String("auto"))
        QCOMPARE(model.setData(QStringLiteral("sys.mode"), QStringLiteral("auto")), 0);
    if (condition == QLatin1String("power off"))
        QCOMPARE(model.setData(QStringLiteral("sys.power"), QStringLiteral("off")), 0);
    if (condition == QLatin1String("program")) {
        // The program must really be moving; otherwise the refusal would not show that a running
        // program blocks the jog.
        QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
        QVERIFY(model.isMoving());
    }
    const Joints before = model.joints();

    QCOMPARE(model.command(QStringLiteral("jog.start"), request).toInt(), expected);
    QVERIFY(!model.isJogging());
    QCOMPARE(jogState(model).value("active").toBool(), false);
    // In the program case the joints are not compared, because the program moves them. Stopping it
    // leaves the model idle at the end.
    if (condition == QLatin1String("program")) {
        QVERIFY(model.isMoving()); // the program runs on undisturbed
        model.command(QStringLiteral("project.stop"), QJsonValue());
        return;
    }
    // Three step intervals give a jog that had started anyway time to move the joints.
    QTest::qWait(3 * StepIntervalMs);
    QVERIFY(model.joints() == before);
}

// While a jog moves the robot a program cannot start, step or step back; after the jog it can.
void TestSimJog::jogHoldsOffTheProgram() {
    Cell cell;
    QVERIFY(cell.load());
    RobotModel& model = cell.model;
    // Ten degrees at 1 % of 30 deg/s takes about 33 s, so the jog is still running for every check
    // below.
    QCOMPARE(model.command(QStringLiteral("jog.start"), jointJog(1, 1, 10, 1)).toInt(), 0);
    for (const char* command : {"project.start", "project.next", "project.prev"})
        QCOMPARE(model.command(QLatin1String(command), QJsonValue()).toInt(), int(RobotModel::Busy));
    QVERIFY(model.isJogging());
    // A jog neither counts as program motion nor makes "sys.state" read "busy".
    QVERIFY(!model.isMoving());
    QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
    // Once the jog is stopped, the same start that was refused a moment ago succeeds.
    QCOMPARE(model.command(QStringLiteral("jog.stop"), QJsonValue()).toInt(), 0);
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    QVERIFY(model.isMoving());
    // And a jog waits for the program.
    QCOMPARE(model.command(QStringLiteral("jog.start"), jointJog(1, 1, 0)).toInt(), int(RobotModel::Busy));
    model.command(QStringLiteral("project.stop"), QJsonValue());
}

// Explicit stops leave nothing to report. Power off and auto mode report -7 and -8, the same codes
// refusals pairs with those conditions.
void TestSimJog::stops_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("heard");

    QTest::newRow("jog.stop") << "jog.stop" << 0;
    QTest::newRow("project.stop") << "project.stop" << 0;
    QTest::newRow("power off") << "power off" << -7;
    QTest::newRow("auto mode") << "auto mode" << -8;
}

// Every stop ends a running jog at once, before anything else happens, and the robot stays where it is.
void TestSimJog::stops() {
    QFETCH(QString, action);
    QFETCH(int, heard);
    RobotModel model;
    const Joints start = model.joints();
    // A held tool-frame Y jog, step 0, that runs until something stops it.
    QCOMPARE(model.command(QStringLiteral("jog.start"), cartJog("Y", 1, "tool", 0)).toInt(), 0);
    // Waiting until the joints change proves that the jog really moves before it is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(model.joints() != start, JogTimeoutMs);
    // The keep-alive answers 0 while the jog runs, and it also keeps the jog from timing out
    // before the stop below.
    QCOMPARE(alive(model), 0);

    if (action == QLatin1String("power off"))
        QCOMPARE(model.setData(QStringLiteral("sys.power"), QStringLiteral("off")), 0);
    else if (action == QLatin1String("auto mode"))
        QCOMPARE(model.setData(QStringLiteral("sys.mode"), QStringLiteral("auto")), 0);
    else
        QCOMPARE(model.command(action, QJsonValue()).toInt(), 0);
    // Checked straight after the action, without turning the event loop, so the jog must end
    // inside that call.
    QVERIFY(!model.isJogging());
    QCOMPARE(jogState(model).value("active").toBool(), false);
    QCOMPARE(jogState(model).value("last").toInt(), heard);
    const Joints stopped = model.joints();
    QTest::qWait(5 * StepIntervalMs);
    QVERIFY(model.joints() == stopped);
    // The reason is heard once, by the first keep-alive, and after that the answer is 0.
    QCOMPARE(alive(model), heard);
    QCOMPARE(alive(model), 0);
}

// ---- over the controller protocol ------------------------------------------------------------------

// Pressed, held by keep-alives well past the time one lasts, released: the joint moves at its speed only
// while held.
void TestSimJog::heldByKeepAlive() {
    Service service;
    QVERIFY(service.listen());
    Client client;
    QVERIFY(client.connectTo(service.server));
    RobotModel& model = service.model;
    const Joints start = model.joints();

    QElapsedTimer held;
    held.start();
    QCOMPARE(client.command("jog.start", jointJog(1, 1, 0)), QJsonValue(0));
    // The state names the jog's mode and axis as requested, and "last" starts at 0.
    const QJsonObject state = client.get("sys.jog").toObject();
    QCOMPARE(state.value("active"), QJsonValue(true));
    QCOMPARE(state.value("mode"), QJsonValue("joint"));
    QCOMPARE(state.value("axis"), QJsonValue(1));
    QCOMPARE(state.value("last"), QJsonValue(0));
    // Holds the jog for three keep-alive times with a keep-alive every 50 ms; each one must be
    // answered 0.
    while (held.elapsed() < 3 * RobotModel::KeepAliveMs) {
        QTest::qWait(50);
        QCOMPARE(client.command("jog.alive"), QJsonValue(0));
    }
    QVERIFY(model.isJogging());
    const double seconds = held.elapsed() / 1000.0;
    const double moved = (model.joints()[0] - start[0]) / DegToRad;
    // At the 30 deg/s full speed, for example, 0.9 s held allows between 22.5° and 27°. The 0.15 s
    // margin allows for a late start; the upper bound says the joint never goes faster than full
    // speed.
    QVERIFY2(moved > 30.0 * (seconds - 0.15) && moved <= 30.0 * seconds, qPrintable(QString::number(moved)));
    // Joint jogging moves only J1; the other joints are compared exactly.
    for (size_t i = 1; i < start.size(); ++i)
        QCOMPARE(model.joints()[i], start[i]);

    QCOMPARE(client.command("jog.stop"), QJsonValue(0));
    QVERIFY(!model.isJogging());
    const Joints stopped = model.joints();
    QTest::qWait(5 * StepIntervalMs);
    QVERIFY(model.joints() == stopped);
    // An explicit stop leaves nothing for the keep-alive to report.
    QCOMPARE(client.command("jog.alive"), QJsonValue(0));
    QCOMPARE(client.get("sys.jog").toObject().value("active"), QJsonValue(false));
}

// Without a keep-alive the jog stops KeepAliveMs after the last one, within one step interval; the next
// keep-alive hears why, once.
void TestSimJog::lostKeepAliveStops() {
    double stoppedMs = -1;
    QElapsedTimer clock;
    Service service;
    QVERIFY(service.listen());
    Client client;
    QVERIFY(client.connectTo(service.server));
    RobotModel& model = service.model;
    connect(&model, &RobotModel::dataChanged, this, [&](const QString& key) {
        if (key == QLatin1String("sys.jog") && !model.isJogging() && stoppedMs < 0)
            stoppedMs = clock.nsecsElapsed() / 1e6;
    });

    // A held J2 jog, kept alive by four keep-alives 50 ms apart.
    QCOMPARE(client.command("jog.start", jointJog(2, -1, 0)), QJsonValue(0));
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(50);
        QCOMPARE(client.command("jog.alive"), QJsonValue(0));
    }
    clock.start(); // before the last keep-alive leaves
    QCOMPARE(client.command("jog.alive"), QJsonValue(0));
    const double answeredMs = clock.nsecsElapsed() / 1e6; // after it arrived
    const Joints held = model.joints();
    // Waits with waitForJogEnd rather than qWait, so the end is timed without sleeping between
    // events.
    QVERIFY(waitForJogEnd(model, JogTimeoutMs));
    QVERIFY(model.joints() != held); // it moved on meanwhile
    const QString when = QStringLiteral("stopped %1 ms after the keep-alive").arg(stoppedMs - answeredMs);
    // Measured from before the last keep-alive was sent, so the jog must not stop before a full
    // keep-alive time has passed.
    QVERIFY2(stoppedMs >= RobotModel::KeepAliveMs - 1, qPrintable(when));
    // Measured from the keep-alive's answer, the jog may end at most one step interval after the
    // keep-alive time.
    QVERIFY2(stoppedMs - answeredMs <= RobotModel::KeepAliveMs + StepIntervalMs, qPrintable(when));

    const Joints stopped = model.joints();
    QTest::qWait(5 * StepIntervalMs);
    QVERIFY(model.joints() == stopped);
    // The state keeps KeepAliveLost as the reason. Reading it does not use it up: the keep-alive
    // still hears it once, then 0.
    QCOMPARE(client.get("sys.jog").toObject().value("last"), QJsonValue(int(RobotModel::KeepAliveLost)));
    QCOMPARE(client.command("jog.alive"), QJsonValue(int(RobotModel::KeepAliveLost)));
    QCOMPARE(client.command("jog.alive"), QJsonValue(0));
}

// A step outlasting the keep-alive time ends by itself, whole, without any keep-alive.
void TestSimJog::stepNeedsNoKeepAlive() {
    Service service;
    QVERIFY(service.listen());
    Client client;
    QVERIFY(client.connectTo(service.server));
    RobotModel& model = service.model;
    const Joints start = model.joints();
    QElapsedTimer clock;
    clock.start();
    // Ten degrees at full speed takes about 333 ms. The check below makes sure this outlasts the
    // keep-alive time, and no keep-alive is sent meanwhile.
    QCOMPARE(client.command("jog.start", jointJog(3, 1, 10)), QJsonValue(0));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isJogging(), JogTimeoutMs);
    QVERIFY(clock.elapsed() > RobotModel::KeepAliveMs);
    // The step ends whole: J3 is exactly 10 degrees further, within 1e-9 rad.
    QVERIFY(std::abs(model.joints()[2] - (start[2] + 10 * DegToRad)) <= 1e-9);
    QCOMPARE(client.command("jog.alive"), QJsonValue(0));
}

// Only the jog's own client holds it: another one's keep-alives are answered Busy and do not keep it going,
// nor does that client hear why it stopped.
void TestSimJog::keepAliveOfAnotherClientHoldsNothing() {
    Service service;
    QVERIFY(service.listen());
    Client owner;
    Client other;
    QVERIFY(owner.connectTo(service.server));
    QVERIFY(other.connectTo(service.server));
    RobotModel& model = service.model;

    QElapsedTimer clock;
    clock.start();
    // The owner sends no keep-alive after starting the held jog, so only the other client's
    // keep-alives could extend it.
    QCOMPARE(owner.command("jog.start", cartJog("Z", -1, "base", 0)), QJsonValue(0));
    int refused = 0;
    while (model.isJogging() && clock.elapsed() < JogTimeoutMs) {
        QTest::qWait(50);
        // The other client's keep-alive must be answered either Busy or 0. An answer of 0 is only
        // allowed once the jog has ended.
        const QJsonValue answer = other.command("jog.alive");
        // Busy while the jog ran when it arrived; it cannot have started again since.
        QVERIFY(answer == QJsonValue(int(RobotModel::Busy)) ||
                (answer == QJsonValue(0) && !model.isJogging()));
        // The bool adds 1 for each Busy answer. At least one shows that the other client was heard
        // while the jog ran.
        refused += answer == QJsonValue(int(RobotModel::Busy));
    }
    QVERIFY(!model.isJogging());
    QVERIFY(refused > 0);
    // The jog ended within the keep-alive time plus 150 ms from the start, so the other client's
    // keep-alives did not extend it.
    QVERIFY2(clock.elapsed() < RobotModel::KeepAliveMs + 150, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(other.command("jog.alive"), QJsonValue(0));
    // Only the owner hears KeepAliveLost. The other client's keep-alive answered 0 just before.
    QCOMPARE(owner.command("jog.alive"), QJsonValue(int(RobotModel::KeepAliveLost)));
}

void TestSimJog::anotherClient_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stops");

    // The other client's own jog is refused with -4 and the owner's jog goes on. A stop from
    // either client ends the jog.
    QTest::newRow("its jog is refused") << "jog.start" << -4 << false;
    QTest::newRow("its jog.stop wins") << "jog.stop" << 0 << true;
    QTest::newRow("its project.stop wins") << "project.stop" << 0 << true;
}

// While one client jogs, another cannot take the robot over; any client's stop ends the jog at once.
void TestSimJog::anotherClient() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, stops);
    Service service;
    QVERIFY(service.listen());
    Client owner;
    Client other;
    QVERIFY(owner.connectTo(service.server));
    QVERIFY(other.connectTo(service.server));
    RobotModel& model = service.model;

    QCOMPARE(owner.command("jog.start", jointJog(6, 1, 0)), QJsonValue(0));
    // Only the jog.start row needs a parameter, a held Cartesian jog. The stop commands get none.
    const QJsonValue param =
        command == QLatin1String("jog.start") ? QJsonValue(cartJog("Z", 1, "base", 0)) : QJsonValue();
    QCOMPARE(other.command(command, param), QJsonValue(answer));
    // Checked right after the answer: the jog runs exactly when the command was not a stop.
    QCOMPARE(model.isJogging(), !stops);
    // "mode" stays "joint" in every row. A refused start does not replace the owner's jog, and the
    // state keeps the mode after a stop.
    QCOMPARE(model.data(QStringLiteral("sys.jog")).toObject().value("mode").toString(),
             QStringLiteral("joint"));
    // The owner's keep-alive answers 0 in every row: either the jog still runs, or a stop ended
    // it, which reports nothing.
    QCOMPARE(owner.command("jog.alive"), QJsonValue(0));
    model.command(QStringLiteral("jog.stop"), QJsonValue());
}

void TestSimJog::disconnectStopsTheJog_data() {
    QTest::addColumn<bool>("joggerLeaves");
    QTest::newRow("the jogging client leaves") << true;
    QTest::newRow("an onlooker leaves") << false;
}

// A step at 1 % takes half a minute and needs no keep-alive: only its client leaving stops it.
void TestSimJog::disconnectStopsTheJog() {
    QFETCH(bool, joggerLeaves);
    Service service;
    QVERIFY(service.listen());
    auto jogger = std::make_unique<Client>();
    auto onlooker = std::make_unique<Client>();
    QVERIFY(jogger->connectTo(service.server));
    QVERIFY(onlooker->connectTo(service.server));
    RobotModel& model = service.model;
    // Ten degrees at 1 % takes about 33 s, far longer than the test waits, so only a stop can end
    // it.
    QCOMPARE(jogger->command("jog.start", jointJog(1, -1, 10, 1)), QJsonValue(0));

    // A reference to the chosen pointer, so resetting it really destroys that client.
    std::unique_ptr<Client>& leaving = joggerLeaves ? jogger : onlooker;
    leaving->socket.disconnectFromHost();
    leaving.reset();
    if (joggerLeaves) {
        // When the jogging client leaves, the jog must end within 2 s and the robot stay still.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isJogging(), 2000);
        const Joints stopped = model.joints();
        QTest::qWait(5 * StepIntervalMs);
        QVERIFY(model.joints() == stopped);
    } else {
        // Two keep-alive times pass without any keep-alive, yet the step goes on: neither the
        // missing keep-alives nor an onlooker's departure end it.
        QTest::qWait(2 * RobotModel::KeepAliveMs);
        QVERIFY(model.isJogging());
        model.command(QStringLiteral("jog.stop"), QJsonValue());
    }
}

// QTEST_MAIN supplies main(). The moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestSimJog)
#include "tst_sim_jog.moc"
