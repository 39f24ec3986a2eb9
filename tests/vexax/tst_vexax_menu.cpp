/*
 * Drives the XMenu title bar and the ConnectionStatus label against the global node tree from
 * vexa::m(). Tests write values under xservice, vexa.profile and xnav, then build the widgets and
 * check what they show, and later writes show that the widgets follow the nodes. cleanup cancels
 * vexa.profile after every slot, so profile flags set by one test do not reach the next.
 * HostModule supplies a main window with a laid-out central widget, and the child helper finds
 * widgets by object name, warning when one is absent.
 */
#include <vexax/ConnectionStatus.h>
#include <vexax/XMenu.h>
#include <vexax/XService.h>
#include <vexax/XTheme.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/Factory.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using vx::Node;

namespace {

Node* root() {
    return vexa::m().rootMobj();
}

/// Stands for the host's main window module "vexa".
class HostModule : public zuno::BModule {
    Q_OBJECT
public:
    // The central widget gets a vertical layout because framelessWindow checks that layout's
    // margins and the central widget's style sheet.
    HostModule()
        : m_window(new QMainWindow) {
        auto* central = new QWidget;
        new QVBoxLayout(central);
        m_window->setCentralWidget(central);
    }
    QString name() const override { return QStringLiteral("vexa"); }
    // The window is owned by the unique_ptr and is destroyed together with the module.
    QWidget* wgt() const override { return m_window.get(); }
    QMainWindow* window() const { return m_window.get(); }

private:
    std::unique_ptr<QMainWindow> m_window;
};

// Returns null after the warning, so the log names the object that was not found.
template <typename T> T* child(QWidget* menu, const char* name) {
    T* found = menu->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("missing %s", name);
    return found;
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void registeredUnit();
    void layoutAndStyle();
    void connectionStatusFollowsTheService();
    void searchToggle();
    void searchNavigates();
    void backButton();
    void windowedHidesButtons();
    void framelessWindow();
};

// Runs after each test slot.
void TestMenu::cleanup() {
    vexa::m().cancel(nullptr, QStringLiteral("vexa.profile"));
}

void TestMenu::registeredUnit() {
    // The unit creator builds "xmenu" as an XMenu, and the unique_ptr owns the result.
    std::unique_ptr<QWidget> menu(zuno::bUnitCreator().create(QStringLiteral("xmenu"), nullptr));
    QVERIFY(qobject_cast<XMenu*>(menu.get()));
}

void TestMenu::connectionStatusFollowsTheService() {
    vx::Node* root = vexa::m().rootMobj();
    // All four values are seeded before the label is built, so its first state is "not connected"
    // with a known host and port.
    root->set(nullptr, QLatin1String(XService::ConnectedPath), false, true);
    root->set(nullptr, QStringLiteral("xservice.host.ip"), QStringLiteral("10.0.0.7"), true);
    root->set(nullptr, QStringLiteral("xservice.host.port"), 6666, true);
    root->set(nullptr, QLatin1String(XService::AnsweringPath), false, true);
    QWidget bar;
    // Parented to bar, so it is shown with bar and deleted with it.
    auto* item = new ConnectionStatus(&bar);
    ConnectionStatus& status = *item;
    bar.show();
    QVERIFY(status.isVisible());
    QVERIFY(!status.showsConnected());
    QCOMPARE(status.text(), QStringLiteral("not connected"));
    QCOMPARE(status.toolTip(), QStringLiteral("Controller 10.0.0.7:6666"));
    // The dot is painted left of the text, in the colour of the state.
    const auto dotPixel = [&status] {
        const QImage image = status.grab().toImage();
        // Samples half the left margin in and halfway down, where the dot is drawn, so each state
        // can be checked by colour.
        return QColor(image.pixel(status.contentsMargins().left() / 2, image.height() / 2));
    };
    QCOMPARE(dotPixel(), QColor(0xe0, 0x50, 0x50));

    // Both flags true give "connected". Dropping only the answering flag afterwards gives the "not
    // answering" state.
    root->set(nullptr, QLatin1String(XService::AnsweringPath), true);
    root->set(nullptr, QLatin1String(XService::ConnectedPath), true);
    QVERIFY(status.showsConnected());
    QCOMPARE(status.text(), QStringLiteral("connected"));
    QCOMPARE(dotPixel(), QColor(0x4c, 0xaf, 0x50));
    // Connected, but the controller has stopped answering: said in words and in amber until it answers.
    root->set(nullptr, QLatin1String(XService::AnsweringPath), false);
    QCOMPARE(status.text(), QStringLiteral("not answering"));
    QVERIFY(status.toolTip().contains(QStringLiteral("has not answered")));
    QCOMPARE(dotPixel(), QColor(0xf0, 0xa0, 0x30));
    root->set(nullptr, QLatin1String(XService::AnsweringPath), true);
    QCOMPARE(status.text(), QStringLiteral("connected"));
    // The tooltip follows a port change without rebuilding the label.
    root->set(nullptr, QStringLiteral("xservice.host.port"), 7000);
    QCOMPARE(status.toolTip(), QStringLiteral("Controller 10.0.0.7:7000"));
    // Removes the whole xservice subtree, so the next label finds no service at all.
    root->remove(nullptr, QStringLiteral("xservice"));

    // Without a service client there is nothing to show.
    auto* none = new ConnectionStatus(&bar);
    QVERIFY(none->isHidden());
}

// The theme object exists before the menu is built. The menu's style sheet is checked for two
// colour values and for the absence of any '@' character.
void TestMenu::layoutAndStyle() {
    XTheme theme;
    XMenu menu;
    QCOMPARE(menu.objectName(), QStringLiteral("XMenu"));
    QVERIFY(menu.styleSheet().contains(QLatin1String("#2b2b2b")));
    QVERIFY(menu.styleSheet().contains(QLatin1String("#b2b2b2")));
    QVERIFY(!menu.styleSheet().contains(QLatin1Char('@')));
    // These are the eleven widgets of the bar layout, in the order they must appear.
    const QStringList order{"btnBack",       "btnForward",         "btnRefresh", "stkWgt",
                            "lblConnection", "btnControllerState", "btnStopAll", "btnSearch",
                            "btnMinimize",   "btnMaximize",        "btnClose"};
    QLayout* layout = menu.layout();
    QCOMPARE(layout->objectName(), QStringLiteral("horizontalLayout_2"));
    QCOMPARE(layout->count(), order.size());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(layout->itemAt(i)->widget()->objectName(), order.at(i));
    QVERIFY(!child<QPushButton>(&menu, "btnBack")->icon().isNull());
    QVERIFY(!child<QPushButton>(&menu, "btnClose")->icon().isNull());
    QVERIFY(child<QPushButton>(&menu, "btnForward")->isHidden());
    QVERIFY(child<QPushButton>(&menu, "btnRefresh")->isHidden());
    QVERIFY(child<QLabel>(&menu, "xmenu.title_lbl"));
}

// A second click on the search button brings back the page that was current before the first.
void TestMenu::searchToggle() {
    XMenu menu;
    auto* stack = child<QStackedWidget>(&menu, "stkWgt");
    auto* search = child<QWidget>(&menu, "wgtSearch");
    QWidget* top = stack->currentWidget();
    QVERIFY(top != search);
    QTest::mouseClick(child<QPushButton>(&menu, "btnSearch"), Qt::LeftButton);
    QCOMPARE(stack->currentWidget(), search);
    QTest::mouseClick(child<QPushButton>(&menu, "btnSearch"), Qt::LeftButton);
    QCOMPARE(stack->currentWidget(), top);
}

// prepareSearching comes first. Return then writes the typed text to xnav._current, clears the
// edit and leaves the stack on the page it showed before.
void TestMenu::searchNavigates() {
    XMenu menu;
    auto* stack = child<QStackedWidget>(&menu, "stkWgt");
    QWidget* top = stack->currentWidget();
    menu.prepareSearching();
    auto* edit = child<QLineEdit>(&menu, "edtNav");
    QTest::keyClicks(edit, QStringLiteral("some.module"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Not a centre-widget page, yet it is asked for.
    QCOMPARE(vexa::m(QStringLiteral("xnav._current"))->getString(), QStringLiteral("some.module"));
    QCOMPARE(stack->currentWidget(), top);
    QVERIFY(edit->text().isEmpty());
}

// The node is created beforehand so the spy has an object to watch. The click must emit changed
// once, with the menu as the third signal argument.
void TestMenu::backButton() {
    root()->set(nullptr, QStringLiteral("xnav.back"), QVariant(), true);
    XMenu menu;
    QSignalSpy spy(vexa::m(QStringLiteral("xnav.back")), &Node::changed);
    QTest::mouseClick(child<QPushButton>(&menu, "btnBack"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(2).value<QObject*>(), &menu);
}

void TestMenu::windowedHidesButtons() {
    HostModule host;
    host.window()->setWindowTitle(QStringLiteral("before"));
    XMenu menu; // "vexa.profile.size.windowed" defaults to true
    for (const char* name : {"btnMinimize", "btnMaximize", "btnClose"})
        QVERIFY2(child<QPushButton>(&menu, name)->isHidden(), name);
    auto* title = child<QLabel>(&menu, "xmenu.title_lbl");
    host.window()->setWindowTitle(QStringLiteral("after"));
    // In windowed mode the title label ignores title changes, and the central widget gets no
    // border rule.
    QVERIFY(title->text().isEmpty());
    QVERIFY(!host.window()->centralWidget()->styleSheet().contains(QLatin1String("QWidget#vexa")));
}

void TestMenu::framelessWindow() {
    // Both flags are set before the host and the menu are built, so the menu reads them during
    // construction.
    root()->set(nullptr, QStringLiteral("vexa.profile.size.windowed"), false, true);
    root()->set(nullptr, QStringLiteral("vexa.profile.size.maximized"), false, true);
    HostModule host;
    host.window()->setWindowTitle(QStringLiteral("first"));
    auto* menu = new XMenu;
    host.window()->setMenuWidget(menu);
    host.window()->resize(800, 600);
    host.window()->move(100, 100);
    host.window()->show();
    // Waits for the window to be exposed so that the move and the maximise below act on a real
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(host.window()));

    for (const char* name : {"btnMinimize", "btnMaximize", "btnClose"})
        QVERIFY2(!child<QPushButton>(menu, name)->isHidden(), name);
    auto* title = child<QLabel>(menu, "xmenu.title_lbl");
    host.window()->setWindowTitle(QStringLiteral("second"));
    QCOMPARE(title->text(), QStringLiteral("second"));
    QVERIFY(host.window()->centralWidget()->styleSheet().contains(
        QLatin1String("QWidget#vexa{ border: 1px solid #444444; }")));
    // The 1-pixel margins leave room for the 1px border in the style sheet.
    QCOMPARE(host.window()->centralWidget()->layout()->contentsMargins(), QMargins(1, 1, 1, 1));

    // Dragging the bar moves the window by the cursor's travel.
    const QPoint start = host.window()->pos();
    // The press at (300, 10) and the move to (330, 25) make a travel of (30, 15), and the window
    // must shift by exactly that.
    QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    // The move is sent directly with the left button held, which is what the drag handling sees.
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 25), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier, QPoint(330, 25));
    QCOMPARE(host.window()->pos(), start + QPoint(30, 15));

    // Maximise and restore swap the icon and the window state.
    auto* maximize = child<QPushButton>(menu, "btnMaximize");
    maximize->click();
    // QTRY polls because the window system changes the maximised state asynchronously.
    QTRY_VERIFY(host.window()->isMaximized());
    maximize->click();
    QTRY_VERIFY(!host.window()->isMaximized());
}

// QTEST_MAIN creates a full application object, which the widget tests need.
QTEST_MAIN(TestMenu)
#include "tst_vexax_menu.moc"
