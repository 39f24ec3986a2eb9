// The virtual robot runs routines that compute: numeric data and arrays in offsets, assignments, jumps and
// guarded statements; and it tells which targets lie out of its reach.

#include "SimProject.h"
#include <vexa/sim/Expression.h>
#include <vexa/sim/RobotModel.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <optional>

using namespace vsim;

namespace {

// Upper bound for a started program to return to idle; the loop visiting three offsets must finish
// within it.
constexpr int MotionTimeoutMs = 20000;
/// The arm's inverse is solved numerically: a straight motion ends within micrometres of its target.
constexpr double ArrivalTolerance = 1e-5;

// Builds the test module: a counter k starting at 1, x at 2.5, a 3×2 offset table d indexed from
// 1, and a start target. visit moves to Offs(above, d{k,1}, 2·d{k,2}, -4x) for k = 1 to 3, so with
// x = 2.5 the z offset is -10 on each pass. spin only increments x and jumps back forever.
// extraRoutine is spliced in just before ENDMODULE.
QByteArray computingModule(const QByteArray& extraRoutine = QByteArray()) {
    return "MODULE computing\n"
           "GLOBAL VAR int k = 1\n"
           "GLOBAL VAR double x = 2.5\n"
           "GLOBAL CONST double d{3,2} = [[10,0],[0,20],[-10,5]] //three offsets\n"
           "GLOBAL VAR robtarget above = p:{{500,0,600},{0.7071067811865476,0,0.7071067811865476,0}}{cfg "
           "0,0,0,0}{EJ 0,0,0,0,0,0}\n"
           "GLOBAL PROC visit()\n"
           "again:\n"
           "    MoveL Offs(above, d{k,1}, d{k,2} * 2, -x * 4), v2000, fine, tool0\n"
           "    Incr k\n"
           "    IF k <= 3 GOTO again;\n"
           "    k := 1\n"
           "ENDPROC\n"
           "GLOBAL PROC spin()\n"
           "top:\n"
           "    x := x + 1\n"
           "    GOTO top\n"
           "ENDPROC\n" +
           extraRoutine + "ENDMODULE";
}

Eigen::Vector3d transOf(const QJsonValue& posture) {
    const QJsonArray t = posture.toObject().value(QStringLiteral("trans")).toArray();
    return {t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble()};
}

// Returns a project variable's value in its string form, so tests compare it against text such as
// "1".
QString valueOf(const RobotModel& model, const QString& name) {
    return model.project().variables().value(name).value(QStringLiteral("value")).toString();
}

} // namespace

// Each test starts from a fresh model loaded with computingModule, so variable values never carry
// over between tests.
class TestSimProgram : public QObject {
    Q_OBJECT
private slots:
    void init();
    void expressions_data();
    void expressions();
    void loopVisitsEveryOffsetInOrder();
    void loopWithoutMotionIsStopped();
    void reach();

private:
    // Holds the module file for the whole object; each init writes computing.mod into it again.
    QTemporaryDir m_dir;
    std::unique_ptr<RobotModel> m_model;
};

// Qt runs this before every test function; the reload must answer 0 before a test may rely on k =
// 1 and x = 2.5.
void TestSimProgram::init() {
    m_model = std::make_unique<RobotModel>();
    m_model->setStepInterval(2);
    QVERIFY(writeModule(m_dir, QStringLiteral("computing.mod"), computingModule()));
    m_model->setOwnProject(m_dir.path());
    QCOMPARE(m_model->command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
}

// Rows evaluate against the loaded module, where k = 1 and x = 2.5; a row marked invalid expects
// no value at all.
void TestSimProgram::expressions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("precedence") << "1 + 2 * 3" << true << 7.0;
    QTest::newRow("parentheses") << "(1 + 2) * 3" << true << 9.0;
    // -2.5 * 2 = -5, then minus -1 gives -4: unary minus binds tighter than the binary operators.
    QTest::newRow("unary minus") << "-x * 2 - -1" << true << -4.0;
    QTest::newRow("left to right") << "10 - 4 - 3" << true << 3.0;
    QTest::newRow("division") << "7 / 2" << true << 3.5;
    QTest::newRow("exponent") << "1.5e2" << true << 150.0;
    // d{3,1} = -10 and d{k+1,2} = d{2,2} = 20, so the sum is 10; indices start at 1 and may be
    // expressions.
    QTest::newRow("array element") << "d{3,1} + d{k+1,2}" << true << 10.0;
    // With k = 1 the divisor k - 1 is 0, so the division yields no value rather than infinity.
    QTest::newRow("division by zero") << "1 / (k - 1)" << false << 0.0;
    QTest::newRow("index past the end") << "d{4,1}" << false << 0.0;
    QTest::newRow("index from 0") << "d{0,1}" << false << 0.0;
    QTest::newRow("fractional index") << "d{1.5,1}" << false << 0.0;
    QTest::newRow("array without index") << "d" << false << 0.0;
    QTest::newRow("unknown name") << "nothing + 1" << false << 0.0;
    QTest::newRow("two numbers") << "2 3" << false << 0.0;
    QTest::newRow("open parenthesis") << "(1 + 2" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestSimProgram::expressions() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> result =
        Expression::evaluate(text, Expression::projectLookup(m_model->project(), QString()));
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

// Runs visit and checks that each of its three targets is reached in table order and that k ends
// back at 1.
void TestSimProgram::loopVisitsEveryOffsetInOrder() {
    QCOMPARE(m_model
                 ->command(QStringLiteral("project.pp.routine"),
                           QJsonObject{{"path", m_dir.filePath("computing.mod")}, {"func", "visit"}})
                 .toInt(),
             0);
    // Each count follows the arrival at the offset it counted.
    QList<Eigen::Vector3d> visited;
    // Recording only while k differs from 1 captures the posture after each Incr (k = 2, 3, 4) and
    // skips the final k := 1, which gives three entries.
    connect(m_model.get(), &RobotModel::dataChanged, this, [&](const QString& key) {
        if (key == QLatin1String("data.var") && valueOf(*m_model, "k") != QLatin1String("1"))
            visited.append(transOf(m_model->data(QStringLiteral("sys.posture"))));
    });
    QCOMPARE(m_model->command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->data(QStringLiteral("sys.state")).toString() == QLatin1String("idle"),
                             MotionTimeoutMs);
    const Eigen::Vector3d above(0.5, 0.0, 0.6);
    // Offsets in millimetres become metres: row 1 gives (10, 0, -10) mm, row 2 gives (0, 2·20,
    // -10) and row 3 gives (-10, 2·5, -10).
    const QList<Eigen::Vector3d> expected{above + Eigen::Vector3d(0.010, 0.0, -0.010),
                                          above + Eigen::Vector3d(0.0, 0.040, -0.010),
                                          above + Eigen::Vector3d(-0.010, 0.010, -0.010)};
    QCOMPARE(visited.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2((visited.at(i) - expected.at(i)).norm() < ArrivalTolerance, qPrintable(QString::number(i)));
    // k is back at 1, so the closing k := 1 ran and the program left the loop through its end.
    QCOMPARE(valueOf(*m_model, "k"), QStringLiteral("1"));
}

// spin never moves the arm; the test checks that the program still ends and the model goes back to
// idle.
void TestSimProgram::loopWithoutMotionIsStopped() {
    QCOMPARE(m_model
                 ->command(QStringLiteral("project.pp.routine"),
                           QJsonObject{{"path", m_dir.filePath("computing.mod")}, {"func", "spin"}})
                 .toInt(),
             0);
    // It computes in slices, a stop answered between them, until the runaway guard ends it.
    QCOMPARE(m_model->command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    // Right after start the model reports moving although spin issues no motion, so a running
    // program counts as moving.
    QVERIFY(m_model->isMoving());
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->isMoving(), 20000);
    QCOMPARE(m_model->data(QStringLiteral("sys.state")).toString(), QStringLiteral("idle"));
}

// Asks which targets are out of reach; the answer lists the indices of unreachable targets, or an
// error code on bad input.
void TestSimProgram::reach() {
    const QJsonArray rot{0.0, M_PI / 2, 0.0};
    const QJsonObject near{{"trans", QJsonArray{0.5, 0.0, 0.6}}, {"rot", rot}};
    const QJsonObject far{{"trans", QJsonArray{5.0, 0.0, 0.6}}, {"rot", rot}};
    const QJsonValue answer = m_model->command(QStringLiteral("sys.calc.reach"),
                                               QJsonObject{{"targets", QJsonArray{near, far, near}}});
    // Only the 5 m target at index 1 fails; the repeated near target at index 2 passes too, so a
    // duplicate is checked like any other target.
    QCOMPARE(answer.toObject().value("unreachable").toArray(), QJsonArray{1});
    // An empty target list is rejected as invalid rather than answered with an empty list.
    QCOMPARE(
        m_model->command(QStringLiteral("sys.calc.reach"), QJsonObject{{"targets", QJsonArray{}}}).toInt(),
        int(RobotModel::InvalidParameter));
    // A target whose translation has one component instead of three makes the whole request
    // invalid.
    QCOMPARE(m_model
                 ->command(QStringLiteral("sys.calc.reach"),
                           QJsonObject{{"targets", QJsonArray{QJsonObject{{"trans", QJsonArray{1}}}}}})
                 .toInt(),
             int(RobotModel::InvalidParameter));
}

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(TestSimProgram)
#include "tst_sim_program.moc"
