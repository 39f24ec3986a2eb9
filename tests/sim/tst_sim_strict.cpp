// The virtual controller is as strict as a real one: a load refuses what it cannot run with the file, the
// line and the reason, and keeps the project it held; a motion is checked before it starts; arithmetic out of
// its type's range stops the program; long work between motions goes on in slices, so a stop is answered.

#include "SimProject.h"
#include <vexa/sim/Expression.h>
#include <vexa/sim/RobotModel.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

using namespace vsim;

namespace {

/// A module "cell" with numbers k (int), x (double), an array d, a joint target home in reach and a routine
/// holding \a body.
QByteArray cellModule(const QByteArray& body, const QByteArray& data = QByteArray()) {
    return "MODULE cell\n"
           "GLOBAL VAR int k = 1\n"
           "GLOBAL VAR double x = 2.5\n"
           "GLOBAL CONST double d{2,2} = [[1,2],[3,4]]\n"
           "GLOBAL VAR jointtarget home = j:{0,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n" +
           data + "GLOBAL PROC go()\n" + body + "\nENDPROC\nENDMODULE\n";
}

int code(const QJsonValue& answer) {
    return answer.toInt(1);
}

/// A model whose own project is \a dir, loaded once.
struct Cell {
    QTemporaryDir dir;
    RobotModel model;

    int reload() { return code(model.command(QStringLiteral("project.reload"), QJsonValue())); }
    int pointTo(const QString& routine) {
        return code(model.command(QStringLiteral("project.pp.routine"), QJsonObject{{"func", routine}}));
    }
    QString loadError() const { return model.data(QStringLiteral("project.error")).toString(); }
};

} // namespace

class TestSimStrict : public QObject {
    Q_OBJECT
private slots:
    void loadRefuses_data();
    void loadRefuses();
    void clashesBetweenModules();
    void motionIsCheckedFirst_data();
    void motionIsCheckedFirst();
    void arithmeticOutOfRangeStops_data();
    void arithmeticOutOfRangeStops();
    void deepNestingIsRefusedNotACrash();
    void stopIsAnsweredDuringLongWork();
    void reachCheckLeavesTheLoopItsTurns();
};

void TestSimStrict::loadRefuses_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("where"); // file:line
    QTest::addColumn<QString>("reason");
    // The routine's first line is line 7 of the module, a declaration of the data line 6.
    QTest::newRow("an instruction it does not run") << QByteArray("FooBar 1;") << QByteArray() << "cell.mod:7"
                                                    << "does not run \"FooBar\"";
    QTest::newRow("a wait it does not run") << QByteArray("WaitTime 1") << QByteArray() << "cell.mod:7"
                                            << "does not run \"WaitTime\"";
    QTest::newRow("a call") << QByteArray("go;") << QByteArray() << "cell.mod:7"
                            << "does not run \"go\"";
    QTest::newRow("a jump to no label") << QByteArray("GOTO nowhere") << QByteArray() << "cell.mod:7"
                                        << "label nowhere is not in the routine go";
    QTest::newRow("an unknown counter") << QByteArray("Incr nothing") << QByteArray() << "cell.mod:7"
                                        << "nothing is not declared";
    QTest::newRow("a typo under IF") << QByteArray("IF kk > 5 k := 1") << QByteArray() << "cell.mod:7"
                                     << "kk is not declared";
    QTest::newRow("an array written whole") << QByteArray("d := 1") << QByteArray() << "cell.mod:7"
                                            << "d is an array";
    QTest::newRow("a broken expression") << QByteArray("x := (1 +") << QByteArray() << "cell.mod:7"
                                         << "is not an expression";
    QTest::newRow("a guard without comparison") << QByteArray("IF k GOTO top") << QByteArray() << "cell.mod:7"
                                                << "compares nothing";
    QTest::newRow("a motion with an empty speed")
        << QByteArray("MoveAbsJ home,,fine,tool0") << QByteArray() << "cell.mod:7"
        << "argument of the motion is empty";
    QTest::newRow("a motion to no target")
        << QByteArray("MoveAbsJ there, v100, fine, tool0") << QByteArray() << "cell.mod:7"
        << "target there is not declared";
    QTest::newRow("a Offs with two offsets")
        << QByteArray("MoveJ Offs(home, 1, 2), v100, fine, tool0") << QByteArray() << "cell.mod:7"
        << "takes three offsets, not 2";
    QTest::newRow("a position with nan") << QByteArray()
                                         << QByteArray("GLOBAL VAR robtarget p = p:{{nan,0,600},{1,0,0,0}}"
                                                       "{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n")
                                         << "cell.mod:6"
                                         << "\"nan\" is not a finite number";
    QTest::newRow("a joint target short of a number")
        << QByteArray() << QByteArray("GLOBAL VAR jointtarget j = j:{10,x,30,0,0}{EJ 0,0,0,0,0,0}\n")
        << "cell.mod:6"
        << "j: 5 numbers where 6 belong";
    QTest::newRow("a joint target with a word")
        << QByteArray() << QByteArray("GLOBAL VAR jointtarget j = j:{10,x,30,0,0,0}{EJ 0,0,0,0,0,0}\n")
        << "cell.mod:6"
        << "\"x\" is not a finite number";
    QTest::newRow("a joint target of 1e999")
        << QByteArray() << QByteArray("GLOBAL VAR jointtarget j = j:{1e999,0,0,0,0,0}{EJ 0,0,0,0,0,0}\n")
        << "cell.mod:6"
        << "\"1e999\" is not a finite number";
    QTest::newRow("an int out of range")
        << QByteArray() << QByteArray("GLOBAL VAR int big = 99999999999\n") << "cell.mod:6"
        << "not a whole number of the int range";
    QTest::newRow("a name declared twice in one module")
        << QByteArray() << QByteArray("GLOBAL VAR int k = 2\n") << "cell.mod:6"
        << "the name k is declared twice";
}

// Each refusal names the file and line and why; the project held before stays, and so does its pointer.
void TestSimStrict::loadRefuses() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, data);
    QFETCH(QString, where);
    QFETCH(QString, reason);
    Cell cell;
    QVERIFY(writeModule(cell.dir, QStringLiteral("cell.mod"),
                        cellModule("top:\nMoveAbsJ home, v100, fine, tool0")));
    cell.model.setOwnProject(cell.dir.path());
    QCOMPARE(cell.reload(), 0);
    QCOMPARE(cell.loadError(), QString());
    QVERIFY(writeModule(cell.dir, QStringLiteral("cell.mod"),
                        cellModule(body.isEmpty() ? QByteArray("top:") : body, data)));
    QCOMPARE(cell.reload(), int(RobotModel::LoadRefused));
    const QString error = cell.loadError();
    QVERIFY2(error.startsWith(where + QStringLiteral(": ")) && error.contains(reason), qPrintable(error));
    // The project held before runs on.
    QCOMPARE(cell.pointTo(QStringLiteral("go")), 0);
    QCOMPARE(cell.model.project().routine(QStringLiteral("go"))->lines.size(), 2);
}

// Two modules, each fine alone, that both declare one global name or routine: refused, naming both places.
void TestSimStrict::clashesBetweenModules() {
    Cell cell;
    QVERIFY(writeModule(cell.dir, QStringLiteral("a.mod"),
                        "MODULE a\nGLOBAL VAR double speed = 1\nPROC main()\nENDPROC\nENDMODULE\n"));
    QVERIFY(writeModule(cell.dir, QStringLiteral("b.mod"),
                        "MODULE b\n\nGLOBAL VAR double speed = 2\nPROC main()\nENDPROC\nENDMODULE\n"));
    cell.model.setOwnProject(cell.dir.path());
    QCOMPARE(cell.reload(), int(RobotModel::LoadRefused));
    const QString error = cell.loadError();
    QVERIFY2(error.contains(QStringLiteral("b.mod:3: the name speed is declared twice: here and at a.mod:2")),
             qPrintable(error));
    QVERIFY2(
        error.contains(QStringLiteral("b.mod:4: the routine main is declared twice: here and at a.mod:3")),
        qPrintable(error));
}

void TestSimStrict::motionIsCheckedFirst_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("J2 past its limit") << QByteArray("j:{0,170,0,0,0,0}{EJ 0,0,0,0,0,0}");
    QTest::newRow("J5 past its limit") << QByteArray("j:{0,20,30,0,170,0}{EJ 0,0,0,0,0,0}");
    QTest::newRow("J1 at 720 degrees") << QByteArray("j:{720,20,30,0,40,0}{EJ 0,0,0,0,0,0}");
}

// A target past a joint's travel is refused when the motion would start: the robot stands.
void TestSimStrict::motionIsCheckedFirst() {
    QFETCH(QByteArray, target);
    Cell cell;
    QVERIFY(writeModule(
        cell.dir, QStringLiteral("cell.mod"),
        cellModule("MoveAbsJ far, v1000, fine, tool0", "GLOBAL VAR jointtarget far = " + target + "\n")));
    cell.model.setOwnProject(cell.dir.path());
    QCOMPARE(cell.reload(), 0);
    QCOMPARE(cell.pointTo(QStringLiteral("go")), 0);
    const Joints before = cell.model.joints();
    QCOMPARE(code(cell.model.command(QStringLiteral("project.start"), QJsonValue())),
             int(RobotModel::Unreachable));
    QTest::qWait(50);
    QVERIFY(!cell.model.isMoving());
    QCOMPARE(cell.model.joints(), before);
}

void TestSimStrict::arithmeticOutOfRangeStops_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("k"); // k after the fault: unchanged
    QTest::newRow("Incr at the largest int") << QByteArray("k := 2147483647\nIncr k") << "2147483647";
    QTest::newRow("1e300 into an int") << QByteArray("k := 1e300") << "1";
    QTest::newRow("a fraction into an int") << QByteArray("k := 1.5") << "1";
}

void TestSimStrict::arithmeticOutOfRangeStops() {
    QFETCH(QByteArray, body);
    QFETCH(QString, k);
    Cell cell;
    QVERIFY(writeModule(cell.dir, QStringLiteral("cell.mod"),
                        cellModule(body + "\nMoveAbsJ home, v100, fine, tool0")));
    cell.model.setOwnProject(cell.dir.path());
    QCOMPARE(cell.reload(), 0);
    QCOMPARE(cell.pointTo(QStringLiteral("go")), 0);
    QCOMPARE(code(cell.model.command(QStringLiteral("project.start"), QJsonValue())),
             int(RobotModel::ProgramFault));
    QVERIFY(!cell.model.isMoving());
    QCOMPARE(
        cell.model.project().variables().value(QStringLiteral("k")).value(QStringLiteral("value")).toString(),
        k);
}

// Thirty thousand nested parentheses: refused at load with the bound named, and the controller lives on.
void TestSimStrict::deepNestingIsRefusedNotACrash() {
    Cell cell;
    const QByteArray deep = "x := " + QByteArray(30000, '(') + "1" + QByteArray(30000, ')');
    const QByteArray minus = "x := " + QByteArray(40000, '-') + "1";
    QVERIFY(writeModule(cell.dir, QStringLiteral("cell.mod"), cellModule(deep + "\n" + minus)));
    cell.model.setOwnProject(cell.dir.path());
    QCOMPARE(cell.reload(), int(RobotModel::LoadRefused));
    QVERIFY2(cell.loadError().contains(QStringLiteral("cell.mod:7: the expression is nested deeper than %1")
                                           .arg(Expression::MaxNesting)),
             qPrintable(cell.loadError().left(200)));
    QVERIFY(cell.loadError().contains(QStringLiteral("cell.mod:8:")));
}

// A routine that computes for long without a motion (a far jump, a loop) leaves the event loop its turns: the
// longest a stop waits is reported, and it is stopped at once.
void TestSimStrict::stopIsAnsweredDuringLongWork() {
    Cell cell;
    QByteArray body = "top:\nx := x + 1\n";
    for (int i = 0; i < 10000; ++i)
        body += "x := x - 1\n";
    body += "GOTO top";
    QVERIFY(writeModule(cell.dir, QStringLiteral("cell.mod"), cellModule(body)));
    cell.model.setOwnProject(cell.dir.path());
    QCOMPARE(cell.reload(), 0);
    QCOMPARE(cell.pointTo(QStringLiteral("go")), 0);
    QCOMPARE(code(cell.model.command(QStringLiteral("project.start"), QJsonValue())), 0);
    QVERIFY(cell.model.isMoving());
    // The loop's own turns while the routine computes: the longest gap is the longest a stop could wait.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    while (clock.elapsed() < 60 && cell.model.isMoving()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 now = clock.nsecsElapsed() / 1000000;
        worst = std::max(worst, now - last);
        last = now;
    }
    qInfo("longest turn of the loop while the routine computes: %lld ms (figure 50 ms)", worst);
    QVERIFY2(worst <= 4 * 50, qPrintable(QString::number(worst)));
    QVERIFY(cell.model.isMoving());
    QCOMPARE(code(cell.model.command(QStringLiteral("project.stop"), QJsonValue())), 0);
    QVERIFY(!cell.model.isMoving());
    QTest::qWait(20);
    QCOMPARE(cell.model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
}

// A reach check of many targets out of reach (each the slowest kind to solve) runs a slice at a time: the
// loop turns between slices, and the answer names every unreachable target.
void TestSimStrict::reachCheckLeavesTheLoopItsTurns() {
    Cell cell;
    QJsonArray targets;
    for (int i = 0; i < 1500; ++i)
        targets.append(QJsonObject{{"trans", QJsonArray{5.0, 0.0, 0.6}}, {"rot", QJsonArray{0.0, 0.0, 0.0}}});
    targets.append(
        QJsonObject{{"trans", QJsonArray{0.5, 0.0, 0.6}}, {"rot", QJsonArray{0.0, M_PI / 2, 0.0}}});
    QJsonValue answer(QJsonValue::Undefined);
    connect(&cell.model, &RobotModel::reachFinished, this,
            [&answer](const void*, const QJsonValue& result) { answer = result; });
    QCOMPARE(cell.model.beginReach(QJsonObject{{"targets", targets}}, this), 0);
    QCOMPARE(cell.model.beginReach(QJsonObject{{"targets", targets}}, this), int(RobotModel::Busy));
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    while (answer.isUndefined() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 now = clock.nsecsElapsed() / 1000000;
        worst = std::max(worst, now - last);
        last = now;
    }
    qInfo("reach check of %d targets: %lld ms, longest turn of the loop %lld ms (figure 50 ms)",
          int(targets.size()), clock.elapsed(), worst);
    QVERIFY2(worst <= 4 * 50, qPrintable(QString::number(worst)));
    const QJsonArray unreachable = answer.toObject().value(QStringLiteral("unreachable")).toArray();
    QCOMPARE(unreachable.size(), 1500);
    QCOMPARE(unreachable.last().toInt(), 1499);
}

QTEST_GUILESS_MAIN(TestSimStrict)
#include "tst_sim_strict.moc"
