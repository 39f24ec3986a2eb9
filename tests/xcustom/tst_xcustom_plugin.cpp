/*
 * Checks what the xcustom plugin sets up once the fixture has loaded it: the factories and their
 * keys, which creator a key keeps, the per-kind templates laid over the common one, the dashboard
 * submodule as home, translated texts and dialog buttons, reopening the document when the plugin
 * goes idle, and tooltips on the navigation buttons. initTestCase runs before every other slot and
 * makes the fixture's widget, which the later slots reach through fixture::widget(), dash(),
 * plugin() and context().
 */
#include "XCustomFixture.h"

#include <xcustom/BaseModule.h>
#include <xcustom/ButtonItem.h>
#include <xcustom/Factories.h>
#include <xcustom/ModuleDialog.h>
#include <xcustom/PageDialog.h>
#include <xcustom/RefreshPostureDialog.h>
#include <xcustom/TemplateText.h>
#include <xcustom/VarDialog.h>

#include <vexa/zuno/Factory.h>

#include <QAbstractButton>

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using vx::Node;

namespace {

// A creator that differs from the registered one, so firstRegistrationWins can tell by its address
// which creator the factory kept.
BaseModule* otherCreator(Node* entry, QGraphicsItem* parent) {
    return new BaseModule(entry, parent);
}

} // namespace

class TestPlugin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registries();
    void firstRegistrationWins();
    void kindTemplates_data();
    void kindTemplates();
    void subModulesAndHome();
    void chineseTranslation();
    void templateTextsShowInChinese();
    void dialogsShareOneButtonRow_data();
    void dialogsShareOneButtonRow();
    void idleOpensTheDocument();
    void everyNavigationIconSaysWhatItDoes();
};

void TestPlugin::initTestCase() {
    // Relative paths used after this resolve inside the system's temporary folder.
    QDir::setCurrent(QDir::tempPath());
    QVERIFY(fixture::widget());
}

void TestPlugin::registries() {
    QCOMPARE(zuno::pluginManager().create(QStringLiteral("xcustom")), 11);
    // QStringList comparison is order-sensitive, so these checks also fix the order in which the
    // names are listed.
    QCOMPARE(zuno::bfactory().mobj()->r(QStringLiteral("xcustom"))->cmobjNames(),
             QStringList({"operation", "dashboard"}));
    QCOMPARE(xcustom::moduleFactory().mobj()->cmobjNames(),
             QStringList(
                 {"comment", "base", "group", "io", "move", "pallet", "ppset", "script", "testrun", "var"}));
    // Only five kinds have a config widget; comment, base, group, pallet and script have none.
    QCOMPARE(xcustom::configWidgetFactory().mobj()->cmobjNames(),
             QStringList({"io", "move", "ppset", "testrun", "var"}));
    // A key without a creator is the absence of that kind.
    QVERIFY(!xcustom::moduleFactory().create(QStringLiteral("joints"), fixture::dash(), nullptr));
}

void TestPlugin::firstRegistrationWins() {
    const int before = xcustom::moduleFactory().mobj()->cmobjCount();
    // A second registration under a taken key is refused: the count stays the same and get() still
    // returns the first creator.
    QVERIFY(!xcustom::moduleFactory().regist(QStringLiteral("comment"), &otherCreator));
    QCOMPARE(xcustom::moduleFactory().mobj()->cmobjCount(), before);
    QVERIFY(xcustom::moduleFactory().get(QStringLiteral("comment")) != &otherCreator);
}

void TestPlugin::kindTemplates_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    // The kind's value where it has one, the common template's everywhere else.
    QTest::newRow("kind value") << "move._p.graphics.buttons.#0.size.w" << QVariant(80);
    // These two rows and the next show the merge works per field: x = 6 comes from the common
    // template, y = 36 from the move kind.
    QTest::newRow("base kept beside it") << "move._p.graphics.rect.w" << QVariant(480);
    QTest::newRow("partial rect over base") << "move._p.graphics.label.text.rect.x" << QVariant(6);
    QTest::newRow("partial rect, kind part") << "move._p.graphics.label.text.rect.y" << QVariant(36);
    QTest::newRow("comment bar height") << "comment._p.graphics.rect.h" << QVariant(18);
    QTest::newRow("io button text") << "io._p.graphics.buttons.#0.str"
                                    << QVariant(QStringLiteral("IO On/Off"));
    QTest::newRow("testrun colours") << "testrun._p.graphics.bkg.brush"
                                     << QVariant(QStringLiteral("orange.hermes"));
    QTest::newRow("button defaults") << "xcustom.default.graphics.button.size.w" << QVariant(54);
}

void TestPlugin::kindTemplates() {
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    Node* templates = vexa::m(QStringLiteral("xcustom.default.template"));
    // Nine kinds have templates; "base" has a module creator but no template of its own.
    QCOMPARE(templates->cmobjNames(),
             QStringList({"comment", "group", "io", "move", "pallet", "ppset", "script", "testrun", "var"}));
    // Paths that start with "xcustom." are absolute; the others are read relative to the templates
    // node.
    Node* node = path.startsWith(QLatin1String("xcustom.")) ? vexa::m(path) : templates->r(path);
    QVERIFY2(!node->isEmptyMobj(), qPrintable(path));
    // Compared as strings, so QVariant(80) matches whether the node holds a number or text.
    QCOMPARE(node->get().toString(), value.toString());
}

void TestPlugin::subModulesAndHome() {
    QStringList names;
    for (const zuno::BModule* module : fixture::plugin()->submodules())
        names.append(module->name());
    // Both were made in registration order; without a top menu (as here) the menu module took itself out.
    QCOMPARE(names, QStringList({"xcustom.dashboard"}));
    for (const zuno::BModule* module : fixture::plugin()->submodules())
        QCOMPARE(module->moduleState(), zuno::BModule::Idle);
    QCOMPARE(vexa::m(QStringLiteral("xnav.home"))->getString(), QStringLiteral("xcustom.dashboard"));
    bool found = false;
    // The loop keeps going after a match, but the || short-circuits, so later pages are no longer
    // compared.
    for (const Node* page : vexa::m(QStringLiteral("xnav.page"))->cmobjs(true))
        found = found || page->c(QStringLiteral("nav"))->getString() == QLatin1String("xcustom.dashboard");
    QVERIFY(found);
}

void TestPlugin::chineseTranslation() {
    QCOMPARE(QCoreApplication::translate("QObject", "Speed v%1 Turning Zone %2"),
             QStringLiteral("速度v%1 转弯区%2"));
    // The same source text "Type" gets a different translation in each context.
    QCOMPARE(QCoreApplication::translate("MoveMcWidget", "Type"), QStringLiteral("运动类型"));
    QCOMPARE(QCoreApplication::translate("PPSetMcWidget", "Type"), QStringLiteral("类型"));
    // Texts the tables leave untranslated stay as they are.
    QCOMPARE(QCoreApplication::translate("IoMcWidget", "Current Status : %1"),
             QStringLiteral("Current Status : %1"));
}

void TestPlugin::templateTextsShowInChinese() {
    // The templates keep their texts as written; blocks show them in the window's language.
    const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    // Every template text must come back with at least one ideograph in the range U+4E00 to
    // U+9FFF.
    for (const QString& text : xcustom::templateTexts())
        QVERIFY2(xcustom::templateText(text).contains(cjk), qPrintable(text));
    QCOMPARE(xcustom::templateText(QStringLiteral("IO On/Off")), QStringLiteral("IO 开/关"));
    // A name the user typed is shown as typed.
    QCOMPARE(xcustom::templateText(QStringLiteral("Gripper")), QStringLiteral("Gripper"));

    const std::unique_ptr<Node> entry = fixture::moduleEntry(QStringLiteral("move"));
    const std::unique_ptr<BaseModule> module(
        xcustom::moduleFactory().create(QStringLiteral("move"), entry.get(), nullptr));
    QVERIFY(module);
    module->refresh();
    QCOMPARE(module->buttons().size(), 2);
    QStringList shown;
    for (const ButtonItem* button : module->buttons())
        shown.append(button->text());
    // A move block made through the factory shows both of its buttons, and its main line, in the
    // translated language.
    QCOMPARE(shown, QStringList({QStringLiteral("运动"), QStringLiteral("更新")}));
    QVERIFY2(module->texts().first.contains(cjk), qPrintable(module->texts().first));
}

void TestPlugin::dialogsShareOneButtonRow_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("page") << "page";
    QTest::newRow("block") << "block";
    QTest::newRow("variable") << "variable";
    QTest::newRow("point") << "point";
}

void TestPlugin::dialogsShareOneButtonRow() {
    QFETCH(QString, dialog);
    // The unique_ptr deletes the dialog at the end of each row; the variable and point dialogs
    // also need the fixture's service.
    std::unique_ptr<QDialog> shown;
    if (dialog == QLatin1String("page"))
        shown = std::make_unique<PageDialog>();
    else if (dialog == QLatin1String("block"))
        shown = std::make_unique<ModuleDialog>();
    else if (dialog == QLatin1String("variable"))
        shown = std::make_unique<VarDialog>(true, QString(), fixture::context()->service());
    else
        shown = std::make_unique<RefreshPostureDialog>(true, QString(), fixture::context()->service(),
                                                       fixture::widget());
    // The same words at the foot of every dialog, in the operator's language.
    auto* ok = shown->findChild<QPushButton*>(QStringLiteral("btnOk"));
    auto* cancel = shown->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    // QVERIFY returns at once if either button is missing, so the lines below never dereference a
    // null pointer.
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
}

void TestPlugin::idleOpensTheDocument() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("xc0.xml"));
    // The checks below expect this document to give two pages, with three blocks on the second.
    QVERIFY(fixture::write(path, fixture::document(2, 3).get()));
    // Setting trigger.reload opens the file straight away; the next line checks the open path.
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    QCOMPARE(fixture::widget()->document()->openPath(), path);
    // After the pages are cleared the stack is empty, so the two pages counted later can only come
    // from the reload fired by going idle.
    fixture::dash()->c(QStringLiteral("pages"))->clear(nullptr);
    QCOMPARE(fixture::widget()->pageStack()->count(), 0);

    // Idle fires the reload: the file at the path opens again.
    fixture::plugin()->startRender();
    fixture::plugin()->startIdle();
    QCOMPARE(fixture::widget()->pageStack()->count(), 2);
    QCOMPARE(fixture::dash()->r(QStringLiteral("pages.#1.modules"))->cmobjCount(), 3);
}

void TestPlugin::everyNavigationIconSaysWhatItDoes() {
    DashboardWidget* w = fixture::widget();
    QVERIFY(w);
    for (const char* name : {"btnLock", "btnMenu", "btnPoint", "btnJog", "btnVar", "btnBuild", "btnExit"}) {
        auto* button = w->findChild<QAbstractButton*>(QLatin1String(name));
        // Stops before a missing button would be dereferenced on the next line.
        QVERIFY2(button, name);
        QVERIFY2(!button->toolTip().isEmpty(), name);
    }
}

int main(int argc, char** argv) {
    // The widgets and dialogs under test need a QApplication, and it has to exist before qExec
    // runs the slots.
    QApplication app(argc, argv);
    TestPlugin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xcustom_plugin.moc"
