// The jog panel over the virtual controller program: a held button jogs, every way of letting go stops,
// a press in step mode makes one step, and a refusal shows in the panel in words.

#include "JogFixture.h"

#include <xcustom/JogPanel.h>
#include <xcustom/JogSession.h>

#include <vexa/zuno/TouchButton.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Joints are read in radians; one degree is the step size and the unit the panel shows.
constexpr double Degree = M_PI / 180.0;

} // namespace

using LetGo = std::function<void(std::unique_ptr<JogPanel>&)>;
// Lets the std::function type be a QTest data column.
Q_DECLARE_METATYPE(LetGo)

class TestXCustomJogPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void holdJogsAndShowsValues_data();
    void holdJogsAndShowsValues();
    void everyWayOfLettingGoStops_data();
    void everyWayOfLettingGoStops();
    void stepPressMakesOneStep();
    void refusalShownInWords();

private:
    QList<double> joints() { return m_controller.joints(this); }
    // Compares two posture reads taken ms apart; equal reads mean the robot stood still.
    bool standsStill(int ms) {
        const QList<double> before = joints();
        QTest::qWait(ms);
        return joints() == before;
    }
    // The panel is shown and made active, since losing activation is one of the ways of letting go
    // tested below.
    std::unique_ptr<JogPanel> shownPanel() {
        auto panel = std::make_unique<JogPanel>(m_controller.service);
        panel->show();
        panel->activateWindow();
        return panel;
    }

    fixture::JogController m_controller;
};

void TestXCustomJogPanel::initTestCase() {
    QVERIFY(m_controller.start(this));
}

void TestXCustomJogPanel::init() {
    // Runs before every test function and data row, so each starts from the controller's ready
    // state.
    m_controller.ready(this);
}

void TestXCustomJogPanel::holdJogsAndShowsValues_data() {
    // mode is the cmbMode index; in the "Z +" row, index 1 with axis 3 stands for Z, as the row
    // name says.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("dir");
    QTest::newRow("J1 +") << 0 << 1 << 1;
    QTest::newRow("J2 -") << 0 << 2 << -1;
    QTest::newRow("Z +") << 1 << 3 << 1;
}

void TestXCustomJogPanel::holdJogsAndShowsValues() {
    QFETCH(int, mode);
    QFETCH(int, axis);
    QFETCH(int, dir);

    std::unique_ptr<JogPanel> panel = shownPanel();
    panel->findChild<QComboBox*>(QStringLiteral("cmbMode"))->setCurrentIndex(mode);
    auto* jointValue = panel->findChild<QLabel*>(QStringLiteral("lblJoint1"));
    // Waits until the panel has read a posture and the J1 label shows a value.
    QTRY_VERIFY(jointValue->text().startsWith(QLatin1String("J1 ")));

    const QList<double> start = joints();
    zuno::TouchButton* button = panel->button(axis, dir);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(500); // longer than the controller's keep-alive window
    QVERIFY(panel->session()->isContinuous());
    QVERIFY(joints() != start);
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(!panel->session()->isJogging());
    QVERIFY(standsStill(200));
    // Only joint rows name a joint index, so the direction check is limited to mode 0.
    if (mode == 0)
        QVERIFY((joints().at(axis - 1) - start.at(axis - 1)) * dir > 0);
    // The values beside the rows follow the robot.
    const QString shown = QString::number(joints().at(0) / Degree, 'f', 3);
    QTRY_VERIFY2(jointValue->text().contains(shown), qPrintable(jointValue->text() + " / " + shown));
    QVERIFY(panel->refusal().isEmpty());
}

void TestXCustomJogPanel::everyWayOfLettingGoStops_data() {
    QTest::addColumn<LetGo>("letGo");
    // Each row releases the held jog a different way: hiding, closing, destroying, activating
    // another window, or switching mode.
    QTest::newRow("hidden") << LetGo([](std::unique_ptr<JogPanel>& panel) { panel->hide(); });
    QTest::newRow("closed") << LetGo([](std::unique_ptr<JogPanel>& panel) { panel->close(); });
    QTest::newRow("destroyed") << LetGo([](std::unique_ptr<JogPanel>& panel) { panel.reset(); });
    QTest::newRow("another window") << LetGo([](std::unique_ptr<JogPanel>&) {
        auto* other = new QWidget;
        other->setObjectName(QStringLiteral("otherWindow"));
        other->show();
        QApplication::setActiveWindow(other);
    });
    QTest::newRow("mode switched") << LetGo([](std::unique_ptr<JogPanel>& panel) {
        panel->findChild<QComboBox*>(QStringLiteral("cmbMode"))->setCurrentIndex(1);
    });
}

void TestXCustomJogPanel::everyWayOfLettingGoStops() {
    QFETCH(LetGo, letGo);

    std::unique_ptr<JogPanel> panel = shownPanel();
    QApplication::setActiveWindow(panel.get());
    // Button 6 plus, in the default mode, pressed and held while letGo runs.
    QTest::mousePress(panel->button(6, 1), Qt::LeftButton);
    QTest::qWait(150);
    QVERIFY(panel->session()->isJogging());
    letGo(panel);
    // At once, not a keep-alive window later.
    QVERIFY(standsStill(150));
    // The "destroyed" row resets the pointer, leaving no session to ask.
    if (panel)
        QVERIFY(!panel->session()->isJogging());
    // Deletes the window made by the "another window" row, so it does not stay active for later
    // rows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("otherWindow"))
            delete window;
}

void TestXCustomJogPanel::stepPressMakesOneStep() {
    std::unique_ptr<JogPanel> panel = shownPanel();
    auto* steps = panel->findChild<QComboBox*>(QStringLiteral("cmbStep"));
    // Selects the step of 1.0 by its item data; a click is press and release, which in step mode
    // makes one step.
    steps->setCurrentIndex(steps->findData(1.0));
    const QList<double> start = joints();
    QTest::mouseClick(panel->button(4, -1), Qt::LeftButton);
    QTRY_VERIFY(std::abs(joints().at(3) - (start.at(3) - Degree)) < 1e-9);
    QVERIFY(standsStill(200));
    QCOMPARE(joints().at(3), start.at(3) - Degree);
}

void TestXCustomJogPanel::refusalShownInWords() {
    // Auto mode is set before the panel opens, so the first press is refused.
    m_controller.service->set(this, QStringLiteral("sys.mode"), QString(), QVariant(QStringLiteral("auto")));
    std::unique_ptr<JogPanel> panel = shownPanel();
    const QList<double> start = joints();
    QTest::mousePress(panel->button(1, 1), Qt::LeftButton);
    QTRY_COMPARE(panel->refusal(), QStringLiteral("Jogging needs manual mode."));
    auto* label = panel->findChild<QLabel*>(QStringLiteral("lblRefusal"));
    QVERIFY(label->isVisible());
    QVERIFY(label->styleSheet().contains(QLatin1String("color")));
    QTest::mouseRelease(panel->button(1, 1), Qt::LeftButton);
    // The refused press moved nothing.
    QCOMPARE(joints(), start);

    // The next press that is accepted clears the words.
    m_controller.ready(this);
    QTest::mousePress(panel->button(1, 1), Qt::LeftButton);
    QTRY_VERIFY(panel->refusal().isEmpty());
    QTest::mouseRelease(panel->button(1, 1), Qt::LeftButton);
}

QTEST_MAIN(TestXCustomJogPanel)
#include "tst_xcustom_jogpanel.moc"
