// How soon a released jog button stops the robot: the stop's arrival at the virtual controller, measured on
// the steady clock the controller prints, while the panel's posture reads sit unanswered at a slow
// controller.

#include "JogFixture.h"

#include <xcustom/JogPanel.h>

#include <vexa/zuno/TouchButton.h>

#include <QComboBox>
#include <QMouseEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

/// The controller answers posture reads this late: a read is always outstanding when the button is let go.
constexpr int PostureDelayMs = 400;
constexpr int Releases = 100;
/// The worst release to stop at the controller, in microseconds. The stop is written on the socket in the
/// release's own call, ahead of whatever waits to be sent, so only the scheduling of the two processes is
/// left (a stop held back for the peer's delayed acknowledgement came 40 ms late).
constexpr qint64 WorstStopUs = 20000;

qint64 steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

class TestXCustomJogStop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void releaseStopsAtOnce();

private:
    /// When the controller received \a key after \a since (its steady clock, microseconds); 0 when it did not
    /// within \a timeoutMs.
    qint64 arrival(const QString& key, qint64 since, int timeoutMs);

    fixture::JogController m_controller;
    QList<QPair<qint64, QString>> m_commands;
    QByteArray m_partial;
};

void TestXCustomJogStop::initTestCase() {
    m_controller.arguments = QStringList{QStringLiteral("--trace-commands"),
                                         QStringLiteral("--posture-delay"), QString::number(PostureDelayMs)};
    QVERIFY(m_controller.start(this));
    connect(&m_controller.process, &QProcess::readyReadStandardOutput, this, [this] {
        m_partial += m_controller.process.readAllStandardOutput();
        for (int end; (end = m_partial.indexOf('\n')) >= 0;) {
            const QList<QByteArray> parts = m_partial.left(end).split(' ');
            m_partial.remove(0, end + 1);
            if (parts.size() == 3 && parts.at(1) == "c")
                m_commands.append({parts.at(0).toLongLong(), QString::fromLatin1(parts.at(2))});
        }
    });
    m_controller.ready(this);
}

qint64 TestXCustomJogStop::arrival(const QString& key, qint64 since, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        for (const auto& command : qAsConst(m_commands))
            if (command.first >= since && command.second == key)
                return command.first;
        // Sleeps until something happens, never a fixed slice: a sleeping test would add to what it measures.
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
    } while (!clock.hasExpired(timeoutMs));
    return 0;
}

void TestXCustomJogStop::releaseStopsAtOnce() {
    JogPanel panel(m_controller.service);
    panel.show();
    panel.activateWindow();
    QList<qint64> delays;
    for (int i = 0; i < Releases; ++i) {
        // Back and forth, so a hundred holds stay far from the joint's limits.
        auto* button = panel.findChild<zuno::TouchButton*>(i % 2 ? QStringLiteral("btnMinus1")
                                                                 : QStringLiteral("btnPlus1"));
        QVERIFY(button);
        const qint64 pressed = steadyMicroseconds();
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY2(arrival(QStringLiteral("jog.start"), pressed, 2000) > 0, qPrintable(QString::number(i)));
        // The release comes from the window system while the panel runs: posted from another thread.
        std::atomic<qint64> released{0};
        std::thread hand([&released, button, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(120 + (i % 5) * 40));
            released = steadyMicroseconds();
            QCoreApplication::postEvent(button,
                                        new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        });
        while (released.load() == 0)
            QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 stopped = arrival(QStringLiteral("jog.stop"), released.load(), 2000);
        hand.join();
        QVERIFY2(stopped > 0, qPrintable(QStringLiteral("release %1: no stop").arg(i)));
        QTRY_VERIFY_WITH_TIMEOUT(!button->isHeld(), 2000);
        delays.append(stopped - released.load());
    }
    std::sort(delays.begin(), delays.end());
    qInfo() << "the five slowest (us):" << delays.mid(Releases - 5);
    qInfo("jog release to stop over %d releases: min %.2f ms, median %.2f ms, worst %.2f ms, "
          "worst/limit %.2f (limit %.0f ms)",
          Releases, delays.first() / 1000.0, delays.at(Releases / 2) / 1000.0, delays.last() / 1000.0,
          double(delays.last()) / WorstStopUs, WorstStopUs / 1000.0);
    QVERIFY2(delays.last() <= WorstStopUs, qPrintable(QStringLiteral("worst %1 us").arg(delays.last())));
}

QTEST_MAIN(TestXCustomJogStop)
#include "tst_xcustom_jogstop.moc"
