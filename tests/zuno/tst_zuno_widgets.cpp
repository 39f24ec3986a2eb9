/*
 * Drives TouchButton and DoubleSpin with synthetic input. A TouchButton held by mouse or by one
 * touch point emits touchBegun once on press and touchEnded once when the hold ends. The hold ends
 * on release, on sliding off, or on the button being hidden or disabled. A click follows only if
 * release happens over the button. Separate touch points can hold separate buttons at once.
 * DoubleSpin is checked for its three decimals, its wide range, its text without group separators,
 * and for ignoring the wheel unless it has focus.
 */
#include <vexa/zuno/DoubleSpin.h>
#include <vexa/zuno/TouchButton.h>

#include <QSignalSpy>
#include <QtTest>

using zuno::DoubleSpin;
using zuno::TouchButton;

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void mousePressHoldsTheButton();
    void holdEndsWhenTheButtonCannotBeReleased_data();
    void holdEndsWhenTheButtonCannotBeReleased();
    void touchHoldsTheButton_data();
    void touchHoldsTheButton();
    void touchesHoldSeveralButtons();
    void doubleSpinDefaults();
    void doubleSpinWheelNeedsFocus();
};

void TestWidgets::mousePressHoldsTheButton() {
    TouchButton button(QStringLiteral("Jog"));
    button.resize(80, 30);
    button.show();
    // Synthetic events need the window mapped; without the wait they may be dropped.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy begun(&button, &TouchButton::touchBegun);
    QSignalSpy ended(&button, &TouchButton::touchEnded);
    // clicked is spied to show the button still clicks like a plain QPushButton after a hold.
    QSignalSpy clicked(&button, &QPushButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(begun.size(), 1);
    QCOMPARE(ended.size(), 0);
    QVERIFY(button.isHeld());
    QTest::mouseRelease(&button, Qt::LeftButton);
    QCOMPARE(begun.size(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(clicked.size(), 1);
    QVERIFY(!button.isHeld());
}

void TestWidgets::holdEndsWhenTheButtonCannotBeReleased_data() {
    QTest::addColumn<bool>("hide");
    QTest::newRow("hidden while held") << true;
    QTest::newRow("disabled while held") << false;
}

void TestWidgets::holdEndsWhenTheButtonCannotBeReleased() {
    QFETCH(bool, hide);
    TouchButton button(QStringLiteral("Jog"));
    button.resize(80, 30);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy begun(&button, &TouchButton::touchBegun);
    QSignalSpy ended(&button, &TouchButton::touchEnded);

    QTest::mousePress(&button, Qt::LeftButton);
    // Both ways make the button unable to receive the release, so the hold must end at once:
    // touchEnded fires before any release.
    if (hide)
        button.hide();
    else
        button.setEnabled(false);
    QCOMPARE(ended.size(), 1);
    QVERIFY(!button.isDown());
    // The late release must not produce a second touchEnded.
    QTest::mouseRelease(&button, Qt::LeftButton);
    QCOMPARE(begun.size(), 1);
    QCOMPARE(ended.size(), 1);
}

void TestWidgets::touchHoldsTheButton_data() {
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    // The 80x30 button spans (0,0)–(80,30); (40,15) is its centre, while (400,15) is outside it
    // but inside the 500-wide window.
    QTest::newRow("released on the button") << QPoint(40, 15) << 1;
    QTest::newRow("slid off the button") << QPoint(400, 15) << 0;
}

void TestWidgets::touchHoldsTheButton() {
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);

    // Touch events go to the window with window coordinates, so the button is reached through Qt's
    // touch dispatch as it would be on a real screen.
    QTouchDevice* device = QTest::createTouchDevice();
    QWidget window;
    window.resize(500, 60);
    auto* button = new TouchButton(QStringLiteral("Jog"), &window);
    button->setGeometry(0, 0, 80, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy begun(button, &TouchButton::touchBegun);
    QSignalSpy ended(button, &TouchButton::touchEnded);
    QSignalSpy clicked(button, &QPushButton::clicked);

    QTest::touchEvent(&window, device).press(0, QPoint(40, 15), &window);
    QCOMPARE(begun.size(), 1);
    QVERIFY(button->isDown());
    // Moving before the release lets the button see the point leave it, so the slide-off row ends
    // the hold without a click.
    QTest::touchEvent(&window, device).move(0, releaseAt, &window);
    QTest::touchEvent(&window, device).release(0, releaseAt, &window);
    QCOMPARE(begun.size(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(clicked.size(), clicks);
    // The button is not left pressed in either row.
    QVERIFY(!button->isDown());
}

void TestWidgets::touchesHoldSeveralButtons() {
    // An enabling button held with one finger while another finger jogs.
    QTouchDevice* device = QTest::createTouchDevice();
    QWidget window;
    window.resize(300, 60);
    auto* enable = new TouchButton(QStringLiteral("Enable"), &window);
    auto* jog = new TouchButton(QStringLiteral("Jog"), &window);
    enable->setGeometry(0, 0, 80, 30);
    // The jog button spans x 150–230, so x 190 below falls inside it and outside enable.
    jog->setGeometry(150, 0, 80, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy enableBegun(enable, &TouchButton::touchBegun);
    QSignalSpy enableEnded(enable, &TouchButton::touchEnded);
    QSignalSpy jogBegun(jog, &TouchButton::touchBegun);
    QSignalSpy jogEnded(jog, &TouchButton::touchEnded);

    // One sequence, so that a stationary finger keeps its place.
    QTest::QTouchEventSequence touch = QTest::touchEvent(&window, device, false);
    // Auto-commit is off, so each step is sent only on commit(), and finger 0 is listed as
    // stationary in later events. Without that, finger 0 would drop out of the event and the
    // enable button could take it as released.
    touch.press(0, QPoint(40, 15), &window).commit();
    touch.stationary(0).press(1, QPoint(190, 15), &window).commit();
    QCOMPARE(enableBegun.size(), 1);
    QCOMPARE(jogBegun.size(), 1);
    QVERIFY(enable->isHeld());
    QVERIFY(enable->isDown());
    QVERIFY(jog->isHeld());

    // Lifting finger 1 ends only the jog hold; the enable button stays held.
    touch.stationary(0).release(1, QPoint(190, 15), &window).commit();
    QCOMPARE(jogEnded.size(), 1);
    QCOMPARE(enableEnded.size(), 0);
    touch.release(0, QPoint(40, 15), &window).commit();
    QCOMPARE(enableEnded.size(), 1);
}

void TestWidgets::doubleSpinDefaults() {
    DoubleSpin spin;
    // Trace: 1234567.8912 with three decimals is stored as 1234567.891.
    QCOMPARE(spin.decimals(), 3);
    QVERIFY(spin.minimum() <= -1e6);
    QVERIFY(spin.maximum() >= 1e6);
    spin.setValue(1234567.8912);
    QCOMPARE(spin.value(), 1234567.891);
    // The expected text is the locale's own formatting of the value with its group separator
    // stripped, so the check holds in any locale.
    QCOMPARE(spin.cleanText(),
             spin.locale().toString(1234567.891, 'f', 3).remove(spin.locale().groupSeparator()));
    QVERIFY(!spin.cleanText().contains(spin.locale().groupSeparator()));
}

void TestWidgets::doubleSpinWheelNeedsFocus() {
    QWidget window;
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* spin = new DoubleSpin(&window);
    spin->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // An angle delta of 120 on y is one wheel notch upward, sent straight to the spin box.
    auto turn = [spin] {
        const QPointF at(5, 5);
        QWheelEvent wheel(at, spin->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &wheel);
    };

    other->setFocus();
    turn();
    // Without focus the wheel is ignored and the value stays at its starting 0.
    QCOMPARE(spin->value(), 0.0);
    spin->setFocus();
    turn();
    // With focus one notch raises the value by exactly one step.
    QCOMPARE(spin->value(), spin->singleStep());
}

QTEST_MAIN(TestWidgets)
#include "tst_zuno_widgets.moc"
