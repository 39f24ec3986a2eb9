// The program as shipped, used the way an engineer uses it: the real start-up with the shipped profile and
// the sample workspace (a copy), the virtual controller behind it as the run command starts it, and every
// step done through the window's own buttons: build, teach a point, move to it with the start button held
// and stopped on release, the gripper, the cycle counter, the program pointer and the test run, a jog
// from the jog panel whose end is taught as a point, and the sample pallet filled slot by slot.
//
// Run as "tst_journey zorva" (the controller's TCP service) or "tst_journey morlan" (the in-process driver).

#include "ShippedProgram.h"

#include <vexa/host/Program.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/TouchButton.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <cmath>

using vx::Node;

namespace {

constexpr int StartMs = 20000;
constexpr int MotionMs = 20000;
constexpr double DegPerRad = 180.0 / M_PI;

QString g_kind;
QString g_workspace;
quint16 g_port = 0;

template <typename T> T* findWidget(const QString& name) {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            if (T* typed = qobject_cast<T*>(widget))
                return typed;
    }
    return nullptr;
}

void click(QAbstractButton* button) {
    QVERIFY2(button, "button not found");
    // As an operator does: a button waiting for the controller's answer is clicked once it is active again.
    QVERIFY2(QTest::qWaitFor([button] { return button->isEnabled(); }, 5000),
             qPrintable(button->objectName() + QStringLiteral(" is disabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

Node* entry(int page, int index) {
    return vexa::m(QStringLiteral("xcustom.dashboard.pages"))
        ->c(page)
        ->r(QStringLiteral("modules"))
        ->c(index);
}

// The program's plug-ins are loaded by the program itself, as in the field: the test knows the dashboard's
// items only as what the screen shows, graphics items of the dashboard's scenes.
constexpr int BlockType = QGraphicsItem::UserType + 1;
constexpr int ButtonType = QGraphicsItem::UserType + 2;

/// The item of the block \a index on page \a page (the entry's link to it), once it is in a scene.
QGraphicsItem* block(int page, int index) {
    const QVariant ref = entry(page, index)->r(QStringLiteral("_p.ref"))->get();
    if (!ref.isValid() || !ref.constData())
        return nullptr;
    // The link holds the block; a block is a graphics item first.
    QGraphicsItem* item = *static_cast<QGraphicsItem* const*>(ref.constData());
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<QGraphicsView*>(widget))
            if (view->scene() && view->scene()->items().contains(item) && item->type() == BlockType)
                return item;
    return nullptr;
}

/// The block's buttons from left to right (its label, the first child, is not one).
QList<QGraphicsItem*> buttonsOf(QGraphicsItem* item) {
    QList<QGraphicsItem*> buttons;
    const QList<QGraphicsItem*> children = item->childItems();
    for (int i = 1; i < children.size(); ++i)
        if (children.at(i)->type() == ButtonType)
            buttons << children.at(i);
    std::sort(buttons.begin(), buttons.end(),
              [](QGraphicsItem* a, QGraphicsItem* b) { return a->pos().x() < b->pos().x(); });
    return buttons;
}

/// Clicks button \a button of the block \a index on the page \a page, where the user sees it.
bool clickBlock(int page, int index, int button) {
    QGraphicsItem* item = block(page, index);
    if (!item)
        return false;
    const QList<QGraphicsItem*> buttons = buttonsOf(item);
    if (buttons.size() <= button)
        return false;
    QGraphicsItem* target = buttons.at(button);
    // A block whose last request is still out takes no press until the controller answered it.
    if (!QTest::qWaitFor([target] { return target->isEnabled(); }, 5000))
        return false;
    QGraphicsView* view = target->scene()->views().value(0);
    if (!view || !view->isVisible())
        return false;
    view->ensureVisible(target);
    const QPoint at = view->mapFromScene(target->sceneBoundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

/// The refusal the window shows in its bar (an outcome that fades, like "built", is no refusal).
QString notice() {
    QLabel* label = findWidget<QLabel>(QStringLiteral("lblNotice"));
    return label && !label->property("outcome").toBool() ? label->text() : QString();
}

/// The outcome the window shows in its bar while it fades ("Build successfully!").
QString outcome() {
    QLabel* label = findWidget<QLabel>(QStringLiteral("lblNotice"));
    return label && label->property("outcome").toBool() ? label->text() : QString();
}

QStringList g_read; // the texts of the message boxes the operator has read and closed since the last step

/// The operator reads every message box that comes up and closes it with its first button.
void readMessages() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            if (box->isVisible()) {
                g_read << box->text();
                box->done(QMessageBox::Ok);
            }
}

void dismissMessages() {
    readMessages();
    g_read.clear();
}

/// The message boxes read since the last step, their texts joined.
QString messages() {
    readMessages();
    return g_read.join(QLatin1Char('\n'));
}

// ---- what the controller holds, asked behind the program's back -----------------------------------

/// One request to the virtual controller's TCP service; its answer section.
QJsonObject ask(const QJsonObject& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, g_port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\r');
    QByteArray line;
    while (!line.contains('\r') && socket.waitForReadyRead(3000))
        line += socket.readAll();
    return QJsonDocument::fromJson(line.left(line.indexOf('\r'))).object();
}

/// The in-process driver's answer to a manager request (morlan).
Node* manager(const QString& method, const QVariant& value) {
    Node* request = vexa::m(QStringLiteral("xsupport.morlan.manager.request.") + method);
    request->quiet(true);
    request->clear(nullptr, true, true);
    request->set(nullptr, value);
    request->quiet(false);
    request->trigger(nullptr);
    return vexa::m(QStringLiteral("xsupport.morlan.manager.response"));
}

/// A field of the robot's posture as the controller's TCP service answers it (zorva).
QJsonArray postureField(const QString& field) {
    return ask({{QStringLiteral("id"), QStringLiteral("probe")},
                {QStringLiteral("g"), QJsonObject{{QStringLiteral("sys.posture"), QJsonObject()}}}})
        .value(QStringLiteral("g"))
        .toObject()
        .value(QStringLiteral("sys.posture"))
        .toObject()
        .value(field)
        .toArray();
}

QVector<double> joints() {
    QVector<double> result;
    if (g_kind == QLatin1String("zorva")) {
        const QJsonArray near = postureField(QStringLiteral("near"));
        for (const QJsonValue& v : near)
            result << v.toDouble() * DegPerRad;
        return result;
    }
    Node* request = vexa::m(QStringLiteral("xsupport.morlan.hmicmd.request"));
    request->set(nullptr, QStringLiteral("cmd"), 9, true);
    request->set(nullptr, QStringLiteral("data"), QByteArray(), true);
    request->trigger(nullptr);
    const QByteArray record = vexa::m(QStringLiteral("xsupport.morlan.hmicmd.response"))
                                  ->c(QStringLiteral("data"))
                                  ->get()
                                  .toByteArray();
    for (int i = 0; i < 6 && record.size() >= 48; ++i)
        result << qFromLittleEndian<double>(record.constData() + i * 8) * DegPerRad;
    return result;
}

QString controllerValue(const QString& key) {
    if (g_kind == QLatin1String("zorva"))
        return ask({{QStringLiteral("id"), QStringLiteral("probe")},
                    {QStringLiteral("g"), QJsonObject{{key, QJsonObject()}}}})
            .value(QStringLiteral("g"))
            .toObject()
            .value(key)
            .toVariant()
            .toString();
    if (key == QLatin1String("sys.state"))
        return manager(QStringLiteral("system.GetState"), QVariant())->getString();
    return QString();
}

int signal(const QString& name) {
    if (g_kind == QLatin1String("zorva"))
        return ask({{QStringLiteral("id"), QStringLiteral("probe")},
                    {QStringLiteral("g"), QJsonObject{{QStringLiteral("device.io"), QJsonObject()}}}})
            .value(QStringLiteral("g"))
            .toObject()
            .value(QStringLiteral("device.io"))
            .toObject()
            .value(name)
            .toInt(-100);
    return manager(QStringLiteral("io.GetSignalValue"), name)->c(name)->getInt(-100);
}

bool near(const QVector<double>& a, const QVector<double>& b, double tolerance) {
    if (a.size() != 6 || b.size() != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a.at(i) - b.at(i)) > tolerance)
            return false;
    return true;
}

QString text(const QVector<double>& values) {
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 2);
    return parts.join(QStringLiteral(", "));
}

QVector<double> pointJoints(const QString& name) {
    QVector<double> result;
    Node* near =
        vexa::m(QStringLiteral("xcustom.dashboard.define.point"))->c(name)->c(QStringLiteral("near"));
    for (int i = 0; i < 6; ++i)
        result << near->c(i)->getDouble() * DegPerRad;
    return result;
}

} // namespace

class Journey : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void buildsTheSample();
    void teachesAPointFromTheRobot();
    void movesToThePointWhileHeld();
    void releasingStopsMidway();
    void switchesTheGripper();
    void stepsTheCycleCounter();
    void setsTheProgramPointerAndRunsTheTest();
    void jogsAndTeaches();
    void fillsThePallet();

private:
    void showPage(int page);
    /// Opens the form of the block "Over the part" and its new point dialog; the name field, or null.
    QLineEdit* openNewPoint();
    /// Opens move-to from the move block and confirms; the dialog, or null.
    QWidget* openMoveTo(int page, int index);
};

void Journey::initTestCase() {
    auto* reader = new QTimer(this);
    connect(reader, &QTimer::timeout, this, [] { readMessages(); });
    reader->start(50);
    QTRY_VERIFY_WITH_TIMEOUT(block(0, 1) != nullptr, StartMs);
    QTRY_VERIFY_WITH_TIMEOUT(findWidget<QWidget>(QStringLiteral("lblConnection")) &&
                                 findWidget<QLabel>(QStringLiteral("lblConnection"))
                                     ->property("connected")
                                     .toBool(), // the green dot
                             StartMs);
    // The title bar tells the controller's state: manual, power on, stopped.
    QTRY_VERIFY_WITH_TIMEOUT(findWidget<QAbstractButton>(QStringLiteral("btnControllerState")) &&
                                 findWidget<QAbstractButton>(QStringLiteral("btnControllerState"))
                                         ->text()
                                         .count(QStringLiteral("·")) == 2,
                             StartMs);
}

void Journey::cleanup() {
    dismissMessages();
}

void Journey::showPage(int page) {
    for (int i = 0; i < 5 && vexa::m(QStringLiteral("xcustom.dashboard.cur_page"))->getInt() != page; ++i) {
        const bool forward = vexa::m(QStringLiteral("xcustom.dashboard.cur_page"))->getInt() < page;
        click(findWidget<QAbstractButton>(forward ? QStringLiteral("btnNextPage")
                                                  : QStringLiteral("btnPrevPage")));
    }
    QTRY_COMPARE(vexa::m(QStringLiteral("xcustom.dashboard.cur_page"))->getInt(), page);
}

void Journey::buildsTheSample() {
    const QString module = QDir(g_workspace).filePath(QStringLiteral("_xcdef_xc0.mod"));
    QFile::remove(module);
    click(findWidget<QAbstractButton>(QStringLiteral("btnBuild")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(module), 5000);
    QFile file(module);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("VAR jointtarget home_j") && text.contains("VAR int count"), text.constData());
    // Said in the window's bar, in either of its languages; no box waits for a click.
    QTRY_VERIFY_WITH_TIMEOUT(
        outcome().contains(QStringLiteral("Build")) || outcome().contains(QStringLiteral("成功")), 5000);
    QVERIFY2(!messages().contains(QStringLiteral("failed")), qPrintable(messages()));
}

QLineEdit* Journey::openNewPoint() {
    showPage(0);
    // The block "Over the part" opens its form; its "+" teaches a new point from the robot.
    QGraphicsItem* move = block(0, 2);
    if (!move)
        return nullptr;
    QGraphicsView* view = move->scene()->views().value(0);
    // Between its label and its buttons, on its text.
    const QRectF label = move->childItems().first()->sceneBoundingRect();
    const QRectF button = buttonsOf(move).first()->sceneBoundingRect();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(QPointF((label.right() + button.left()) / 2, label.center().y())));
    if (!QTest::qWaitFor(
            [] { return findWidget<QAbstractButton>(QStringLiteral("btnNewPoint")) != nullptr; }))
        return nullptr;
    QTest::mouseClick(findWidget<QAbstractButton>(QStringLiteral("btnNewPoint")), Qt::LeftButton);
    if (!QTest::qWaitFor([] { return findWidget<QLineEdit>(QStringLiteral("edtName")) != nullptr; }))
        return nullptr;
    return findWidget<QLineEdit>(QStringLiteral("edtName"));
}

void Journey::teachesAPointFromTheRobot() {
    QLineEdit* name = openNewPoint();
    QVERIFY2(name, qPrintable(messages()));

    // A name the controller cannot read keeps the dialog open and stores nothing.
    name->setText(QStringLiteral("bad name"));
    click(findWidget<QAbstractButton>(QStringLiteral("btnRefresh")));
    click(findWidget<QAbstractButton>(QStringLiteral("btnOk")));
    QTRY_VERIFY(messages().contains(QStringLiteral("bad name")));
    dismissMessages();
    QVERIFY(findWidget<QLineEdit>(QStringLiteral("edtName")));
    QVERIFY(!vexa::m(QStringLiteral("xcustom.dashboard.define.point"))->hasCmobj(QStringLiteral("bad name")));

    name->setText(QStringLiteral("taught"));
    click(findWidget<QAbstractButton>(QStringLiteral("btnOk")));
    QTRY_VERIFY(!findWidget<QLineEdit>(QStringLiteral("edtName")));
    QVERIFY(vexa::m(QStringLiteral("xcustom.dashboard.define.point"))->hasCmobj(QStringLiteral("taught")));
    const QVector<double> robot = joints();
    QVERIFY2(near(pointJoints(QStringLiteral("taught")), robot, 0.01),
             qPrintable(text(pointJoints(QStringLiteral("taught"))) + QStringLiteral(" vs ") + text(robot)));
    // The block now moves to the taught point.
    QCOMPARE(entry(0, 2)->r(QStringLiteral("param.waypoints"))->c(0)->c(QStringLiteral("name"))->getString(),
             QStringLiteral("taught"));
}

QWidget* Journey::openMoveTo(int page, int index) {
    showPage(page);
    if (!clickBlock(page, index, 0))
        return nullptr;
    QWidget* dialog = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (dialog = findWidget<QWidget>(QStringLiteral("MoveToDialog"))) != nullptr; }, 3000))
        return nullptr;
    click(findWidget<QAbstractButton>(QStringLiteral("btnConfirm")));
    if (!QTest::qWaitFor([] { return findWidget<zuno::TouchButton>(QStringLiteral("btnStart")) != nullptr; },
                         5000))
        return nullptr;
    return dialog;
}

void Journey::movesToThePointWhileHeld() {
    const QVector<double> taught = pointJoints(QStringLiteral("taught"));
    // Away first: the block "Go home" to the joints of home, then back to the taught point.
    for (const auto& [index, target] :
         {std::make_pair(1, pointJoints(QStringLiteral("home"))), std::make_pair(2, taught)}) {
        QWidget* dialog = openMoveTo(0, index);
        QVERIFY2(dialog, qPrintable(messages() + notice()));
        auto* start = findWidget<zuno::TouchButton>(QStringLiteral("btnStart"));
        QVERIFY2(start, qPrintable(messages()));
        QTest::mousePress(start, Qt::LeftButton);
        const bool reached = QTest::qWaitFor([&] { return near(joints(), target, 0.05); }, MotionMs);
        QTest::mouseRelease(start, Qt::LeftButton);
        QVERIFY2(reached, qPrintable(text(joints()) + QStringLiteral(" never reached ") + text(target) +
                                     QLatin1Char(' ') + messages()));
        click(findWidget<QAbstractButton>(QStringLiteral("btnClose")));
        QTRY_VERIFY(!findWidget<QWidget>(QStringLiteral("MoveToDialog")));
    }
}

void Journey::releasingStopsMidway() {
    // From the taught point to home, let go after a moment: the robot stands still short of the target.
    QWidget* dialog = openMoveTo(0, 1);
    QVERIFY(dialog);
    const QVector<double> home = pointJoints(QStringLiteral("home"));
    auto* start = findWidget<zuno::TouchButton>(QStringLiteral("btnStart"));
    QVERIFY(start);
    const QVector<double> before = joints();
    QTest::mousePress(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !near(joints(), before, 0.5); }, 5000));
    QTest::mouseRelease(start, Qt::LeftButton);
    QTest::qWait(300);
    const QVector<double> stopped = joints();
    QTest::qWait(500);
    QVERIFY2(near(joints(), stopped, 1e-6),
             qPrintable(text(stopped) + QStringLiteral(" then ") + text(joints())));
    QVERIFY2(!near(stopped, home, 0.05), "the motion ran to its end although released");
    QVERIFY(!near(stopped, before, 0.01));
    click(findWidget<QAbstractButton>(QStringLiteral("btnClose")));
}

void Journey::switchesTheGripper() {
    showPage(0);
    const int before = signal(QStringLiteral("do1"));
    QCOMPARE(before, 0);
    QVERIFY(clickBlock(0, 3, 0));
    QTRY_COMPARE(signal(QStringLiteral("do1")), 1);
    QVERIFY(clickBlock(0, 3, 0));
    QTRY_COMPARE(signal(QStringLiteral("do1")), 0);
    QVERIFY2(notice().isEmpty() || !findWidget<QLabel>(QStringLiteral("lblNotice")), qPrintable(notice()));
}

// The block steps the controller's live counter and shows it; the document's starting value stays.
void Journey::stepsTheCycleCounter() {
    showPage(0);
    const QString start = vexa::m(QStringLiteral("xcustom.dashboard.define.var.count.value"))->getString();
    // The value ends the block's second line, in whichever language the window speaks.
    const QRegularExpression shown(QStringLiteral("(-?\\d+)\\s*$"));
    // What the block shows, as its tool tip gives the whole of it.
    const auto live = [&] {
        QGraphicsItem* item = block(0, 4);
        const QRegularExpressionMatch m = shown.match(item ? item->toolTip() : QString());
        return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
    };
    QTRY_VERIFY(live() != INT_MIN);
    const int before = live();
    QVERIFY(clickBlock(0, 4, 0));
    QTRY_COMPARE(live(), before + 1);
    QVERIFY(clickBlock(0, 4, 1));
    QTRY_COMPARE(live(), before);
    QCOMPARE(vexa::m(QStringLiteral("xcustom.dashboard.define.var.count.value"))->getString(), start);
}

void Journey::setsTheProgramPointerAndRunsTheTest() {
    // The zorva kind points at main on the first page; the morlan kind cannot, says so, and uses the
    // pointer to a routine of the page of every block.
    int page = 0;
    int pointer = 5;
    int testRun = 6;
    if (g_kind == QLatin1String("morlan")) {
        showPage(0);
        QVERIFY(clickBlock(0, 5, 0));
        QTRY_VERIFY(notice().contains(QStringLiteral("main")));
        page = 2;
        pointer = -1;
        testRun = -1;
        for (int i = 0; i < vexa::m(QStringLiteral("xcustom.dashboard.pages"))
                                ->c(2)
                                ->r(QStringLiteral("modules"))
                                ->cmobjCount();
             ++i) {
            const QString key = entry(2, i)->c(QStringLiteral("key"))->getString();
            if (key == QLatin1String("ppset") && pointer < 0)
                pointer = i;
            if (key == QLatin1String("testrun") && testRun < 0)
                testRun = i;
        }
    }
    showPage(page);
    QVERIFY(clickBlock(page, pointer, 0));
    if (g_kind == QLatin1String("zorva"))
        QTRY_COMPARE(ask({{QStringLiteral("id"), QStringLiteral("probe")},
                          {QStringLiteral("g"), QJsonObject{{QStringLiteral("project.pp"), QJsonObject()}}}})
                         .value(QStringLiteral("g"))
                         .toObject()
                         .value(QStringLiteral("project.pp"))
                         .toObject()
                         .value(QStringLiteral("routine"))
                         .toString(),
                     QStringLiteral("main"));
    // In auto mode the test run is refused, and the window says what to do; the title bar switches back.
    auto* state = findWidget<QToolButton>(QStringLiteral("btnControllerState"));
    QVERIFY(state && state->menu());
    const QString manualText = state->text();
    state->menu()->findChild<QAction*>(QStringLiteral("actAuto"))->trigger();
    QTRY_VERIFY(state->text() != manualText);
    QVERIFY(clickBlock(page, testRun, 0));
    // The window's language is the shipped configuration's: the reason in either of its languages.
    QTRY_VERIFY2(notice().contains(QStringLiteral("manual mode")) ||
                     notice().contains(QStringLiteral("手动模式")),
                 qPrintable(notice()));
    QCOMPARE(controllerValue(QStringLiteral("sys.state")), QStringLiteral("idle"));
    state->menu()->findChild<QAction*>(QStringLiteral("actManual"))->trigger();
    QTRY_COMPARE(state->text(), manualText);
    // Read, the notice is dismissed with a click.
    QLabel* shown = findWidget<QLabel>(QStringLiteral("lblNotice"));
    QVERIFY(shown);
    QTest::mouseClick(shown, Qt::LeftButton);
    QTRY_VERIFY(notice().isEmpty());

    QVERIFY(clickBlock(page, testRun, 0));
    QTRY_VERIFY2_WITH_TIMEOUT(controllerValue(QStringLiteral("sys.state")) == QLatin1String("busy"),
                              qPrintable(notice()), 5000);
    QVERIFY(clickBlock(page, testRun, 1));
    QTRY_COMPARE_WITH_TIMEOUT(controllerValue(QStringLiteral("sys.state")), QStringLiteral("idle"), 5000);
    // Started and stopped without a word of refusal.
    QVERIFY2(notice().isEmpty(), qPrintable(notice()));
}

void Journey::jogsAndTeaches() {
    // The jog panel opens beside the page; J1 "+" held for a moment moves the first joint alone.
    click(findWidget<QAbstractButton>(QStringLiteral("btnJog")));
    QTRY_VERIFY(findWidget<zuno::TouchButton>(QStringLiteral("btnPlus1")));
    auto* plus = findWidget<zuno::TouchButton>(QStringLiteral("btnPlus1"));
    const QVector<double> before = joints();
    QTest::mousePress(plus, Qt::LeftButton);
    QTest::qWait(300);
    QTest::mouseRelease(plus, Qt::LeftButton);
    const QVector<double> after = joints();
    // The panel's red words, shown only when the controller refused.
    auto* refusal = findWidget<QLabel>(QStringLiteral("lblRefusal"));
    QVERIFY2(after.value(0) > before.value(0) + 0.01,
             qPrintable(text(before) + QStringLiteral(" then ") + text(after) + QLatin1Char(' ') +
                        (refusal ? refusal->text() : QString())));
    for (int j = 1; j < 6; ++j)
        QCOMPARE(after.value(j), before.value(j));
    // Released, it stays where it is: no keep-alive window runs on.
    QTest::qWait(400);
    QVERIFY2(near(joints(), after, 1e-6),
             qPrintable(text(after) + QStringLiteral(" then ") + text(joints())));
    QTRY_VERIFY(findWidget<QLabel>(QStringLiteral("lblJoint1"))
                    ->text()
                    .contains(QString::number(after.at(0), 'f', 3)));

    // Where the jog left it is taught as any point is.
    QLineEdit* name = openNewPoint();
    QVERIFY2(name, qPrintable(messages()));
    name->setText(QStringLiteral("jogged"));
    click(findWidget<QAbstractButton>(QStringLiteral("btnRefresh")));
    click(findWidget<QAbstractButton>(QStringLiteral("btnOk")));
    QTRY_VERIFY(!findWidget<QLineEdit>(QStringLiteral("edtName")));
    QVERIFY2(near(pointJoints(QStringLiteral("jogged")), after, 0.01),
             qPrintable(text(pointJoints(QStringLiteral("jogged"))) + QStringLiteral(" vs ") + text(after)));

    click(findWidget<QAbstractButton>(QStringLiteral("btnJog")));
    QTRY_VERIFY(!findWidget<zuno::TouchButton>(QStringLiteral("btnPlus1")));
}

void Journey::fillsThePallet() {
    // The sample's palletising page: the build wrote the pallet's routines; the pointer goes to its fill
    // and the test run places parts slot by slot while the block counts along. Half way the run is stopped,
    // the dashboard built again and the robot moved to a point: the count is the controller's and outlives
    // both reloads, so the fill goes on from the next slot instead of placing onto a part already there.
    constexpr int Page = 3;
    constexpr int Slots = 12;
    constexpr int FillMs = 120000;
    showPage(Page);
    // What the block shows, as its tool tip gives the whole of it.
    const auto detail = [] {
        QGraphicsItem* item = block(Page, 1);
        return item ? item->toolTip() : QString();
    };
    // The slot the block names next, read from its text as the operator reads it ("next slot 3 of 12").
    static const QRegularExpression counted(QStringLiteral("(\\d+)\\s*(?:of|/)\\s*(\\d+)\\s*$"));
    QList<int> shown;
    QTimer reader;
    connect(&reader, &QTimer::timeout, this, [&] {
        const QRegularExpressionMatch m = counted.match(detail());
        if (m.hasMatch() && m.captured(2).toInt() == Slots &&
            (shown.isEmpty() || shown.last() != m.captured(1).toInt()))
            shown.append(m.captured(1).toInt());
    });
    reader.start(100);
    auto startFill = [&] {
        showPage(Page);
        QVERIFY(clickBlock(Page, 2, 0)); // the pointer to the fill
        QTest::qWait(200);
        QVERIFY2(notice().isEmpty(), qPrintable(notice()));
        QVERIFY(clickBlock(Page, 3, 0)); // the test run's start
        QTRY_VERIFY2_WITH_TIMEOUT(controllerValue(QStringLiteral("sys.state")) == QLatin1String("busy"),
                                  qPrintable(notice()), 5000);
    };

    // The first half, stopped from the test run block.
    startFill();
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last() >= Slots / 2, FillMs);
    QVERIFY(clickBlock(Page, 3, 1));
    QTRY_COMPARE_WITH_TIMEOUT(controllerValue(QStringLiteral("sys.state")), QStringLiteral("idle"), 5000);
    QTest::qWait(300);
    const int next = shown.last();
    QVERIFY2(next > 1 && next < Slots, qPrintable(QString::number(next)));

    // A build and a move-to, each reloading the controller's project.
    buildsTheSample();
    QWidget* dialog = openMoveTo(0, 1);
    QVERIFY2(dialog, qPrintable(messages() + notice()));
    auto* start = findWidget<zuno::TouchButton>(QStringLiteral("btnStart"));
    QVERIFY(start);
    const QVector<double> home = pointJoints(QStringLiteral("home"));
    QTest::mousePress(start, Qt::LeftButton);
    const bool reached = QTest::qWaitFor([&] { return near(joints(), home, 0.05); }, MotionMs);
    QTest::mouseRelease(start, Qt::LeftButton);
    QVERIFY2(reached, qPrintable(text(joints()) + QStringLiteral(" never reached home ") + messages()));
    click(findWidget<QAbstractButton>(QStringLiteral("btnClose")));
    QTRY_VERIFY(!findWidget<QWidget>(QStringLiteral("MoveToDialog")));
    dismissMessages();
    // The program pointer the move-to took goes back where it was: nothing to tell.
    QVERIFY2(notice().isEmpty(), qPrintable(notice()));

    // The second half starts where the first one stopped, counts up to the last slot and back to the first.
    shown.clear();
    startFill();
    QTRY_COMPARE_WITH_TIMEOUT(controllerValue(QStringLiteral("sys.state")), QStringLiteral("idle"), FillMs);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last() == 1, 3000);
    reader.stop();
    QVERIFY2(
        shown.first() == next,
        qPrintable(QStringLiteral("the fill went on from slot %1, not %2").arg(shown.first()).arg(next)));
    QVERIFY2(shown.contains(Slots), qPrintable(QString::number(shown.size())));
    for (int i = 1; i + 1 < shown.size(); ++i)
        QVERIFY2(shown.at(i) > shown.at(i - 1), qPrintable(QString::number(shown.at(i))));
    if (g_kind == QLatin1String("zorva")) {
        // The gripper ends above the last slot: far corner, second layer, approach height.
        const QJsonArray trans = postureField(QStringLiteral("trans"));
        const double x = trans.at(0).toDouble(), y = trans.at(1).toDouble(), z = trans.at(2).toDouble();
        QVERIFY2(std::hypot(x - 0.66, y - 0.08, z - 0.68) < 1e-4,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(x).arg(y).arg(z)));
    }
    QVERIFY2(notice().isEmpty(), qPrintable(notice()));
}

// ---- the program around the journey ----------------------------------------------------------------

int main(int argc, char** argv) {
    g_kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("zorva");
    const QString bin = QStringLiteral(VEXA_BIN_DIR);
    QTemporaryDir workspace;
    g_workspace = workspace.path();
    const QString profile = shipped::prepare(g_kind, g_workspace, bin, QStringLiteral(VEXA_SAMPLE_WORKSPACE),
                                             QStringLiteral(VEXA_PROFILES_DIR), shipped::freePort());
    if (profile.isEmpty())
        return 2;
    QDir::setCurrent(g_workspace);

    QProcess controller;
    if (g_kind == QLatin1String("zorva")) {
        g_port = shipped::freePort();
        if (!shipped::setControllerPort(g_workspace, g_port) ||
            !shipped::startController(controller, bin, g_port, g_workspace))
            return 2;
    }

    int result = 1;
    Program::Options options;
    options.profilePath = profile;
    options.whenRunning = [&result] {
        Journey journey;
        result = QTest::qExec(&journey, QStringList{QStringLiteral("tst_journey")});
        QCoreApplication::exit(result);
    };
    char name[] = "tst_journey";
    char* programArgs[] = {name, nullptr};
    Program::run(1, programArgs, options);
    if (controller.state() == QProcess::Running) {
        controller.kill();
        controller.waitForFinished(3000);
    }
    return result;
}

#include "tst_journey.moc"
