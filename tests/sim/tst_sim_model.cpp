// The virtual robot: kinematics, declarations, project loading, data, commands and motion over time.

#include "SimProject.h"
#include <vexa/sim/DeclarationReader.h>
#include <vexa/sim/Kinematics.h>
#include <vexa/sim/RobotModel.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace vsim;

namespace {

// Upper bound for a program motion to finish, generous enough for the slow speeds the modules use.
constexpr int MotionTimeoutMs = 20000;
constexpr double DegToRad = M_PI / 180.0;

// Reads the first six numbers of a JSON array, such as a jointtarget's "near". Missing entries
// read as 0.
Joints jointsOf(const QJsonValue& near) {
    Joints q{};
    for (int i = 0; i < 6; ++i)
        q[size_t(i)] = near.toArray().at(i).toDouble();
    return q;
}

// Returns the largest single-joint difference in radians, so a bound of 1e-9 holds for every
// joint.
double distance(const Joints& a, const Joints& b) {
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Reads the "trans" array of a posture, in metres.
Eigen::Vector3d transOf(const QJsonValue& posture) {
    const QJsonArray t = posture.toObject().value(QStringLiteral("trans")).toArray();
    return {t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble()};
}

} // namespace

class TestSimModel : public QObject {
    Q_OBJECT
private slots:
    void inverseFindsForwardPose_data();
    void inverseFindsForwardPose();
    void outOfReach();
    void eulerRoundTrip_data();
    void eulerRoundTrip();
    void declarations_data();
    void declarations();
    void projectLoading();
    void localDataStaysInItsFile_data();
    void localDataStaysInItsFile();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void linksLeavingTheFolderAreSkipped_data();
    void linksLeavingTheFolderAreSkipped();
    void pointerStaysInProject_data();
    void pointerStaysInProject();
    void dataAndWrites();
    void calculations();
    void jointMotionRunsOverTime();
    void linearMotionStaysOnLine();
    void stopHaltsMotion();
    void stepping();
    void refusals();
};

void TestSimModel::inverseFindsForwardPose_data() {
    QTest::addColumn<QVariantList>("joints");
    // Joint values in radians, spread so the base, wrist and reach all vary.
    QTest::newRow("start posture") << QVariantList{0.0, 0.3, 0.5, 0.0, 0.6, 0.0};
    QTest::newRow("turned base") << QVariantList{1.2, 0.1, 0.8, 0.3, -0.9, 0.4};
    QTest::newRow("reaching low") << QVariantList{-0.7, 0.9, 0.6, -0.5, 1.1, -1.0};
}

void TestSimModel::inverseFindsForwardPose() {
    QFETCH(QVariantList, joints);
    Joints q{};
    for (int i = 0; i < 6; ++i)
        q[size_t(i)] = joints.at(i).toDouble();
    // The target comes from forward kinematics, so it is known to be reachable.
    const Pose target = Kinematics::forward(q);
    // Every joint of the seed is offset by 0.15 rad, so the inverse must not start from the
    // answer.
    Joints seed = q;
    for (double& v : seed)
        v += 0.15;
    Joints solved{};
    QVERIFY(Kinematics::inverse(target, seed, &solved));
    // Poses are compared rather than joints, so any joint solution that reaches the same pose
    // passes.
    const Pose reached = Kinematics::forward(solved);
    QVERIFY((reached.trans - target.trans).norm() < 1e-4);
    QVERIFY(reached.rot.angularDistance(target.rot) < 1e-4);
}

void TestSimModel::outOfReach() {
    Pose far;
    // A point 3 m out along X; the inverse must report failure rather than return a pose.
    far.trans = Eigen::Vector3d(3.0, 0, 0);
    Joints solved{};
    QVERIFY(!Kinematics::inverse(far, Joints{0, 0.3, 0.5, 0, 0.6, 0}, &solved));
}

void TestSimModel::eulerRoundTrip_data() {
    QTest::addColumn<double>("rx");
    QTest::addColumn<double>("ry");
    QTest::addColumn<double>("rz");
    QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
    QTest::newRow("mixed") << 0.3 << -0.7 << 2.5;
    QTest::newRow("about Z only") << 0.0 << 0.0 << M_PI / 2;
}

void TestSimModel::eulerRoundTrip() {
    QFETCH(double, rx);
    QFETCH(double, ry);
    QFETCH(double, rz);
    // The rows keep ry well inside ±90°, so the angles come back as given, within 1e-9.
    const Eigen::Vector3d back = quaternionToEuler(eulerToQuaternion({rx, ry, rz}));
    QVERIFY((back - Eigen::Vector3d(rx, ry, rz)).norm() < 1e-9);
    // R = Rz * Ry * Rx: a quarter turn about Z maps X onto Y.
    if (rz == M_PI / 2 && rx == 0 && ry == 0)
        QVERIFY(
            (eulerToQuaternion({rx, ry, rz}) * Eigen::Vector3d::UnitX() - Eigen::Vector3d::UnitY()).norm() <
            1e-12);
}

// Each row gives a declaration line and the fields it must yield; no other field may appear.
void TestSimModel::declarations_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("expected");

    // The text after // becomes "tag" and is trimmed; the value is only the text after the equals
    // sign.
    QTest::newRow("int with comment")
        << "int"
        << "GLOBAL VAR int count = 5 //loop count" << QJsonObject{{"value", "5"}, {"tag", "loop count"}};
    // Runs of blanks outside quotes collapse to one.
    QTest::newRow("tool, blanks collapsed")
        << "tool"
        << "VAR tool t1 = [ 1,   2 ]" << QJsonObject{{"value", "[ 1, 2 ]"}};
    QTest::newRow("quoted text keeps blanks")
        << "string"
        << "VAR string s = \"a  b\"" << QJsonObject{{"value", "\"a  b\""}};
    // A bare assignment without VAR and type is read too, and a // inside quotes is part of the
    // value, not a comment.
    QTest::newRow("comment sign inside quotes")
        << "string"
        << "s = \"a//b\" //c" << QJsonObject{{"value", "\"a//b\""}, {"tag", "c"}};
    // Jointtarget degrees become radians: 90 gives π/2 and -45 gives -π/4.
    QTest::newRow("joint target") << "jointtarget"
                                  << "VAR jointtarget j = j:{0,90,0,0,0,-45}{EJ 0,0,0,0,0,0}"
                                  << QJsonObject{
                                         {"near", QJsonArray{0.0, M_PI / 2, 0.0, 0.0, 0.0, -M_PI / 4}},
                                         {"external", QJsonArray{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}}};
    // Millimetres become metres, so 100 gives 0.1. The unit quaternion {1,0,0,0} becomes zero
    // Euler angles, and the four config values stay integers.
    QTest::newRow("cartesian target")
        << "robtarget"
        << "GLOBAL VAR robtarget p1 = p:{{100,200,300},{1,0,0,0}}{cfg 1,0,-1,0}{EJ 0,0,0,0,0,0}"
        << QJsonObject{{"trans", QJsonArray{0.1, 0.2, 0.3}},
                       {"rot", QJsonArray{0.0, 0.0, 0.0}},
                       {"conf", QJsonArray{1, 0, -1, 0}},
                       {"external", QJsonArray{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}}};
}

void TestSimModel::declarations() {
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QJsonObject, expected);
    const QJsonObject got = readDeclaration(type, text);
    // Keys must match exactly, so a declaration without a comment must have no "tag".
    QCOMPARE(got.keys(), expected.keys());
    for (const QString& key : expected.keys()) {
        const QJsonValue want = expected.value(key);
        // Plain values must match exactly; arrays are compared element by element as doubles
        // within 1e-12.
        if (!want.isArray()) {
            QCOMPARE(got.value(key), want);
            continue;
        }
        const QJsonArray a = got.value(key).toArray();
        const QJsonArray b = want.toArray();
        QCOMPARE(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            QVERIFY2(std::abs(a.at(i).toDouble() - b.at(i).toDouble()) < 1e-12, qPrintable(key));
    }
}

void TestSimModel::projectLoading() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    QVERIFY(writeModule(dir, QStringLiteral("extra.mod"), "MODULE extra\nVAR bool flag = TRUE\nENDMODULE"));
    // Only .mod files are read: notes.txt sits in the folder, but its "ignored" never appears.
    QVERIFY(writeModule(dir, QStringLiteral("notes.txt"), "VAR int ignored = 1\n"));

    RobotModel model;
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonObject{{"path", dir.path()}}).toInt(), 0);
    const QJsonObject vars = model.data(QStringLiteral("data.var")).toObject();
    // QJsonObject keys come sorted. The variables of both .mod files are merged into one list.
    QCOMPARE(vars.keys(), (QStringList{"above", "bent", "count", "flag", "gripper", "home", "name"}));
    QCOMPARE(vars.value("count").toObject().value("value").toString(), QStringLiteral("5"));
    QCOMPARE(vars.value("count").toObject().value("type").toString(), QStringLiteral("int"));
    QCOMPARE(vars.value("flag").toObject().value("value").toString(), QStringLiteral("TRUE"));
    QCOMPARE(model.project().routineNames(), (QStringList{"main", "line"}));
    QCOMPARE(model.project().routine("main")->lines.size(), 3);

    // Without a path the own project comes back; a missing folder is refused and keeps what is loaded.
    QCOMPARE(
        model.command(QStringLiteral("project.reload"), QJsonObject{{"path", dir.filePath("nope")}}).toInt(),
        int(RobotModel::NotFound));
    QVERIFY(model.data(QStringLiteral("data.var")).toObject().contains("count"));
    // An empty own project makes a reload with no path succeed and load nothing.
    model.setOwnProject(QString());
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
    QVERIFY(model.data(QStringLiteral("data.var")).toObject().isEmpty());
}

// A module file's LOCAL data is what its own routines move to, whichever file loads first; the global of
// the same name in another file stays what every other routine and "data.var" see.
void TestSimModel::localDataStaysInItsFile_data() {
    QTest::addColumn<QString>("localFile");
    QTest::addColumn<QString>("assign");
    // A leading underscore sorts before "main.mod", a plain name after it, so the local file loads
    // first in one row and last in the other.
    QTest::newRow("local file loads first") << "_xctemp.mod"
                                            << ":=";
    QTest::newRow("local file loads last") << "xctemp.mod"
                                           << ":=";
    // Declarations accept both ":=" and "=" for assignment.
    QTest::newRow("plain equals sign") << "_xctemp.mod"
                                       << "=";
}

void TestSimModel::localDataStaysInItsFile() {
    QFETCH(QString, localFile);
    QFETCH(QString, assign);
    // The same assignment sign is used in both module texts.
    const QByteArray op = assign.toUtf8();
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("main.mod"),
                        "MODULE main\nGLOBAL VAR jointtarget tmp " + op +
                            " j:{40,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
                            "GLOBAL PROC main()\n    MoveAbsJ tmp,v1000,fine,tool0\nENDPROC\nENDMODULE\n"));
    QVERIFY(
        writeModule(dir, localFile,
                    "MODULE xc_move_to_posture\nLOCAL VAR jointtarget tmp " + op +
                        " j:{-15,10,25,5,30,-20}{EJ 0,0,0,0,0,0}\n"
                        "GLOBAL PROC xc_moveto()\n    MoveAbsJ tmp,v1000,fine,tool0\nENDPROC\nENDMODULE\n"));
    // The degrees of the two declarations converted to radians, the global first and then the
    // local.
    const Joints global{40 * DegToRad, 20 * DegToRad, 30 * DegToRad, 0, 40 * DegToRad, 0};
    const Joints local{-15 * DegToRad, 10 * DegToRad, 25 * DegToRad,
                       5 * DegToRad,   30 * DegToRad, -20 * DegToRad};

    RobotModel model;
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonObject{{"path", dir.path()}}).toInt(), 0);
    // The pointer names the local file and its routine, so its MoveAbsJ resolves tmp within that
    // file.
    QCOMPARE(model
                 .command(QStringLiteral("project.pp.routine"),
                          QJsonObject{{"path", dir.filePath(localFile)}, {"func", "xc_moveto"}})
                 .toInt(),
             0);
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    QVERIFY(distance(model.joints(), local) < 1e-9);

    // "data.var" lists one tmp only, holding the global value, even after the local routine ran.
    const QJsonObject vars = model.data(QStringLiteral("data.var")).toObject();
    QCOMPARE(vars.keys(), QStringList{"tmp"});
    QVERIFY(distance(jointsOf(vars.value("tmp").toObject().value("near")), global) < 1e-9);

    // main, in the other file, uses the global tmp and ends at its joints.
    QCOMPARE(model.command(QStringLiteral("project.pp.main"), QJsonValue()).toInt(), 0);
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    QVERIFY(distance(model.joints(), global) < 1e-9);
}

// A project folder is the user's: whatever sits in it under a module name, only regular files are read,
// at once, and the rest of the folder still loads.
void TestSimModel::onlyRegularFilesAreRead_data() {
    QTest::addColumn<QString>("kind");
    // Each kind is built by makeEntry under a module name. Each would block or flood a reader that
    // opened it without checking.
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to an endless device") << "link to /dev/zero";
    QTest::newRow("link to a socket") << "link to socket";
    QTest::newRow("file over 16 MB") << "large";
}

void TestSimModel::onlyRegularFilesAreRead() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    const QString hostile = dir.filePath(QStringLiteral("hostile.mod"));
    // Link targets are made in a separate folder, so the project folder holds only the sample
    // module and the hostile entry.
    QVERIFY2(makeEntry(kind, hostile, elsewhere.path()), qPrintable(kind));

    QElapsedTimer clock;
    clock.start();
    RobotModel model;
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonObject{{"path", dir.path()}}).toInt(), 0);
    // Loading within a second shows the hostile entry was never read from.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The sample module still loads in full beside the skipped entry.
    QVERIFY(model.data(QStringLiteral("data.var")).toObject().contains("count"));
    QCOMPARE(model.project().routineNames(), (QStringList{"main", "line"}));

    // Named on its own it is refused just as fast, with the reason.
    Project project;
    QString error;
    clock.restart();
    QVERIFY(!project.loadFile(hostile, &error));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The error names the refused path.
    QVERIFY2(error.contains(hostile), qPrintable(error));
    QVERIFY(project.routineNames().isEmpty());
}

// A module name in the project folder that links to a regular file is followed while the file lies inside
// the folder; one that leads out of it is skipped with a warning, and the rest of the folder loads.
void TestSimModel::linksLeavingTheFolderAreSkipped_data() {
    QTest::addColumn<QString>("target"); // "@" stands for the project folder, "~" for a folder beside it
    QTest::addColumn<bool>("followed");

    QTest::newRow("file in a subfolder") << "@/lib/part.txt" << true;
    QTest::newRow("dot-dot back into the folder") << "@/lib/../lib/part.txt" << true;
    QTest::newRow("file beside the folder") << "~/part.txt" << false;
    QTest::newRow("dot-dot out of the folder") << "@/../beside/part.txt" << false;
    QTest::newRow("link in the folder to a link out") << "@/lib/out.txt" << false;
}

void TestSimModel::linksLeavingTheFolderAreSkipped() {
    QFETCH(QString, target);
    QFETCH(bool, followed);
    QTemporaryDir base;
    // The layout is base/project/lib for the project and base/beside for the folder outside it.
    QVERIFY(QDir(base.path()).mkpath(QStringLiteral("project/lib")));
    QVERIFY(QDir(base.path()).mkpath(QStringLiteral("beside")));
    const QString folder = base.filePath(QStringLiteral("project"));
    const QString beside = base.filePath(QStringLiteral("beside"));
    const QByteArray part = "MODULE part\nVAR int linked = 1\nPROC linked_routine()\nENDPROC\nENDMODULE\n";
    // The same module text is written inside the project and beside it, so only where the link
    // leads decides the outcome.
    for (const QString& file :
         QStringList{folder + QStringLiteral("/lib/part.txt"), beside + QStringLiteral("/part.txt")}) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(part) == part.size());
    }
    // out.txt lies inside the project but links out of it; it is used by the last row.
    QVERIFY(QFile::link(beside + QStringLiteral("/part.txt"), folder + QStringLiteral("/lib/out.txt")));
    QVERIFY(writeModule(base, QStringLiteral("project/cell.mod"), sampleModule()));
    // Replaces "@" or "~" by the real folder and keeps the rest of the path, such as
    // "/../beside/part.txt".
    const QString path = (target.startsWith(QLatin1Char('@')) ? folder : beside) + target.mid(1);
    QVERIFY(QFile::link(path, folder + QStringLiteral("/linked.mod")));

    // The warning is expected only when the link is skipped. An expected warning that never comes
    // fails the test.
    if (!followed)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("linked\\.mod.*outside the project folder")));
    Project project;
    QString error;
    // Loading succeeds in both cases; a skipped link leaves an error text without failing the
    // load.
    QVERIFY(project.loadFolder(folder, &error));
    QCOMPARE(project.variables().contains(QStringLiteral("linked")), followed);
    QCOMPARE(project.routine(QStringLiteral("linked_routine")) != nullptr, followed);
    QVERIFY(project.variables().contains(QStringLiteral("count")));
    QCOMPARE(error.isEmpty(), followed);
}

// A program pointer names its module file; one outside the loaded project folder is refused and nothing of
// it is loaded, however the path reaches out (an absolute path, "..", a link).
void TestSimModel::pointerStaysInProject_data() {
    QTest::addColumn<QString>("path"); // "@" stands for the project folder, "~" for a folder beside it
    QTest::addColumn<QString>("func");
    QTest::addColumn<int>("result");

    // Paths leading out of the folder are refused with InvalidParameter and a missing file with
    // NotFound. Paths that stay inside are accepted, even through "..", and so is a file added
    // after the reload.
    QTest::newRow("file elsewhere") << "~/outside.mod"
                                    << "outside_routine" << int(RobotModel::InvalidParameter);
    QTest::newRow("dot-dot out of the folder") << "@/../beside/outside.mod"
                                               << "outside_routine" << int(RobotModel::InvalidParameter);
    QTest::newRow("link in the folder to a file elsewhere")
        << "@/link.mod"
        << "outside_routine" << int(RobotModel::InvalidParameter);
    QTest::newRow("no such file") << "@/missing.mod"
                                  << "missing_routine" << int(RobotModel::NotFound);
    QTest::newRow("dot-dot back into the folder") << "@/sub/../cell.mod"
                                                  << "main" << int(RobotModel::Ok);
    QTest::newRow("a file new to the project") << "@/later.mod"
                                               << "later_routine" << int(RobotModel::Ok);
}

void TestSimModel::pointerStaysInProject() {
    QFETCH(QString, path);
    QFETCH(QString, func);
    QFETCH(int, result);
    QTemporaryDir base;
    QVERIFY(QDir(base.path()).mkpath(QStringLiteral("project/sub")));
    QVERIFY(QDir(base.path()).mkpath(QStringLiteral("beside")));
    const QString folder = base.filePath(QStringLiteral("project"));
    const QString beside = base.filePath(QStringLiteral("beside"));
    // Writes a whole file and reports success only when every byte was written.
    auto write = [](const QString& file, const QByteArray& text) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    };
    QVERIFY(write(folder + QStringLiteral("/cell.mod"), sampleModule()));
    QVERIFY(write(beside + QStringLiteral("/outside.mod"),
                  "MODULE outside\nVAR jointtarget far = j:{90,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
                  "PROC outside_routine()\nMoveAbsJ far, v100, fine, tool0\nENDPROC\nENDMODULE\n"));

    RobotModel model;
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonObject{{"path", folder}}).toInt(), 0);
    // Made after the reload: the pointer is what would bring them in.
    QVERIFY(QFile::link(beside + QStringLiteral("/outside.mod"), folder + QStringLiteral("/link.mod")));
    QVERIFY(
        write(folder + QStringLiteral("/later.mod"),
              "MODULE later\nPROC later_routine()\nMoveAbsJ home, v100, fine, tool0\nENDPROC\nENDMODULE\n"));

    // Replaces "@" or "~" by the real folder, as in the rows' comment.
    const QString file = (path.startsWith(QLatin1Char('@')) ? folder : beside) + path.mid(1);
    QCOMPARE(model.command(QStringLiteral("project.pp.routine"), QJsonObject{{"path", file}, {"func", func}})
                 .toInt(),
             result);
    // The routine exists afterwards only when the pointer was accepted; later_routine arrives with
    // its file.
    QCOMPARE(model.project().routineNames().contains(func), result == RobotModel::Ok);
    // In no row does anything from outside.mod reach the project: neither its routine nor its
    // variable.
    QVERIFY(!model.project().routineNames().contains(QStringLiteral("outside_routine")));
    QVERIFY(!model.project().variables().contains(QStringLiteral("far")));
    if (result == RobotModel::Ok)
        QCOMPARE(model.data(QStringLiteral("project.pp")).toObject().value("routine").toString(), func);
    else
        QCOMPARE(model.data(QStringLiteral("project.pp")).toInt(), int(RobotModel::NoProgram));
}

void TestSimModel::dataAndWrites() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
    // Created after the reload, so it records only the writes below.
    QSignalSpy changes(&model, &RobotModel::dataChanged);

    const QJsonObject posture = model.data(QStringLiteral("sys.posture")).toObject();
    QCOMPARE(posture.keys(), (QStringList{"conf", "near", "rot", "trans"}));
    QCOMPARE(posture.value("near").toArray().size(), 6);
    QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
    // Ready for a test run at once.
    QCOMPARE(model.data(QStringLiteral("sys.mode")).toString(), QStringLiteral("manual"));
    QCOMPARE(model.data(QStringLiteral("sys.power")).toString(), QStringLiteral("on"));

    QCOMPARE(model.setData(QStringLiteral("device.io"), QJsonObject{{"do3", 1}}), 0);
    QCOMPARE(model.data(QStringLiteral("device.io")).toObject().value("do3").toInt(), 1);
    // Only outputs the model knows can be written; an unknown name is NotFound.
    QCOMPARE(model.setData(QStringLiteral("device.io"), QJsonObject{{"nope", 1}}), int(RobotModel::NotFound));

    // The value is written as a number but read back as the text "9".
    QCOMPARE(model.setData(QStringLiteral("data.var"), QJsonObject{{"count", QJsonObject{{"value", 9}}}}), 0);
    QCOMPARE(
        model.data(QStringLiteral("data.var")).toObject().value("count").toObject().value("value").toString(),
        QStringLiteral("9"));

    // The tool centre point follows the tool: 100 mm further along the flange's Z axis.
    const Eigen::Vector3d before = transOf(model.data(QStringLiteral("sys.posture")));
    // The tool can also be chosen with an object holding "key".
    QCOMPARE(model.setData(QStringLiteral("sys.toolset"), QJsonObject{{"key", "gripper"}}), 0);
    QCOMPARE(model.data(QStringLiteral("sys.toolset")).toObject().value("key").toString(),
             QStringLiteral("gripper"));
    // The posture moves by exactly 0.1 m, the gripper's length along the flange's Z axis.
    QVERIFY(std::abs((transOf(model.data(QStringLiteral("sys.posture"))) - before).norm() - 0.1) < 1e-9);
    QCOMPARE(model.setData(QStringLiteral("sys.toolset"), QStringLiteral("nothing")),
             int(RobotModel::NotFound));

    // An empty posture is rejected with InvalidParameter, and an unknown key with UnknownKey.
    QCOMPARE(model.setData(QStringLiteral("sys.posture"), QJsonObject{}), int(RobotModel::InvalidParameter));
    QCOMPARE(model.setData(QStringLiteral("no.key"), 1), int(RobotModel::UnknownKey));
    QStringList keys;
    // The first argument of each recorded signal is the key that changed.
    for (const QList<QVariant>& args : qAsConst(changes))
        keys.append(args.at(0).toString());
    QVERIFY(keys.contains("device.io") && keys.contains("data.var") && keys.contains("sys.toolset"));
}

void TestSimModel::calculations() {
    RobotModel model;
    const QJsonArray q =
        model.command(QStringLiteral("sys.calc.rot2quaternion"), QJsonArray{0, 0, M_PI / 2}).toArray();
    QCOMPARE(q.size(), 4);
    // A quarter turn about Z has cos(π/4) and sin(π/4), both √0.5, at indices 0 and 3. The other
    // two entries are not checked.
    QVERIFY(std::abs(q.at(0).toDouble() - std::sqrt(0.5)) < 1e-12);
    QVERIFY(std::abs(q.at(3).toDouble() - std::sqrt(0.5)) < 1e-12);
    const QJsonArray r = model.command(QStringLiteral("sys.calc.quaternion2rot"), q).toArray();
    QVERIFY(std::abs(r.at(2).toDouble() - M_PI / 2) < 1e-12);
    // Anything other than three angles is rejected.
    QCOMPARE(model.command(QStringLiteral("sys.calc.rot2quaternion"), QJsonArray{1}).toInt(),
             int(RobotModel::InvalidParameter));
}

void TestSimModel::jointMotionRunsOverTime() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    model.command(QStringLiteral("project.reload"), QJsonValue());
    QCOMPARE(model.command(QStringLiteral("project.pp.main"), QJsonValue()).toInt(), 0);

    QSignalSpy changes(&model, &RobotModel::dataChanged);
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    // Right after the start the state already reads "busy", before the event loop turns.
    QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("busy"));
    // Taken from the loaded project, so the check follows whatever the sample module declares.
    const Joints bent = jointsOf(model.project().variables().value("bent").value("near"));
    QTRY_VERIFY_WITH_TIMEOUT(model.data(QStringLiteral("sys.state")).toString() == QLatin1String("idle"),
                             MotionTimeoutMs);
    // The motion ends exactly at the target, within 1e-9 rad.
    QVERIFY(distance(model.joints(), bent) < 1e-9);
    int postures = 0;
    for (const QList<QVariant>& args : qAsConst(changes))
        postures += args.at(0).toString() == QLatin1String("sys.posture");
    QVERIFY2(postures > 5, qPrintable(QString::number(postures))); // moved in steps, not in one jump
}

void TestSimModel::linearMotionStaysOnLine() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    model.command(QStringLiteral("project.reload"), QJsonValue());
    // Without a path, the routine is looked up in the loaded project.
    QCOMPARE(model.command(QStringLiteral("project.pp.routine"), QJsonObject{{"func", "line"}}).toInt(), 0);

    // First line: MoveJ to "above"; it ends exactly there.
    QCOMPARE(model.command(QStringLiteral("project.next"), QJsonValue()).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    // The expected position of "above", in metres.
    const Eigen::Vector3d above(0.5, 0, 0.6);
    QVERIFY((transOf(model.data(QStringLiteral("sys.posture"))) - above).norm() < 1e-4);

    // Second line: MoveL 80 mm down; every step lies on the straight line.
    QList<Eigen::Vector3d> samples;
    // Collects every intermediate posture of the linear move only; the earlier MoveJ ran before
    // this connection existed.
    connect(&model, &RobotModel::dataChanged, this, [&](const QString& key) {
        if (key == QLatin1String("sys.posture"))
            samples.append(transOf(model.data(key)));
    });
    QCOMPARE(model.command(QStringLiteral("project.next"), QJsonValue()).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    QVERIFY(samples.size() > 3);
    for (const Eigen::Vector3d& p : qAsConst(samples)) {
        // Every sample stays on the vertical line through x 0.5, y 0, within 1e-4. Eighty
        // millimetres down from 0.6 m keeps z between 0.6 and 0.52.
        QVERIFY(std::abs(p.x() - 0.5) < 1e-4 && std::abs(p.y()) < 1e-4);
        QVERIFY(p.z() <= 0.6 + 1e-4 && p.z() >= 0.52 - 1e-4);
    }
    QVERIFY((samples.last() - Eigen::Vector3d(0.5, 0, 0.52)).norm() < 1e-4);
}

void TestSimModel::stopHaltsMotion() {
    QTemporaryDir dir;
    // v10 is slow, so the motion is still under way when the stop arrives.
    QVERIFY(writeModule(dir, QStringLiteral("slow.mod"),
                        "MODULE slow\nVAR jointtarget far = j:{90,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
                        "PROC main()\nMoveAbsJ far, v10, fine, tool0\nENDPROC\nENDMODULE"));
    RobotModel model;
    model.setOwnProject(dir.path());
    model.command(QStringLiteral("project.reload"), QJsonValue());
    model.command(QStringLiteral("project.pp.main"), QJsonValue());
    const Joints start = model.joints();
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    // Waits until the joints have moved, so the stop hits a running motion.
    QTRY_VERIFY_WITH_TIMEOUT(distance(model.joints(), start) > 1e-6, MotionTimeoutMs);
    QCOMPARE(model.command(QStringLiteral("project.stop"), QJsonValue()).toInt(), 0);
    // Stopping makes the state idle at once.
    QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
    const Joints stopped = model.joints();
    QTest::qWait(300);
    // Exactly zero: after a stop not even the smallest step follows.
    QCOMPARE(distance(model.joints(), stopped), 0.0);
}

void TestSimModel::stepping() {
    QTemporaryDir dir;
    QVERIFY(writeModule(dir, QStringLiteral("cell.mod"), sampleModule()));
    RobotModel model;
    model.setOwnProject(dir.path());
    model.command(QStringLiteral("project.reload"), QJsonValue());
    model.command(QStringLiteral("project.pp.main"), QJsonValue());
    const Joints home = jointsOf(model.project().variables().value("home").value("near"));
    const Joints bent = jointsOf(model.project().variables().value("bent").value("near"));

    // Each next runs up to one motion line and waits for it to end.
    model.command(QStringLiteral("project.next"), QJsonValue());
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    QVERIFY(distance(model.joints(), home) < 1e-9);
    model.command(QStringLiteral("project.next"), QJsonValue()); // skips the assignment line
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    QVERIFY(distance(model.joints(), bent) < 1e-9);
    // Stepping back returns to the previous target and keeps the pointer in main.
    model.command(QStringLiteral("project.prev"), QJsonValue());
    QTRY_VERIFY_WITH_TIMEOUT(!model.isMoving(), MotionTimeoutMs);
    QVERIFY(distance(model.joints(), home) < 1e-9);
    QCOMPARE(model.data(QStringLiteral("project.pp")).toObject().value("routine").toString(),
             QStringLiteral("main"));
}

void TestSimModel::refusals() {
    QTemporaryDir dir;
    // 3000 mm is 3 m, the same point outOfReach shows to be unreachable.
    const QByteArray module =
        "MODULE bad\nVAR robtarget far = p:{{3000,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n"
        "PROC main()\nMoveJ far, v100, fine, tool0\nENDPROC\n";
    QVERIFY(writeModule(dir, QStringLiteral("bad.mod"), module + "ENDMODULE"));
    RobotModel model;
    // With no project loaded there is no program to start.
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(),
             int(RobotModel::NoProgram));
    model.setOwnProject(dir.path());
    model.command(QStringLiteral("project.reload"), QJsonValue());
    model.command(QStringLiteral("project.pp.main"), QJsonValue());
    // The unreachable target is refused at start and the state stays idle.
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(),
             int(RobotModel::Unreachable));
    QCOMPARE(model.data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
    // A motion to a name nobody declared never loads.
    QVERIFY(writeModule(dir, QStringLiteral("bad.mod"),
                        module + "PROC missing()\nMoveJ nowhere, v100, fine, tool0\nENDPROC\nENDMODULE"));
    // The reload is refused as a whole because of the undeclared target.
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(),
             int(RobotModel::LoadRefused));
    QCOMPARE(model.data(QStringLiteral("project.error")).toString(),
             QStringLiteral("bad.mod:7: the target nowhere is not declared"));
    QCOMPARE(model.command(QStringLiteral("project.pp.routine"), QJsonObject{{"func", "none"}}).toInt(),
             int(RobotModel::NotFound));
    QCOMPARE(model.setData(QStringLiteral("sys.power"), QStringLiteral("off")), 0);
    // Stepping with the power off is refused with PowerOff.
    QCOMPARE(model.command(QStringLiteral("project.next"), QJsonValue()).toInt(), int(RobotModel::PowerOff));
    // A command the model does not know answers UnknownKey.
    QCOMPARE(model.command(QStringLiteral("no.such"), QJsonValue()).toInt(), int(RobotModel::UnknownKey));
}

// QTEST_MAIN supplies main(). The moc include is needed for the Q_OBJECT class declared in this
// .cpp file.
QTEST_MAIN(TestSimModel)
#include "tst_sim_model.moc"
