// The hand-held step of a move-to at the virtual controller: it runs only in manual mode with the power on,
// only while its client keeps confirming the hold, and a client whose loop stalled (a frozen window, or the
// in-process driver frozen with it) never moves the robot on when it wakes. Persistent data keeps its value
// through a reload: a pallet half filled fills on from its next slot.

#include "SimProject.h"
#include <vexa/sim/RobotModel.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

using namespace vsim;

namespace {

/// Long enough that no hold here reaches its target: J1 turns 60 degrees at 5 mm/s.
QByteArray holdModule() {
    return "MODULE hold\n"
           "GLOBAL VAR jointtarget far = j:{60,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
           "GLOBAL PROC go()\n"
           "    MoveAbsJ far, v5, fine, tool0\n"
           "ENDPROC\n"
           "ENDMODULE\n";
}

int code(const QJsonValue& answer) {
    return answer.toInt(1);
}

} // namespace

class TestSimHold : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusals_data();
    void refusals();
    void nothingRunsTheHeldStep_data();
    void nothingRunsTheHeldStep();
    void heldWhileConfirmed();
    void lostKeepAliveStops();
    void stalledLoopMovesNoMore_data();
    void stalledLoopMovesNoMore();
    void modeAndPowerEndTheHold_data();
    void modeAndPowerEndTheHold();
    void persistentValues_data();
    void persistentValues();
    void programmedSpeedIsTheCeiling();

private:
    int hold() { return code(m_model->command(QStringLiteral("project.hold"), QJsonValue())); }
    int alive() { return code(m_model->command(QStringLiteral("project.alive"), QJsonValue())); }

    QTemporaryDir m_dir;
    std::unique_ptr<RobotModel> m_model;
};

void TestSimHold::init() {
    m_model = std::make_unique<RobotModel>();
    m_model->setStepInterval(5);
    QVERIFY(writeModule(m_dir, QStringLiteral("hold.mod"), holdModule()));
    m_model->setOwnProject(m_dir.path());
    QCOMPARE(code(m_model->command(QStringLiteral("project.reload"), QJsonValue())), 0);
    QCOMPARE(code(m_model->command(QStringLiteral("project.pp.routine"), QJsonObject{{"func", "go"}})), 0);
}

void TestSimHold::refusals_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("expected");
    QTest::newRow("auto mode") << "sys.mode=auto" << int(RobotModel::AutoMode);
    QTest::newRow("power off") << "sys.power=off" << int(RobotModel::PowerOff);
    QTest::newRow("no program pointer") << "reload" << int(RobotModel::NoProgram);
    QTest::newRow("a jog runs") << "jog" << int(RobotModel::Busy);
}

// Hand-held motion runs only where the operator can hold it: manual mode, power on, nothing else moving.
void TestSimHold::refusals() {
    QFETCH(QString, setting);
    QFETCH(int, expected);
    if (setting.contains(QLatin1Char('='))) {
        const QStringList parts = setting.split(QLatin1Char('='));
        QCOMPARE(m_model->setData(parts.at(0), parts.at(1)), 0);
    } else if (setting == QLatin1String("reload")) {
        QCOMPARE(code(m_model->command(QStringLiteral("project.reload"), QJsonValue())), 0);
    } else {
        const QJsonObject jog{{"mode", "joint"}, {"axis", 1}, {"dir", 1}, {"step", 10}, {"speed", 10}};
        QCOMPARE(code(m_model->command(QStringLiteral("jog.start"), jog)), 0);
    }
    const Joints before = m_model->joints();
    QCOMPARE(hold(), expected);
    QVERIFY(!m_model->isHeld());
    if (setting != QLatin1String("jog")) {
        QTest::qWait(50);
        QCOMPARE(m_model->joints(), before);
    }
}

void TestSimHold::nothingRunsTheHeldStep_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("a test run's start") << "project.start";
    QTest::newRow("a step") << "project.next";
    QTest::newRow("a second hold") << "project.hold";
}

// A held step is the hand's alone: a run started meanwhile neither joins it nor outlives the hold.
void TestSimHold::nothingRunsTheHeldStep() {
    QFETCH(QString, key);
    QCOMPARE(hold(), 0);
    QCOMPARE(code(m_model->command(key, QJsonValue())), int(RobotModel::Busy));
    QVERIFY(m_model->isHeld());
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->isMoving(), 5 * RobotModel::KeepAliveMs);
}

void TestSimHold::heldWhileConfirmed() {
    QCOMPARE(hold(), 0);
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 4 * RobotModel::KeepAliveMs) {
        QTest::qWait(40);
        QCOMPARE(alive(), 0);
        QVERIFY(m_model->isMoving());
    }
    QVERIFY(m_model->isHeld());
    QCOMPARE(code(m_model->command(QStringLiteral("project.stop"), QJsonValue())), 0);
    QVERIFY(!m_model->isMoving());
    QCOMPARE(alive(), 0); // a stop is no fault: nothing to tell
}

// The figure: keep-alive lost to robot standing, worst of 20 holds.
void TestSimHold::lostKeepAliveStops() {
    qint64 worst = 0;
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(hold(), 0);
        QTest::qWait(30);
        QCOMPARE(alive(), 0);
        QElapsedTimer lost;
        lost.start();
        QVERIFY(QTest::qWaitFor([this] { return !m_model->isMoving(); }, 10 * RobotModel::KeepAliveMs));
        worst = std::max(worst, lost.elapsed());
        QCOMPARE(alive(), int(RobotModel::KeepAliveLost));
        QCOMPARE(alive(), 0); // told once
    }
    qInfo("keep-alive lost to robot standing: worst of 20 %lld ms (keep-alive window %d ms, figure 300 ms)",
          worst, RobotModel::KeepAliveMs);
    // A loaded machine may run the timer late; the bound here is a multiple of the figure.
    QVERIFY2(worst <= 4 * RobotModel::KeepAliveMs, qPrintable(QString::number(worst)));
}

void TestSimHold::stalledLoopMovesNoMore_data() {
    QTest::addColumn<bool>("aliveFirst"); // the client's keep-alive comes before the controller's tick
    QTest::newRow("the late keep-alive first") << true;
    QTest::newRow("the controller's tick first") << false;
}

// The loop that runs the controller stalls with the client's (the in-process driver in a frozen window):
// whatever runs first when it wakes, the hold has lapsed and the robot stays where it stood.
void TestSimHold::stalledLoopMovesNoMore() {
    QFETCH(bool, aliveFirst);
    QCOMPARE(hold(), 0);
    QTest::qWait(50);
    QCOMPARE(alive(), 0);
    QVERIFY(m_model->isMoving());
    const Joints frozen = m_model->joints();
    QThread::msleep(3 * RobotModel::KeepAliveMs); // nothing runs: no tick, no keep-alive
    if (aliveFirst) {
        QCOMPARE(alive(), int(RobotModel::KeepAliveLost));
    } else {
        QCoreApplication::processEvents();
        QCOMPARE(alive(), int(RobotModel::KeepAliveLost));
    }
    QTest::qWait(50);
    QVERIFY(!m_model->isMoving());
    QCOMPARE(m_model->joints(), frozen);
}

void TestSimHold::modeAndPowerEndTheHold_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("told");
    QTest::newRow("auto mode") << "sys.mode"
                               << "auto" << int(RobotModel::AutoMode);
    QTest::newRow("power off") << "sys.power"
                               << "off" << int(RobotModel::PowerOff);
}

void TestSimHold::modeAndPowerEndTheHold() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, told);
    QCOMPARE(hold(), 0);
    QTest::qWait(30);
    QCOMPARE(m_model->setData(key, value), 0);
    QVERIFY(!m_model->isMoving());
    const Joints stood = m_model->joints();
    QCOMPARE(alive(), told);
    QTest::qWait(50);
    QCOMPARE(m_model->joints(), stood);
}

void TestSimHold::persistentValues_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("expected");
    const QByteArray pers = "MODULE cell\nGLOBAL PERS int pal_k = 1 //next slot\nENDMODULE\n";
    QTest::newRow("PERS keeps the program's value") << pers << pers << "5";
    QTest::newRow("VAR starts from its declared value")
        << QByteArray("MODULE cell\nGLOBAL VAR int pal_k = 1\nENDMODULE\n")
        << QByteArray("MODULE cell\nGLOBAL VAR int pal_k = 1\nENDMODULE\n") << "1";
    QTest::newRow("PERS declared VAR now")
        << pers << QByteArray("MODULE cell\nGLOBAL VAR int pal_k = 1\nENDMODULE\n") << "1";
    QTest::newRow("PERS of another type now")
        << pers << QByteArray("MODULE cell\nGLOBAL PERS double pal_k = 1\nENDMODULE\n") << "1";
    QTest::newRow("PERS of another module now")
        << pers << QByteArray("MODULE other\nGLOBAL PERS int pal_k = 1\nENDMODULE\n") << "1";
}

// A reload while the controller runs keeps what the program wrote into persistent data, where the same
// module declares it again the same way; everything else starts over.
void TestSimHold::persistentValues() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), before));
    RobotModel model;
    model.setOwnProject(dir.path());
    QCOMPARE(code(model.command(QStringLiteral("project.reload"), QJsonValue())), 0);
    QCOMPARE(model.setData(QStringLiteral("data.var"), QJsonObject{{"pal_k", 5}}), 0);
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), after));
    QCOMPARE(code(model.command(QStringLiteral("project.reload"), QJsonValue())), 0);
    const QJsonObject k = model.project().variables().value(QStringLiteral("pal_k"));
    QCOMPARE(k.value(QStringLiteral("value")).toString(), expected);
    if (expected == QLatin1String("5"))
        QCOMPARE(k.value(QStringLiteral("tag")).toString(), QStringLiteral("next slot"));
}

// A straight move at v50 never passes 50 mm/s, also mid-way where its smooth start and stop is fastest, and
// keeps to the speed on average.
void TestSimHold::programmedSpeedIsTheCeiling() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("speed.mod"),
                        "MODULE speed\n"
                        "GLOBAL VAR robtarget a = p:{{500,0,600},{0.7071067811865476,0,0.7071067811865476,0}}"
                        "{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n"
                        "GLOBAL PROC lin()\n"
                        "    MoveJ a, v1000, fine, tool0\n"
                        "    MoveL Offs(a,0,0,-60), v50, fine, tool0\n"
                        "ENDPROC\nENDMODULE\n"));
    RobotModel model;
    model.setStepInterval(5);
    model.setOwnProject(dir.path());
    QCOMPARE(code(model.command(QStringLiteral("project.reload"), QJsonValue())), 0);
    QCOMPARE(code(model.command(QStringLiteral("project.pp.routine"), QJsonObject{{"func", "lin"}})), 0);
    QCOMPARE(code(model.command(QStringLiteral("project.next"), QJsonValue())), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), 10000);
    auto tcp = [&model] {
        const QJsonArray t = model.data(QStringLiteral("sys.posture")).toObject().value("trans").toArray();
        return Eigen::Vector3d(t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble()) * 1000.0;
    };
    const Eigen::Vector3d start = tcp();
    QCOMPARE(code(model.command(QStringLiteral("project.next"), QJsonValue())), 0);
    QElapsedTimer clock;
    clock.start();
    Eigen::Vector3d last = start;
    qint64 lastNs = 0;
    double fastest = 0.0;
    while (model.isMoving()) {
        QTest::qWait(100);
        const qint64 now = clock.nsecsElapsed();
        const Eigen::Vector3d here = tcp();
        fastest = std::max(fastest, (here - last).norm() / ((now - lastNs) / 1e9));
        last = here;
        lastNs = now;
    }
    const double average = (last - start).norm() / (clock.nsecsElapsed() / 1e9);
    QVERIFY2(std::abs((last - start).norm() - 60.0) < 0.01,
             qPrintable(QString::number((last - start).norm())));
    // Sampled over 100 ms, a late tick can only lower what is seen; a little slack for the timer's own.
    QVERIFY2(fastest <= 50.0 * 1.05, qPrintable(QString::number(fastest)));
    QVERIFY2(average >= 50.0 / 2.0, qPrintable(QString::number(average)));
}

QTEST_GUILESS_MAIN(TestSimHold)
#include "tst_sim_hold.moc"
