/*
 * Tests XNav, which watches xnav._current, shows the matching page in a zuno::CenterWidget, keeps
 * a history, loads modules that have a widget as a dynamic page, and provides the xnav and
 * xnav.back commands. initTestCase registers the two test modules and builds one centre widget
 * with pages A, B and C that lasts for the whole run. init makes a fresh XNav in Init state for
 * every slot. cleanup detaches it, flushes deferred deletions and empties xnav._current, so each
 * test's first navigate is seen as a change.
 */
#include <vexax/Nav.h>
#include <vexax/XNav.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/Factory.h>

#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

using vx::Node;

namespace {

Node* root() {
    return vexa::m().rootMobj();
}

QString current() {
    return vexa::m(QStringLiteral("xnav._current"))->getString();
}

void navigate(const QString& key) {
    root()->set(nullptr, QStringLiteral("xnav._current"), key);
}

// Runs pending deleteLater calls, so QPointer checks can see that objects were destroyed.
void flushDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// A module with a page of its own, as a dynamic page.
class PageModule : public zuno::BModule {
    Q_OBJECT
public:
    // The label is held in a QPointer, which becomes null if the label is destroyed first.
    // Deleting null does nothing.
    explicit PageModule(QObject* parent = nullptr)
        : zuno::BModule(parent)
        , m_page(new QLabel(QStringLiteral("dynamic"))) {}
    ~PageModule() override { delete m_page; }
    QString name() const override { return QStringLiteral("test.page"); }
    QWidget* wgt() const override { return m_page; }

private:
    QPointer<QLabel> m_page;
};

/// A module without a widget.
class HiddenModule : public zuno::BModule {
    Q_OBJECT
public:
    using zuno::BModule::BModule;
    QString name() const override { return QStringLiteral("test.hidden"); }
};

} // namespace

class TestNav : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void historyAndBack();
    void sameKeyOnce();
    void backWithOneKey();
    void switchToChecksPages();
    void dynamicPage();
    void hiddenAndUnknownModules();
    void terminalKey();
    void idleShowsHome();
    void registerPage_data();
    void registerPage();
    void registerExistingPage();
    void commands();
    void completion_data();
    void completion();

private:
    // The centre widget lasts for the whole run, while the navigator is replaced for every slot.
    std::unique_ptr<zuno::CenterWidget> m_center;
    std::unique_ptr<XNav> m_nav;
};

void TestNav::initTestCase() {
    zuno::registerBModule<PageModule>("test.page");
    zuno::registerBModule<HiddenModule>("test.hidden");
    m_center.reset(new zuno::CenterWidget);
    for (const char* name : {"A", "B", "C"})
        QVERIFY(m_center->addPage(nullptr, QLatin1String(name), new QLabel(QLatin1String(name))));
}

void TestNav::init() {
    m_nav.reset(new XNav);
    QVERIFY(m_nav->runToState(zuno::BModule::Init));
}

void TestNav::cleanup() {
    m_nav->startDetach();
    m_nav.reset();
    flushDeletions();
    root()->set(nullptr, QStringLiteral("xnav._current"), QString());
}

// With history A, B, C, going back drops C and shows B. Triggering the node and executing the
// command both go back one step.
void TestNav::historyAndBack() {
    navigate(QStringLiteral("A"));
    navigate(QStringLiteral("B"));
    navigate(QStringLiteral("C"));
    QCOMPARE(m_center->currentName(), QStringLiteral("C"));
    vexa::m(QStringLiteral("xnav.back"))->trigger(nullptr);
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));
    QCOMPARE(current(), QStringLiteral("B"));
    QCOMPARE(m_nav->history(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    vexa::command()->get(QStringLiteral("xnav.back"))->exec(root(), QString());
    QCOMPARE(m_center->currentName(), QStringLiteral("A"));
    QCOMPARE(m_nav->history(), QStringList{QStringLiteral("A")});
}

// Setting the same key twice records it only once.
void TestNav::sameKeyOnce() {
    navigate(QStringLiteral("A"));
    navigate(QStringLiteral("B"));
    navigate(QStringLiteral("B"));
    QCOMPARE(m_nav->history(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));
}

// Going back from a single entry keeps that entry and its page.
void TestNav::backWithOneKey() {
    navigate(QStringLiteral("C"));
    vexa::m(QStringLiteral("xnav.back"))->trigger(nullptr);
    QCOMPARE(m_nav->history(), QStringList{QStringLiteral("C")});
    QCOMPARE(m_center->currentName(), QStringLiteral("C"));
    QCOMPARE(current(), QStringLiteral("C"));
}

// With the flag false, an unknown page is refused and xnav._current stays. With the flag true, the
// key is written anyway.
void TestNav::switchToChecksPages() {
    QObject changer;
    navigate(QStringLiteral("A"));
    QVERIFY(!vx::xnav::switchTo(&changer, QStringLiteral("x"), false));
    QCOMPARE(current(), QStringLiteral("A"));
    QVERIFY(vx::xnav::switchTo(&changer, QStringLiteral("B"), false));
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));
    QVERIFY(vx::xnav::switchTo(&changer, QStringLiteral("x"), true));
    QCOMPARE(current(), QStringLiteral("x"));
}

void TestNav::dynamicPage() {
    navigate(QStringLiteral("A"));
    navigate(QStringLiteral("test.page"));
    QCOMPARE(m_center->currentName(), QLatin1String(XNav::DynamicPage));
    // The module is created as a child of the navigator and brought to its state.
    QPointer<zuno::BModule> module = m_nav->findChild<PageModule*>();
    QVERIFY(module);
    QCOMPARE(module->moduleState(), zuno::BModule::Init); // brought to the navigator's state
    QPointer<QWidget> page = module->wgt();
    QCOMPARE(m_center->page(QLatin1String(XNav::DynamicPage)), page.data());

    // Showing it again changes nothing.
    navigate(QStringLiteral("test.page"));
    QCOMPARE(m_nav->findChildren<PageModule*>().size(), 1);

    // Leaving the dynamic page removes it from the centre widget and detaches the module. The
    // module and its page are deleted only once deferred deletions run.
    navigate(QStringLiteral("B"));
    QVERIFY(!m_center->hasItem(QLatin1String(XNav::DynamicPage)));
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));
    QCOMPARE(module->moduleState(), zuno::BModule::Detached);
    flushDeletions();
    QVERIFY(module.isNull());
    QVERIFY(page.isNull());

    // Back to the dynamic page makes a new one.
    vexa::m(QStringLiteral("xnav.back"))->trigger(nullptr);
    QCOMPARE(m_center->currentName(), QLatin1String(XNav::DynamicPage));
    QCOMPARE(m_nav->history(), (QStringList{"A", "test.page"}));

    // A dynamic page replaced by another dynamic page.
    navigate(QStringLiteral("test.hidden"));
    QVERIFY(!m_center->hasItem(QLatin1String(XNav::DynamicPage)));
    flushDeletions();
    QVERIFY(m_nav->findChildren<PageModule*>().isEmpty());
}

// An unknown key enters the history but leaves the page as it was. The widgetless module is
// created, yet no dynamic page appears.
void TestNav::hiddenAndUnknownModules() {
    navigate(QStringLiteral("A"));
    navigate(QStringLiteral("no.such.module"));
    QCOMPARE(m_center->currentName(), QStringLiteral("A"));
    QCOMPARE(m_nav->history(), (QStringList{"A", "no.such.module"}));

    navigate(QStringLiteral("test.hidden"));
    QVERIFY(m_nav->findChild<HiddenModule*>());
    QVERIFY(!m_center->hasItem(QLatin1String(XNav::DynamicPage)));
    QCOMPARE(m_center->currentName(), QStringLiteral("A"));
}

// A bracketed key sets vexa.terminal.show instead of switching page, and it still enters the
// history.
void TestNav::terminalKey() {
    root()->set(nullptr, QStringLiteral("vexa.terminal.show"), false, true);
    navigate(QStringLiteral("A"));
    navigate(QStringLiteral("[vexa.terminal]"));
    QCOMPARE(vexa::m(QStringLiteral("vexa.terminal.show"))->get(), QVariant(true));
    QCOMPARE(m_center->currentName(), QStringLiteral("A"));
    navigate(QStringLiteral("[vexa.other]"));
    QCOMPARE(m_nav->history(), (QStringList{"A", "[vexa.terminal]", "[vexa.other]"}));
    vexa::m().cancel(nullptr, QStringLiteral("vexa.terminal"));
}

// xnav.home takes effect on reaching Idle. In the second half xnav.home is still "B", so "C"
// showing proves vexa.profile.home wins over it.
void TestNav::idleShowsHome() {
    root()->set(nullptr, QStringLiteral("xnav.home"), QStringLiteral("B"));
    QVERIFY(m_nav->runToState(zuno::BModule::Idle));
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));

    cleanup();
    init();
    root()->set(nullptr, QStringLiteral("vexa.profile.home"), QStringLiteral("C"), true);
    QVERIFY(m_nav->runToState(zuno::BModule::Idle));
    QCOMPARE(m_center->currentName(), QStringLiteral("C"));
    vexa::m().cancel(nullptr, QStringLiteral("vexa.profile"));
    root()->set(nullptr, QStringLiteral("xnav.home"), QString());
}

// A dotted parent becomes alternating "page" levels under xnav.page, and a path that already
// contains "page" segments is not doubled.
void TestNav::registerPage_data() {
    QTest::addColumn<QString>("parentPath");
    QTest::addColumn<QString>("nodePath");
    QTest::newRow("top level") << ""
                               << "xnav.page";
    QTest::newRow("nested") << "a.b"
                            << "xnav.page.a.page.b.page";
    QTest::newRow("already normalised") << "a.page.b"
                                        << "xnav.page.a.page.b.page";
}

void TestNav::registerPage() {
    QFETCH(QString, parentPath);
    QFETCH(QString, nodePath);
    QObject changer;
    // The empty fourth argument and index 0 place the new page first. Its label is stored in a
    // "label" child.
    Node* page = vx::xnav::registerPage(&changer, QStringLiteral("Tools"), parentPath, QString(), 0);
    QVERIFY(!page->isEmptyMobj());
    QCOMPARE(page->parentMobj(), vexa::m(nodePath));
    QCOMPARE(page->indexInPmobj(), 0);
    QCOMPARE(page->c(QStringLiteral("label"))->getString(), QStringLiteral("Tools"));
    Node* second = vx::xnav::registerPage(&changer, QStringLiteral("Other"), parentPath, QString(), -1);
    QVERIFY(second != page);
    QCOMPARE(second->parentMobj(), page->parentMobj());
    // Clearing xnav.page keeps the rows from adding pages on top of each other.
    vexa::m(QStringLiteral("xnav.page"))->clear(nullptr);
}

// Registering "p" again returns the same node and replaces its label. The index 99 does not move
// it, so "q", inserted at 0, stays ahead of it.
void TestNav::registerExistingPage() {
    QObject changer;
    Node* first =
        vx::xnav::registerPage(&changer, QStringLiteral("One"), QStringLiteral("x"), QStringLiteral("p"), -1);
    vx::xnav::registerPage(&changer, QStringLiteral("Before"), QStringLiteral("x"), QStringLiteral("q"), 0);
    Node* again =
        vx::xnav::registerPage(&changer, QStringLiteral("Two"), QStringLiteral("x"), QStringLiteral("p"), 99);
    QCOMPARE(again, first);
    QCOMPARE(again->c(QStringLiteral("label"))->getString(), QStringLiteral("Two"));
    QCOMPARE(vexa::m(QStringLiteral("xnav.page.x.page"))->cmobjNames(), (QStringList{"q", "p"}));
    vexa::m(QStringLiteral("xnav.page"))->clear(nullptr);
}

void TestNav::commands() {
    vexa::BaseCommand* xnav = vexa::command()->get(QStringLiteral("xnav"));
    QVERIFY(xnav);
    QCOMPARE(xnav->usage(), QStringLiteral("xnav <path>"));
    QCOMPARE(xnav->description(), QStringLiteral("Navigate to a local page"));
    QVERIFY(!xnav->isRoot());
    QSignalSpy output(xnav, &vexa::BaseCommand::output);
    // The argument is trimmed before use. Switching to an existing page outputs one message, and
    // the dynamic page adds none.
    QVERIFY(xnav->exec(root(), QStringLiteral("  B ")));
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));
    QCOMPARE(output.count(), 1);
    QCOMPARE(output.at(0).at(0).toString(), QStringLiteral("switch to existed page"));

    QVERIFY(xnav->exec(root(), QStringLiteral("test.page")));
    QCOMPARE(m_center->currentName(), QLatin1String(XNav::DynamicPage));
    QCOMPARE(output.count(), 1);

    vexa::BaseCommand* back = vexa::command()->get(QStringLiteral("xnav.back"));
    QVERIFY(back);
    QCOMPARE(back->description(), QStringLiteral("Go back to last navigated page"));
    QVERIFY(back->exec(root(), QString()));
    QCOMPARE(m_center->currentName(), QStringLiteral("B"));

    // The commands go with the module.
    cleanup();
    QVERIFY(!vexa::command()->get(QStringLiteral("xnav")));
    init();
}

// inserted is the text autoComplete emits through input, and hinted is the sorted word list
// autoHint outputs. With no candidates, nothing is inserted and the hint is the usage text.
void TestNav::completion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QStringList>("hinted");
    QTest::newRow("page") << "A"
                          << "" << QStringList{"A"};
    QTest::newRow("factory below a dot") << "test.pa"
                                         << "ge" << QStringList{"page"};
    QTest::newRow("all below a dot") << "test."
                                     << "page" << QStringList{"hidden", "page"};
    QTest::newRow("nothing") << "zz.q"
                             << "" << QStringList{};
}

void TestNav::completion() {
    QFETCH(QString, text);
    QFETCH(QString, inserted);
    QFETCH(QStringList, hinted);
    vexa::BaseCommand* xnav = vexa::command()->get(QStringLiteral("xnav"));
    QSignalSpy input(xnav, &vexa::BaseCommand::input);
    QSignalSpy output(xnav, &vexa::BaseCommand::output);
    xnav->autoComplete(root(), text);
    if (hinted.isEmpty()) {
        QCOMPARE(input.count(), 0);
    } else {
        QCOMPARE(input.count(), 1);
        QCOMPARE(input.at(0).at(0).toString(), inserted);
    }
    xnav->autoHint(root(), text);
    QCOMPARE(output.count(), 1);
    // The words are split and sorted, so the order of the hint does not matter.
    QStringList shown = output.at(0).at(0).toString().split(QLatin1Char(' '));
    shown.sort();
    if (hinted.isEmpty())
        QCOMPARE(output.at(0).at(0).toString(), xnav->usage());
    else
        QCOMPARE(shown, hinted);
}

// QTEST_MAIN provides the application that the centre widget and labels need.
QTEST_MAIN(TestNav)
#include "tst_vexax_nav.moc"
