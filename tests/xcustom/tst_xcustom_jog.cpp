// The jog session against the virtual controller (its program over TCP, or its in-process driver when built
// as tst_xcustom_jog_morlan): the robot moves only while the session keeps the jog alive, stops on stop and
// when the keep-alive is lost, steps exactly, and refusals come in words.

#include "JogFixture.h"

#include <xcustom/JogSession.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>

using vx::Node;

namespace {

/// The controller stops a continuous jog this long after the last keep-alive.
constexpr int KeepAliveWindowMs = 300;
constexpr double Degree = M_PI / 180.0;

} // namespace

class TestXCustomJog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void movesOnlyWhileKeptAlive_data();
    void movesOnlyWhileKeptAlive();
    void lostKeepAliveStopsAndIsTold();
    void destroyedSessionStops();
    void stepMovesExactlyOneStep();
    void refusalsInWords_data();
    void refusalsInWords();

private:
    QList<double> joints() { return m_controller.joints(this); }
    void setState(const char* key, const QString& value) {
        m_service->set(this, QLatin1String(key), QString(), QVariant(value));
    }
    /// Whether the robot stands still over \a ms.
    bool standsStill(int ms) {
        const QList<double> before = joints();
        QTest::qWait(ms);
        return joints() == before;
    }

    fixture::JogController m_controller;
    XService* m_service = nullptr;
};

void TestXCustomJog::initTestCase() {
    QVERIFY(m_controller.start(this));
    m_service = m_controller.service;
}

void TestXCustomJog::init() {
    m_controller.ready(this);
}

void TestXCustomJog::movesOnlyWhileKeptAlive_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QVariant>("axis");
    QTest::addColumn<int>("dir");
    QTest::addColumn<QString>("frame");
    QTest::newRow("J1 +") << QStringLiteral("joint") << QVariant(1) << 1 << QString();
    QTest::newRow("J3 -") << QStringLiteral("joint") << QVariant(3) << -1 << QString();
    QTest::newRow("Z + base") << QStringLiteral("cart") << QVariant(QStringLiteral("Z")) << 1
                              << QStringLiteral("base");
    QTest::newRow("X - tool") << QStringLiteral("cart") << QVariant(QStringLiteral("X")) << -1
                              << QStringLiteral("tool");
}

void TestXCustomJog::movesOnlyWhileKeptAlive() {
    QFETCH(QString, mode);
    QFETCH(QVariant, axis);
    QFETCH(int, dir);
    QFETCH(QString, frame);

    JogSession session(m_service);
    QSignalSpy refused(&session, &JogSession::refused);
    const QList<double> start = joints();
    QVERIFY(session.start(mode, axis, dir, frame, 0.0, 20));
    QVERIFY(session.isContinuous());
    // Longer than the controller's window: only the keep-alive holds the jog this long.
    QTest::qWait(2 * KeepAliveWindowMs);
    const QList<double> midway = joints();
    QVERIFY(midway != start);
    QTest::qWait(KeepAliveWindowMs);
    QVERIFY2(joints() != midway, "the jog ended while the session kept it alive");
    QVERIFY(session.isJogging());

    QSignalSpy stopped(&session, &JogSession::stopped);
    session.stop();
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!session.isJogging());
    QVERIFY(standsStill(200));
    QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toString()));
    if (mode == QLatin1String("joint")) {
        const int j = axis.toInt() - 1;
        QVERIFY((joints().at(j) - start.at(j)) * dir > 0);
    }
}

void TestXCustomJog::lostKeepAliveStopsAndIsTold() {
    JogSession session(m_service);
    QSignalSpy refused(&session, &JogSession::refused);
    QVERIFY(session.start(QStringLiteral("joint"), 2, 1, QString(), 0.0, 10));
    QTest::qWait(200);
    auto* keepAlive = session.findChild<QTimer*>(QStringLiteral("keepAlive"));
    QVERIFY(keepAlive);
    keepAlive->stop(); // the program hangs: no more keep-alives
    QElapsedTimer since;
    since.start();
    QList<double> last = joints();
    for (;;) {
        QTest::qWait(50); // a few of the controller's ticks: a still robot, not a read between two ticks
        const QList<double> now = joints();
        if (now == last)
            break;
        last = now;
        QVERIFY2(since.elapsed() < KeepAliveWindowMs + 150, "the robot kept moving without keep-alives");
    }
    QVERIFY(standsStill(200));

    // The next keep-alive hears why the jog ended, and the session says so.
    keepAlive->start();
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), JogSession::words(-9));
    QVERIFY(!session.isJogging());
    QVERIFY(!keepAlive->isActive());
}

void TestXCustomJog::destroyedSessionStops() {
    auto* session = new JogSession(m_service);
    const QList<double> start = joints();
    QVERIFY(session->start(QStringLiteral("joint"), 4, -1, QString(), 0.0, 30));
    QTest::qWait(150);
    QVERIFY(joints() != start);
    QElapsedTimer since;
    since.start();
    delete session;
    // The stop is waited for: the robot stands before the destructor returns, not a keep-alive window later.
    QVERIFY(since.elapsed() < KeepAliveWindowMs);
    QVERIFY(standsStill(150));
}

void TestXCustomJog::stepMovesExactlyOneStep() {
    JogSession session(m_service);
    QSignalSpy refused(&session, &JogSession::refused);
    const QList<double> start = joints();
    QVERIFY(session.start(QStringLiteral("joint"), 5, -1, QString(), 1.0, 50));
    QVERIFY(!session.isContinuous());
    // No keep-alive carries a step: it ends by itself, one degree on.
    QTRY_VERIFY(std::abs(joints().at(4) - (start.at(4) - Degree)) < 1e-9);
    QVERIFY(standsStill(KeepAliveWindowMs + 50));
    QCOMPARE(joints().at(4), start.at(4) - Degree);
    for (int j : {0, 1, 2, 3, 5})
        QCOMPARE(joints().at(j), start.at(j));
    QVERIFY(refused.isEmpty());
}

void TestXCustomJog::refusalsInWords_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("power");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("words");
    QTest::newRow("auto mode") << QStringLiteral("auto") << QStringLiteral("on") << 20
                               << QStringLiteral("Jogging needs manual mode.");
    QTest::newRow("power off") << QStringLiteral("manual") << QStringLiteral("off") << 20
                               << QStringLiteral("The power is off.");
    QTest::newRow("speed out of range")
        << QStringLiteral("manual") << QStringLiteral("on") << 0
        << QStringLiteral("The controller did not accept the jog's settings.");
}

void TestXCustomJog::refusalsInWords() {
    QFETCH(QString, mode);
    QFETCH(QString, power);
    QFETCH(int, speed);
    QFETCH(QString, words);

    setState("sys.mode", mode);
    setState("sys.power", power);
    JogSession session(m_service);
    QSignalSpy refused(&session, &JogSession::refused);
    QSignalSpy changed(&session, &JogSession::joggingChanged);
    const QList<double> start = joints();
    session.start(QStringLiteral("joint"), 1, 1, QString(), 0.0, speed);
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), words);
    QVERIFY(!session.isJogging());
    QCOMPARE(changed.last().at(0).toBool(), false);
    QVERIFY(!session.findChild<QTimer*>(QStringLiteral("keepAlive"))->isActive());
    QCOMPARE(joints(), start);
}

QTEST_GUILESS_MAIN(TestXCustomJog)
#include "tst_xcustom_jog.moc"
