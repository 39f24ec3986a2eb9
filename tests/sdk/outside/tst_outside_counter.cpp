// The outside plug-in loaded the way the host loads plug-ins, into a dashboard that is up already: its block
// kind joins the add-block list, and a counter block is added, counts, saves, loads and builds.

#include <xcustom/BaseModule.h>
#include <xcustom/BaseModuleConfigWidget.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/Definitions.h>
#include <xcustom/Factories.h>
#include <xcustom/ModuleDialog.h>
#include <xcustom/Prompt.h>
#include <xcustom/XCustom.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/Factory.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QApplication>
#include <QComboBox>
#include <QLibrary>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using vx::Node;

namespace {

// The dashboard's root node, where the triggers and pages live.
Node* dash() {
    return vexa::m(QStringLiteral("xcustom.dashboard"));
}

// Returns null if the dashboard module is missing or its widget is not a DashboardWidget.
DashboardWidget* dashboardWidget() {
    zuno::BModule* module = zuno::bModule(QStringLiteral("xcustom.dashboard"));
    return module ? qobject_cast<DashboardWidget*>(module->wgt()) : nullptr;
}

Node* modules() {
    // The module list of the first page; it is only meaningful after a document with at least one
    // page has been loaded.
    return dash()->r(QStringLiteral("pages.#0.modules"));
}

} // namespace

class TestOutsideCounter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void kindJoinsTheAddBlockList();
    void templateLaidOverTheCommonOne_data();
    void templateLaidOverTheCommonOne();
    void counterBlockSavesLoadsAndBuilds();
    void refusedNameIsNotBuilt();

private:
    QTemporaryDir m_dir;
    MorlanGrammar m_grammar;
    std::unique_ptr<XCustom> m_plugin;
    std::unique_ptr<zuno::BModule> m_outside;
};

// The temporary directory becomes the working directory so files written by the dashboard stay
// inside it. The grammar is set before the dashboard starts, and the template is checked to have
// no counter yet, so the kind can only come from the plug-in library loaded next.
void TestOutsideCounter::initTestCase() {
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
    vx::grammar::setActiveGrammar(&m_grammar);
    m_plugin = std::make_unique<XCustom>(nullptr);
    m_plugin->startSetup();
    m_plugin->startInit();
    QVERIFY(dashboardWidget());
    QVERIFY(!vexa::m(QStringLiteral("xcustom.default.template"))->hasCmobj(QStringLiteral("counter"), false));

    // OUTSIDE_PLUGIN is the library path given by the build.
    QLibrary library(QStringLiteral(OUTSIDE_PLUGIN));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    QCOMPARE(zuno::pluginManager().create(QStringLiteral("outside")), 11);
    m_outside.reset(zuno::bfactory().create(QStringLiteral("outside"), static_cast<QObject*>(nullptr)));
    QVERIFY(m_outside);
}

// The grammar and the prompt runner are process-wide, so both are cleared here.
void TestOutsideCounter::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
    xcustom::prompt::setRunner(nullptr);
}

void TestOutsideCounter::kindJoinsTheAddBlockList() {
    // The built-in kinds come first, and the plug-in's kind is added last.
    const QStringList kinds = {"comment", "group",  "io",      "move", "pallet",
                               "ppset",   "script", "testrun", "var",  "counter"};
    QCOMPARE(vexa::m(QStringLiteral("xcustom.default.template"))->cmobjNames(), kinds);
    ModuleDialog dialog;
    QStringList listed;
    for (int i = 0; i < dialog.kindBox()->count(); ++i)
        listed.append(dialog.kindBox()->itemData(i).toString());
    QCOMPARE(listed, kinds);
    // A kind without a name of its own is listed by its key.
    QCOMPARE(dialog.kindBox()->itemText(kinds.size() - 1), QStringLiteral("counter"));
    QVERIFY(xcustom::configWidgetFactory().contains(QStringLiteral("counter")));
}

void TestOutsideCounter::templateLaidOverTheCommonOne_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("the kind's parameter") << "param.name"
                                          << "count";
    QTest::newRow("the kind's button") << "_p.graphics.buttons.#0.text.str"
                                       << "+1";
    QTest::newRow("the kind's label text") << "_p.graphics.label.text.str"
                                           << "Counter";
    // These rows are not in the counter overlay; their values have to come from the common
    // template that the overlay is laid over.
    QTest::newRow("common label rectangle beside it") << "_p.graphics.label.text.rect.w"
                                                      << "76";
    QTest::newRow("common bar") << "_p.graphics.rect.w"
                                << "480";
}

void TestOutsideCounter::templateLaidOverTheCommonOne() {
    QFETCH(QString, path);
    QFETCH(QString, value);
    const Node* node = vexa::m(QStringLiteral("xcustom.default.template.counter"))->r(path);
    QVERIFY2(!node->isEmptyMobj(), qPrintable(path));
    QCOMPARE(node->get().toString(), value);
}

void TestOutsideCounter::counterBlockSavesLoadsAndBuilds() {
    DashboardWidget* w = dashboardWidget();
    const QString path = m_dir.filePath(QStringLiteral("counter.xml"));
    // An empty document with one page and an empty module list is written and then reloaded, so
    // the test starts from a known dashboard.
    std::unique_ptr<Node> doc = DashboardDocument::newDocument();
    Node* page = doc->c(QStringLiteral("pages"))->append(nullptr, QString());
    page->insert(nullptr, QStringLiteral("modules"), true);
    QVERIFY(vexa::ModuleManager::writeToXmlFile(path, doc.get(), true, false));
    dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    QCOMPARE(w->document()->openPath(), path);

    // Added as the operator adds a block: the kind chosen in the add-block dialog.
    xcustom::prompt::setRunner([](QDialog* d) {
        auto* dialog = qobject_cast<ModuleDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->selectKind(QStringLiteral("counter"));
        dialog->tagEdit()->setText(QStringLiteral("parts made"));
        return int(QDialog::Accepted);
    });
    dash()->r(QStringLiteral("trigger.module.add"))->trigger(nullptr);
    xcustom::prompt::setRunner(nullptr);
    QCOMPARE(modules()->cmobjCount(), 1);
    BaseModule* block = DashboardScene::itemOf(modules()->c(0));
    QVERIFY(block);
    QCOMPARE(block->key(), QStringLiteral("counter"));
    // The new block starts with the overlay's default name.
    QCOMPARE(block->param()->c(QStringLiteral("name"))->getString(), QStringLiteral("count"));

    // Its form names the variable; its button counts.
    std::unique_ptr<BaseModuleConfigWidget> form(
        xcustom::configWidgetFactory().create(QStringLiteral("counter"), block, nullptr));
    QVERIFY(form);
    // The name is changed through the form, and then two clicks take the value from 0 to 2.
    form->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("parts"));
    QVERIFY(form->save());
    for (int i = 0; i < 2; ++i)
        block->buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QCOMPARE(block->param()->c(QStringLiteral("value"))->getInt(), 2);
    QCOMPARE(block->graphics().at(QStringLiteral("detail")).getString(), QStringLiteral("parts = 2"));
    // The form is destroyed before the document is saved and reopened.
    form.reset();

    QVERIFY(w->document()->save(path));
    QVERIFY(w->document()->open(path));
    // Reopening rebuilds the items, so the block is looked up again instead of reusing the old
    // pointer.
    block = DashboardScene::itemOf(modules()->c(0));
    QVERIFY(block);
    QCOMPARE(block->tag(), QStringLiteral("parts made"));
    QCOMPARE(block->param()->c(QStringLiteral("value"))->getInt(), 2);
    QVERIFY(block->build());
    QCOMPARE(block->script(), QStringLiteral("Incr parts"));

    // The build declares the counter's variable, starting where the block stands.
    QStringList errors;
    // The declaration starts at the saved value 2, not at the template's 0.
    const QString declared = Definitions::blockPrograms(dash()->c(QStringLiteral("pages")), &errors);
    QCOMPARE(errors, QStringList());
    QCOMPARE(declared, QStringLiteral("GLOBAL VAR int parts = 2\n"));
}

void TestOutsideCounter::refusedNameIsNotBuilt() {
    Node entry;
    entry.set(nullptr, QStringLiteral("key"), QStringLiteral("counter"), true);
    // The newline would split the program into a second line, so the name is refused.
    entry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("parts\nStop"), true);
    std::unique_ptr<BaseModule> block(
        xcustom::moduleFactory().create(QStringLiteral("counter"), &entry, nullptr));
    QVERIFY(block);
    QVERIFY(!block->build());
    QVERIFY(block->script().isEmpty());
    QVERIFY(block->log().contains(QLatin1String("cannot stand in the program")));
    QStringList errors;
    Node pages;
    Node* modules =
        pages.append(nullptr, QStringLiteral("page0"))->append(nullptr, QStringLiteral("modules"));
    modules->append(nullptr, QStringLiteral("module0"))->copyFrom(nullptr, &entry, true, false);
    // The refused name yields no declaration and exactly one error.
    QVERIFY(Definitions::blockPrograms(&pages, &errors).isEmpty());
    QCOMPARE(errors.size(), 1);
}

int main(int argc, char** argv) {
    // A QApplication is needed because the dashboard, the dialog and the forms are widgets.
    QApplication app(argc, argv);
    TestOutsideCounter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outside_counter.moc"
