// How the dashboard reads the controller's answers: one rule for what fails (a negative code always; an
// empty answer only where a value was asked for) and one table of what each code means to an operator.

#include <xcustom/ControllerAnswers.h>
#include <xcustom/MotionSession.h>

#include <vexa/core/ModuleObject.h>
#include <vexax/XService.h>

#include <QtTest>

using vx::Node;

Q_DECLARE_METATYPE(xcustom::Needs)

class TestXCustomAnswers : public QObject {
    Q_OBJECT
private slots:
    void failed_data();
    void failed();
    void codeWords_data();
    void codeWords();
    void speeds_data();
    void speeds();
};

void TestXCustomAnswers::failed_data() {
    QTest::addColumn<QVariant>("value"); // invalid: the answer holds no value
    QTest::addColumn<bool>("children");  // the answer holds children (a read's result)
    QTest::addColumn<xcustom::Needs>("needs");
    QTest::addColumn<bool>("expected");
    using xcustom::Needs;
    QTest::newRow("a command answered 0") << QVariant(0) << false << Needs::Nothing << false;
    QTest::newRow("a command answered null") << QVariant() << false << Needs::Nothing << false;
    QTest::newRow("a command refused") << QVariant(-7) << false << Needs::Nothing << true;
    QTest::newRow("a command timed out")
        << QVariant(XService::TimeoutCode) << false << Needs::Nothing << true;
    QTest::newRow("a read answered nothing") << QVariant() << false << Needs::Value << true;
    QTest::newRow("a read answered a value")
        << QVariant(QStringLiteral("manual")) << false << Needs::Value << false;
    QTest::newRow("a read answered a node") << QVariant() << true << Needs::Value << false;
    QTest::newRow("a read refused") << QVariant(-2) << true << Needs::Value << true;
}

void TestXCustomAnswers::failed() {
    QFETCH(QVariant, value);
    QFETCH(bool, children);
    QFETCH(xcustom::Needs, needs);
    QFETCH(bool, expected);
    Node answer(QStringLiteral("answer"));
    if (value.isValid())
        answer.set(nullptr, value);
    if (children)
        answer.set(nullptr, QStringLiteral("trans"), 0.5, true);
    QCOMPARE(xcustom::failed(&answer, needs), expected);
    QVERIFY(xcustom::failed(nullptr, needs));
}

void TestXCustomAnswers::codeWords_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("words");
    QTest::newRow("power off") << -7 << "the power is off";
    QTest::newRow("auto mode") << -8 << "not in manual mode";
    QTest::newRow("busy") << -4 << "busy";
    QTest::newRow("keep-alive lost") << -9 << "stopped hearing from this window";
    QTest::newRow("no pointer") << -6 << "no program pointer";
    QTest::newRow("controller away") << int(XService::TimeoutCode) << "the controller is not connected";
    QTest::newRow("a code nobody named") << -77 << "code -77";
}

// Codes become sentences, and a controller that is simply gone is said as such.
void TestXCustomAnswers::codeWords() {
    QFETCH(int, code);
    QFETCH(QString, words);
    const QString said = xcustom::codeWords(code, nullptr);
    QVERIFY2(said.contains(words), qPrintable(said));
    if (code != -77)
        QVERIFY2(!said.contains(QString::number(code)), qPrintable(said));
}

void TestXCustomAnswers::speeds_data() {
    QTest::addColumn<QString>("speed");
    QTest::addColumn<bool>("writable");
    QTest::newRow("v5") << "v5" << true;
    QTest::newRow("v7000") << "v7000" << true;
    QTest::newRow("a decimal speed") << "v2.5" << true;
    QTest::newRow("none chosen") << "" << false;
    QTest::newRow("zero") << "v0" << false;
    QTest::newRow("a word") << "vmax" << false;
    QTest::newRow("negative") << "v-5" << false;
    QTest::newRow("an argument more") << "v100,z0" << false;
}

// No motion line is written with an empty or foreign speed argument.
void TestXCustomAnswers::speeds() {
    QFETCH(QString, speed);
    QFETCH(bool, writable);
    QCOMPARE(MotionSession::speedProblem(speed).isEmpty(), writable);
}

QTEST_GUILESS_MAIN(TestXCustomAnswers)
#include "tst_xcustom_answers.moc"
