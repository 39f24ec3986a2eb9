// The dashboard's menu and edit operations, fired through their trigger nodes as the menu and the terminal
// fire them; the page, module and variable dialogs; undo and redo.

#include "EditingFixture.h"

#include <vexa/core/Translator.h>

#include <xcustom/CloseGuard.h>
#include <xcustom/McWidget.h>
#include <xcustom/ModuleDialog.h>
#include <xcustom/Operation.h>
#include <xcustom/PageDialog.h>
#include <xcustom/RefreshPostureDialog.h>
#include <xcustom/TitleWidget.h>
#include <xcustom/VarDialog.h>

#include <vexa/zuno/TopMenu.h>

#include <QAction>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QUndoStack>
#include <QtTest>

using namespace fixture;

// Drives the dashboard widget through its trigger nodes and dialogs, then checks the document
// tree, the blocks on the scene, the notice in the window's bar and the undo history. initTestCase
// fetches one shared widget in English. init gives each test a fresh temporary directory and the
// graphical page. cleanup deletes any unique dialog still open so it cannot leak into the next
// test. Most tests open a generated document with openBlocks, install a Prompts object that
// answers message boxes and runs dialogs, fire a trigger and compare the tree before and after.
// The slots ending in _data feed rows to the slot of the same name.
class TestEditing : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, so the widget it stores in w is shared by all of them; each
    // test opens its own document rather than relying on a fresh window.
    void initTestCase();
    void init();
    void cleanup();

    void menuFollowsTheTable();
    void refusalsWithoutPageOrSelection_data();
    void refusalsWithoutPageOrSelection();
    void addAndEditPages();
    void deletePageNamesItByIndexWhenUntitled();
    void addModuleLandsBelowTheSelection();
    void movesAtTheEndsDoNothing();
    void deleteOfAnotherPagesBlockIsRefused();
    void tableDeletionByPageAndRow();
    void undoRestoresTheBlockWhereItWas();
    void historyEndsWithTheDocument();
    void newModuleTakesTheKindsParameters();
    void varDialogProposesAndRefuses();
    void cancelledVariableLeavesNothing();
    void secondUniqueDialogReplacesTheFirst();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void gesturesAreOneUndoStep_data();
    void gesturesAreOneUndoStep();

private:
    /// Opens a document of \a pages pages of \a blocks comment blocks each.
    void openBlocks(int pages, int blocks);

    DashboardWidget* w = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEditing::initTestCase() {
    // The messages and menus are checked as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    // Any relative path used from here on resolves under the system temporary directory.
    QDir::setCurrent(QDir::tempPath());
    w = widget();
    QVERIFY(w);
}

void TestEditing::init() {
    // Replacing the previous QTemporaryDir destroys it, and with it the previous test's files.
    m_dir = std::make_unique<QTemporaryDir>();
    // Some tests switch to the point table; each test starts back on the graphical page.
    w->showGraphicalPage();
}

void TestEditing::cleanup() {
    // Deleting a null pointer does nothing, so this is harmless when no unique dialog is open.
    delete BaseUniqueDialog::current();
}

// A QVERIFY failure here returns only from this helper; the calling test goes on unless it checks
// for the failure itself.
void TestEditing::openBlocks(int pages, int blocks) {
    const std::unique_ptr<Node> doc = document(pages, blocks);
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
}

void TestEditing::menuFollowsTheTable() {
    zuno::TopMenu menu;
    Node* editable = vexa::m(QStringLiteral("xcustom.editable"));
    // Not editable: the module goes and the menu stays empty; the triggers still work (other tests).
    editable->set(nullptr, false);
    {
        // A QPointer sees the Operation delete itself; the QTRY_VERIFY below processes events
        // while waiting, so a deferred deletion is seen too.
        QPointer<Operation> op = new Operation;
        op->startInit();
        QVERIFY(op->actions().isEmpty());
        QVERIFY(!menu.hasItem(QStringLiteral("xcustom_File_New")));
        QTRY_VERIFY(!op);
    }
    // Editing is allowed again before the Operation whose menu is inspected gets built.
    editable->set(nullptr, true);
    Operation op;
    op.startInit();

    // Each action becomes "text=shortcut" and each separator "|", so order, shortcuts and
    // separators are checked in one comparison.
    QStringList file;
    for (QAction* a : menu.menu(QStringLiteral("File"))->actions())
        file.append(a->isSeparator() ? QStringLiteral("|")
                                     : a->text() + QLatin1Char('=') + a->shortcut().toString());
    QCOMPARE(file,
             (QStringList{"New=Ctrl+N", "Open=Ctrl+O", "Save=Ctrl+S", "|", "Build=", "|", "Quit=Ctrl+Q"}));
    QStringList edit;
    for (QAction* a : menu.menu(QStringLiteral("Edit"))->actions())
        edit.append(a->isSeparator() ? QStringLiteral("|")
                                     : a->text() + QLatin1Char('=') + a->shortcut().toString());
    QCOMPARE(edit, (QStringList{"Add Page=", "Edit Page=", "Del Page=", "|", "Add Module=Alt+M",
                                "Del Module=Del", "Move Up Module=Alt+Up", "Move Down Module=Alt+Down", "|",
                                "Undo=Ctrl+Z", "Redo=Ctrl+Shift+Z"}));
    // Menu item ids are "xcustom_", the menu name, "_" and the item text, spaces kept.
    for (const char* id : {"xcustom_File_New", "xcustom_File_Build", "xcustom_Edit_Add Page",
                           "xcustom_Edit_Move Down Module", "xcustom_Edit_Undo"})
        QVERIFY2(menu.hasItem(QLatin1String(id)), id);

    // Each action fires its own trigger node, named as the sender. The file dialogs of New, Open and Save
    // need a person; the other operations are answered here.
    QCOMPARE(op.actions().size(), 14);
    // Open a document so the fired operations have a page and a block to act on.
    openBlocks(1, 1);
    // Every confirmation is answered no and every dialog is rejected, so Quit, Del Page and the
    // others leave nothing behind.
    Prompts prompts;
    prompts.answer = false;
    prompts.runDialogs(nullptr, QDialog::Rejected);
    // Only entries with a text get an action; the loop below relies on these ids lining up index
    // by index with op.actions().
    QStringList ids;
    for (const Operation::Entry& entry : Operation::entries()) {
        if (entry.text)
            ids.append(QLatin1String(entry.id));
    }
    // Indices 0 to 2 are New, Open and Save, whose file dialogs need a person; the loop below
    // starts at 3, with Build.
    QCOMPARE(ids.mid(0, 4), (QStringList{"file.new", "file.open", "file.save", "file.build"}));
    for (int i = 3; i < op.actions().size(); ++i) {
        const QString id = ids.at(i);
        // The third argument of changed carries the object that set the node, and it must be this
        // Operation.
        QSignalSpy fired(dash()->r(QStringLiteral("trigger.") + id), &Node::changed);
        op.actions().at(i)->trigger();
        QCOMPARE(fired.count(), 1);
        QCOMPARE(fired.first().at(2).value<QObject*>(), &op);
    }
    // Editing stays enabled for the tests that follow.
    editable->set(nullptr, true);
}

void TestEditing::refusalsWithoutPageOrSelection_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    QTest::newRow("add module, no page") << 0 << "module.add"
                                         << "No available page, please add a new page!";
    QTest::newRow("move up, no page") << 0 << "module.move_up"
                                      << "No available page, please add a new page!";
    QTest::newRow("move down, no page") << 0 << "module.move_down"
                                        << "No available page, please add a new page!";
    QTest::newRow("delete page, no page") << 0 << "page.del"
                                          << "No valid page!";
    QTest::newRow("delete module, no selection") << 1 << "module.del"
                                                 << "Please select a module!";
    // An empty message means the operation refuses silently: no notice, no box, no change.
    QTest::newRow("move up, no selection") << 1 << "module.move_up"
                                           << "";
    QTest::newRow("edit page, no page") << 0 << "page.edit"
                                        << "";
}

void TestEditing::refusalsWithoutPageOrSelection() {
    QFETCH(int, pages);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    // A row with 0 pages opens a document with no page at all.
    openBlocks(pages, 2);
    Prompts prompts;
    // Any dialog opening fails the test; these operations must refuse before asking anything.
    prompts.runDialogs([](QDialog*) { QFAIL("no dialog may open"); });
    // The whole pages subtree is serialized so the final comparison proves nothing in it changed.
    const QString before = dash()->c(QStringLiteral("pages"))->exportToXmlStr();
    fire(trigger);
    // Said in the window's bar, where it stays until read; no box holds the window.
    QCOMPARE(prompts.texts, QStringList());
    // The notice is compared exactly, so rows with an empty message also prove the bar stays
    // empty.
    QCOMPARE(w->notice(), message);
    QCOMPARE(dash()->c(QStringLiteral("pages"))->exportToXmlStr(), before);
}

void TestEditing::addAndEditPages() {
    openBlocks(1, 1);
    Prompts prompts;
    // An empty title makes a page without one.
    prompts.runDialogs([](QDialog* d) { static_cast<PageDialog*>(d)->titleEdit()->clear(); });
    fire(QStringLiteral("page.add"));
    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), 2);
    QCOMPARE(w->pageStack()->count(), 2);
    QCOMPARE(w->pageStack()->currentIndex(), 0); // the shown page does not change
    // The new page goes after the existing one, at index 1, and has no title child at all.
    QVERIFY(!dash()->r(QStringLiteral("pages.#1"))->hasCmobj(QStringLiteral("title")));

    // Rejecting the dialog discards the typed text, so the title stays at the fixture's "page 0".
    prompts.runDialogs(
        [](QDialog* d) { static_cast<PageDialog*>(d)->titleEdit()->setText(QStringLiteral("x")); },
        QDialog::Rejected);
    fire(QStringLiteral("page.edit"));
    QCOMPARE(dash()->r(QStringLiteral("pages.#0.title"))->getString(), QStringLiteral("page 0"));

    // The edit dialog opens with the current title; clearing it and accepting keeps a title node
    // holding an empty string, unlike adding, where an empty title leaves no node.
    prompts.runDialogs([](QDialog* d) {
        auto* page = static_cast<PageDialog*>(d);
        QCOMPARE(page->titleEdit()->text(), QStringLiteral("page 0"));
        page->titleEdit()->clear();
    });
    fire(QStringLiteral("page.edit"));
    QVERIFY(dash()->r(QStringLiteral("pages.#0.title"))->hasValue());
    QCOMPARE(dash()->r(QStringLiteral("pages.#0.title"))->getString(), QString());
    QCOMPARE(prompts.texts, QStringList());
}

void TestEditing::deletePageNamesItByIndexWhenUntitled() {
    // Page 0 loses its title so the confirmation must name it by index.
    const std::unique_ptr<Node> doc = document(2, 1);
    doc->r(QStringLiteral("pages.#0"))->remove(nullptr, QStringLiteral("title"));
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    Prompts prompts;
    // With the question answered no, the page count stays at 2.
    prompts.answer = false;
    fire(QStringLiteral("page.del"));
    QCOMPARE(prompts.last(), QStringLiteral("Are you sure to remove page 0?"));
    QCOMPARE(w->pageStack()->count(), 2);
    prompts.answer = true;
    // Answered yes, page 0 goes and the former page 1, titled "page 1", is now at index 0.
    fire(QStringLiteral("page.del"));
    QCOMPARE(w->pageStack()->count(), 1);
    QCOMPARE(dash()->r(QStringLiteral("pages.#0.title"))->getString(), QStringLiteral("page 1"));
}

void TestEditing::addModuleLandsBelowTheSelection() {
    openBlocks(1, 5);
    Prompts prompts;
    prompts.runDialogs([](QDialog* d) {
        auto* dialog = static_cast<ModuleDialog*>(d);
        dialog->selectKind(QStringLiteral("comment"));
        dialog->tagEdit()->setText(QStringLiteral("new"));
    });
    // The test takes every comment block to have the height of the first one.
    const qreal height = block(0, 0)->boundingRect().height();
    const qreal fourthY = block(0, 3)->y();
    // With block 2 selected, the new block is inserted at index 3; former blocks 3 and 4 move to
    // indices 4 and 5, each one block height lower, so the new block sits exactly where block 3
    // was.
    block(0, 2)->setSelected(true);
    fire(QStringLiteral("module.add"));
    QCOMPARE(tags(0), (QStringList{"block 0.0", "block 0.1", "block 0.2", "new", "block 0.3", "block 0.4"}));
    QCOMPARE(block(0, 3)->y(), fourthY);
    QCOMPARE(block(0, 4)->y(), fourthY + height);
    QCOMPARE(block(0, 5)->y(), fourthY + 2 * height);
    QVERIFY(block(0, 3)->isSelected()); // the new block is the one worked on next
    QVERIFY(!block(0, 2)->isSelected());

    // Without a selection the new block goes last.
    w->scene(0)->clearSelection();
    fire(QStringLiteral("module.add"));
    QCOMPARE(tags(0).last(), QStringLiteral("new"));
    // Five blocks plus two added make seven, so the last added is at index 6, one height below
    // index 5.
    QCOMPARE(block(0, 6)->y(), block(0, 5)->y() + height);
    QCOMPARE(prompts.texts, QStringList());
}

void TestEditing::movesAtTheEndsDoNothing() {
    openBlocks(1, 3);
    Prompts prompts;
    const QStringList start = tags(0);
    // Moving the first block up and then the last block down must change neither the order nor the
    // history.
    block(0, 0)->setSelected(true);
    fire(QStringLiteral("module.move_up"));
    QCOMPARE(tags(0), start);
    w->scene(0)->clearSelection();
    block(0, 2)->setSelected(true);
    fire(QStringLiteral("module.move_down"));
    QCOMPARE(tags(0), start);
    QVERIFY(!w->document()->canUndo());

    // Block 0.2 is still selected; moving it up swaps it with block 0.1, and whatever sits at
    // index 1 keeps the y of that position.
    const qreal firstY = block(0, 1)->y();
    fire(QStringLiteral("module.move_up"));
    QCOMPARE(tags(0), (QStringList{"block 0.0", "block 0.2", "block 0.1"}));
    QCOMPARE(block(0, 1)->y(), firstY);
    QVERIFY(block(0, 2)->y() > firstY);
    // This restores the start only because the selection followed block 0.2 to index 1; had it
    // stayed at index 2, the move would have been at the end and done nothing.
    fire(QStringLiteral("module.move_down"));
    QCOMPARE(tags(0), start);
    QCOMPARE(prompts.texts, QStringList());
}

void TestEditing::deleteOfAnotherPagesBlockIsRefused() {
    openBlocks(2, 2);
    Prompts prompts;
    // A selection on a page that is not current counts as no selection for Del Module.
    block(1, 0)->setSelected(true); // the block of page 1 while page 0 is current
    QCOMPARE(dash()->c(QStringLiteral("cur_page"))->getInt(), 0);
    fire(QStringLiteral("module.del"));
    QCOMPARE(prompts.texts, QStringList());
    QCOMPARE(w->notice(), QStringLiteral("Please select a module!"));
    QCOMPARE(tags(1).size(), 2);

    block(0, 1)->setSelected(true);
    prompts.answer = false;
    fire(QStringLiteral("module.del"));
    QCOMPARE(prompts.last(), QStringLiteral("Are you sure to remove module block 0.1?"));
    QCOMPARE(tags(0).size(), 2);
    prompts.answer = true;
    fire(QStringLiteral("module.del"));
    // After the deletion the current module is cleared, so nothing points at the removed block.
    QCOMPARE(tags(0), QStringList{QStringLiteral("block 0.0")});
    QVERIFY(!BaseModule::fromValue(dash()->c(QStringLiteral("cur_module"))->get()));
}

void TestEditing::tableDeletionByPageAndRow() {
    std::unique_ptr<Node> doc = document(1, 1);
    // Twenty-five points p0 to p24; only p11 gets a tag, which the confirmation must use in place
    // of its name.
    for (int i = 0; i < 25; ++i)
        addPoint(doc.get(), QStringLiteral("p%1").arg(i), 0.1 * i,
                 i == 11 ? QStringLiteral("twelfth") : QString());
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    Prompts prompts;
    // On the point table, with no row selected, Del Module refuses with a table-specific notice.
    w->showPointDialog();
    fire(QStringLiteral("module.del"));
    QCOMPARE(prompts.texts, QStringList());
    QCOMPARE(w->notice(), QStringLiteral("Please select an item in table!"));

    // The page number is set both in the widget and in its title bar before a row of that page is
    // selected; the test relies on row 1 of this page being p11.
    w->changePageNum(1);
    w->titleWidget()->setNum(1, true);
    selectTableRow(1);
    fire(QStringLiteral("module.del"));
    QCOMPARE(prompts.last(), QStringLiteral("Are you sure to remove item twelfth?"));
    Node* points = dash()->r(QStringLiteral("define.point"));
    QCOMPARE(points->cmobjCount(), 24);
    QVERIFY(!points->hasCmobj(QStringLiteral("p11")));
    // After the deletion the same page is filled again, so the row that held p11 now shows p12.
    QCOMPARE(tableCell(1, 1), QStringLiteral("p12")); // the same page, filled again
    // Back to the graphical page for the tests that follow.
    w->showGraphicalPage();
}

void TestEditing::undoRestoresTheBlockWhereItWas() {
    openBlocks(2, 4);
    Prompts prompts;
    // Page 0 is made current so that the selected block can be deleted.
    w->changePageNum(0);
    const qreal y = block(0, 2)->y();
    block(0, 2)->setSelected(true);
    fire(QStringLiteral("module.del"));
    QCOMPARE(tags(0).size(), 3);
    // Undo puts the block back at its old index and height on the scene, and pushes the next block
    // down again; page 1 is never touched.
    fire(QStringLiteral("edit.undo"));
    QCOMPARE(tags(0), (QStringList{"block 0.0", "block 0.1", "block 0.2", "block 0.3"}));
    QVERIFY(block(0, 2));
    QCOMPARE(block(0, 2)->y(), y);
    QCOMPARE(block(0, 3)->y(), y + block(0, 2)->boundingRect().height());
    QCOMPARE(tags(1).size(), 4);
    fire(QStringLiteral("edit.redo"));
    QCOMPARE(tags(0).size(), 3);
    // The final undo brings the page back to four blocks before the frame is edited.
    fire(QStringLiteral("edit.undo"));

    // The frame's saves are steps too: a whole note is one step.
    block(0, 1)->setSelected(true);
    McWidget* frame = w->configWidget();
    // Three typed characters; one undo below removes all three, so the frame saves the field as a
    // single step.
    QTest::keyClicks(frame->tagEdit(), QStringLiteral("abc"));
    QCOMPARE(modulesOf(0)->c(1)->c(QStringLiteral("tag"))->getString(), QStringLiteral("block 0.1abc"));
    fire(QStringLiteral("edit.undo"));
    QCOMPARE(modulesOf(0)->c(1)->c(QStringLiteral("tag"))->getString(), QStringLiteral("block 0.1"));
    // Undo and redo ask nothing: the only question in the whole test is the delete confirmation.
    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Are you sure to remove module block 0.2?")});
}

void TestEditing::historyEndsWithTheDocument() {
    openBlocks(1, 2);
    Prompts prompts;
    block(0, 0)->setSelected(true);
    // The move puts one step on the history.
    fire(QStringLiteral("module.move_down"));
    QVERIFY(w->document()->canUndo());
    // A refused document leaves the open one and its history.
    const QString bad = m_dir->filePath(QStringLiteral("bad.xml"));
    // An unterminated root element, so parsing the file fails.
    QVERIFY(writeBytes(bad, "<xc_file_node"));
    // The reload is asked for by setting the trigger node directly to the path.
    dash()->set(nullptr, QStringLiteral("trigger.reload"), bad);
    QVERIFY(w->document()->canUndo());
    // Opening another document clears the history, so the undo below finds nothing and the order
    // stays as opened.
    openBlocks(1, 2);
    QVERIFY(!w->document()->canUndo());
    fire(QStringLiteral("edit.undo"));
    QCOMPARE(tags(0), (QStringList{"block 0.0", "block 0.1"}));
}

void TestEditing::newModuleTakesTheKindsParameters() {
    Prompts prompts;
    // The dialog hook is installed before the dialog exists; it picks the io kind whenever
    // newModule runs the dialog.
    prompts.runDialogs([](QDialog* d) { static_cast<ModuleDialog*>(d)->selectKind("io"); });
    ModuleDialog dialog;
    QStringList kinds;
    for (int i = 0; i < dialog.kindBox()->count(); ++i)
        kinds.append(dialog.kindBox()->itemData(i).toString());
    // The kind keys come in alphabetical order.
    QCOMPARE(kinds,
             (QStringList{"comment", "group", "io", "move", "pallet", "ppset", "script", "testrun", "var"}));
    // The operator reads the kinds' names, not their keys.
    QCOMPARE(dialog.kindBox()->itemText(kinds.indexOf("ppset")), QStringLiteral("Program pointer"));
    QCOMPARE(dialog.kindBox()->itemText(kinds.indexOf("testrun")), QStringLiteral("Test run"));
    Node modules(QString(), true);
    // Nothing was typed, so the tag is empty; the parameters are copied from the io kind's default
    // template.
    std::unique_ptr<Node> entry(dialog.newModule(&modules));
    QCOMPARE(entry->c(QStringLiteral("key"))->getString(), QStringLiteral("io"));
    QCOMPARE(entry->c(QStringLiteral("tag"))->getString(), QString());
    QCOMPARE(entry->c(QStringLiteral("param"))->exportToJson(),
             vexa::m(QStringLiteral("xcustom.default.template.io.param"))->exportToJson());

    prompts.runDialogs(nullptr, QDialog::Rejected);
    ModuleDialog cancelled;
    // A rejected dialog still returns a node, but an empty one rather than a null pointer.
    QVERIFY(cancelled.newModule(&modules)->isEmptyMobj());
}

void TestEditing::varDialogProposesAndRefuses() {
    std::unique_ptr<Node> doc = document(1, 1);
    // With var0 and var2 taken, the dialog proposes var1, the first free name.
    addVar(doc.get(), QStringLiteral("var0"), QStringLiteral("int"), QStringLiteral("1"));
    addVar(doc.get(), QStringLiteral("var2"), QStringLiteral("int"), QStringLiteral("2"));
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    Node* vars = dash()->r(QStringLiteral("define.var"));
    Prompts prompts;

    auto* dialog = new VarDialog(true, QString(), fixture::context()->service());
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("var1"));
    QVERIFY(!dialog->nameEdit()->isHidden());
    QVERIFY(dialog->nameLabel()->isHidden());
    QCOMPARE(dialog->typeBox()->currentData().toString(), QStringLiteral("int"));
    // Typing keeps to what the controller reads.
    dialog->nameEdit()->clear();
    // The filter drops the leading digit, the space and the hyphen: "9x y_1-" becomes "xy_1".
    QTest::keyClicks(dialog->nameEdit(), QStringLiteral("9x y_1-"));
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("xy_1"));

    struct Case {
        const char* name;
        const char* type;
        const char* value;
        const char* refusal;
    };
    // Each case must be refused with a message containing the given text, leave the table at two
    // variables, and keep the same dialog open.
    const Case refused[] = {
        {"var2", "int", "1", "Var name exists!"},          {"2fast", "int", "1", "letters, digits and _"},
        {"my var", "int", "1", "letters, digits and _"},   {"速度", "int", "1", "letters, digits and _"},
        {"count", "int", "1.5", "is not an int"},          {"count", "double", "fast", "is not a double"},
        {"count", "string", "say \"hi\"", "double quote"},
    };
    for (const Case& c : refused) {
        dialog->nameEdit()->setText(QString::fromUtf8(c.name));
        dialog->typeBox()->setCurrentIndex(dialog->typeBox()->findData(QLatin1String(c.type)));
        dialog->valueEdit()->setText(QString::fromUtf8(c.value));
        dialog->work();
        QVERIFY2(prompts.last().contains(QLatin1String(c.refusal)), qPrintable(prompts.last()));
        QCOMPARE(vars->cmobjCount(), 2);
        QCOMPARE(BaseUniqueDialog::current(), dialog);
    }
    dialog->nameEdit()->setText(QStringLiteral("speed"));
    // Index 1 of the type box is the double type, as the check further down confirms.
    dialog->typeBox()->setCurrentIndex(1);
    dialog->valueEdit()->setText(QStringLiteral("0.25"));
    dialog->tagEdit()->setText(QStringLiteral("mm/s"));
    // The dialog deletes itself once OK succeeds; the click needs it shown, and the QPointer
    // observes the deletion.
    QPointer<VarDialog> alive(dialog);
    dialog->show();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_VERIFY(!alive);
    // The new variable goes after the existing ones.
    QCOMPARE(vars->cmobjNames(), (QStringList{"var0", "var2", "speed"}));
    QCOMPARE(vars->c(QStringLiteral("speed"))->c(QStringLiteral("type"))->getString(),
             QStringLiteral("double"));
    QCOMPARE(vars->c(QStringLiteral("speed"))->c(QStringLiteral("tag"))->getString(), QStringLiteral("mm/s"));

    // The proposed name is taken as it is; an existing variable is edited in place, its name fixed.
    auto* proposed = new VarDialog(true, QString(), fixture::context()->service());
    // Calling work unchanged accepts the proposed name var1.
    proposed->work();
    QVERIFY(vars->hasCmobj(QStringLiteral("var1")));
    // An existing variable shows its name as a fixed label, and the dialog edits the table's own
    // node, so work writes the value in place.
    auto* existing = new VarDialog(false, QStringLiteral("var0"), fixture::context()->service());
    QVERIFY(existing->nameEdit()->isHidden());
    QCOMPARE(existing->nameLabel()->text(), QStringLiteral("var0"));
    QCOMPARE(existing->node(), vars->c(QStringLiteral("var0")));
    existing->valueEdit()->setText(QStringLiteral("7"));
    existing->work();
    QCOMPARE(vars->c(QStringLiteral("var0"))->c(QStringLiteral("value"))->getString(), QStringLiteral("7"));
}

void TestEditing::cancelledVariableLeavesNothing() {
    openBlocks(1, 1);
    Node* vars = dash()->r(QStringLiteral("define.var"));
    const int before = vars->cmobjCount();
    // A new variable starts on a free node that is not in the variables table until accepted.
    QPointer<VarDialog> dialog = new VarDialog(true, QString(), fixture::context()->service());
    QPointer<Node> free = dialog->node();
    dialog->show();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QVERIFY(!free); // the free node went with the dialog
    QCOMPARE(vars->cmobjCount(), before);
}

void TestEditing::secondUniqueDialogReplacesTheFirst() {
    QPointer<VarDialog> first = new VarDialog(true, QString(), fixture::context()->service());
    first->show();
    // Creating a second unique dialog deletes the first at once; current then points at the
    // newest, and goes back to null once that one is deleted.
    QPointer<VarDialog> second = new VarDialog(true, QString(), fixture::context()->service());
    QVERIFY(!first);
    QCOMPARE(BaseUniqueDialog::current(), second.data());
    delete second.data();
    QCOMPARE(BaseUniqueDialog::current(), nullptr);
}

// Generates the main function that creates the application and runs each private slot of
// TestEditing in declared order; its place in the file does not matter, since every slot is
// already declared in the class.
QTEST_MAIN(TestEditing)
void TestEditing::closingAsksAboutUnsavedChanges_data() {
    // The answer is stored as an int so the column needs no registered enum type; the test casts
    // it back.
    QTest::addColumn<int>("answer"); // prompt::Changes
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    // Save closes and writes the file; Discard closes without writing; Cancel keeps the window
    // open and writes nothing.
    QTest::newRow("save") << int(xcustom::prompt::Changes::Save) << true << true;
    QTest::newRow("discard") << int(xcustom::prompt::Changes::Discard) << true << false;
    QTest::newRow("cancel") << int(xcustom::prompt::Changes::Cancel) << false << false;
}

void TestEditing::closingAsksAboutUnsavedChanges() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    openBlocks(1, 2);
    const QString path = m_dir->filePath(QStringLiteral("cell.xml"));
    const QByteArray before = bytes(path);
    CloseGuard guard(w);
    QStringList asked;
    // The handler records every question and gives this row's answer; it is reset to null at the
    // end of the test.
    xcustom::prompt::setChangesHandler([&asked, answer](const QString& text) {
        asked << text;
        return xcustom::prompt::Changes(answer);
    });

    // Nothing changed: it closes without a word.
    QVERIFY(guard.mayClose());
    QVERIFY(asked.isEmpty());

    // The runner accepts the add-module dialog without showing it, and is reset right after, so no
    // later dialog is answered by it.
    xcustom::prompt::setRunner([](QDialog*) { return int(QDialog::Accepted); });
    w->editor()->addModule();
    xcustom::prompt::setRunner(nullptr);
    QVERIFY(w->document()->isDirty());
    QVERIFY(w->isWindowModified()); // the title's mark
    QCOMPARE(guard.mayClose(), closes);
    QCOMPARE(asked.size(), 1);
    // The question names the document's file.
    QVERIFY2(asked.first().contains(QLatin1String("cell.xml")), qPrintable(asked.first()));
    // Saving is seen on disk: the file's bytes differ from those read after opening, and the
    // document is no longer dirty.
    QCOMPARE(bytes(path) != before, saved);
    QCOMPARE(w->document()->isDirty(), !saved);
    xcustom::prompt::setChangesHandler(nullptr);
}

namespace {

/// What the user wrote: the tables, and each block's kind and parameters.
QString written() {
    QString text = dash()->c(QStringLiteral("define"))->exportToXmlStr(0, false);
    for (const Node* page : dash()->c(QStringLiteral("pages"))->cmobjs())
        for (const Node* entry : page->c(QStringLiteral("modules"))->cmobjs())
            text += entry->c(QStringLiteral("key"))->getString() +
                    entry->c(QStringLiteral("param"))->exportToXmlStr(0, false);
    return text;
}

// Appends an unnamed block entry with the given key and parameters parsed from JSON; text that is
// not valid JSON yields an empty object and leaves param empty.
Node* entryWith(Node* modules, const QString& key, const QString& json) {
    Node* entry = modules->append(nullptr, QString());
    entry->set(nullptr, QStringLiteral("key"), key, true);
    // The param child is inserted before it is filled from the JSON.
    entry->insert(nullptr, QStringLiteral("param"));
    entry->c(QStringLiteral("param"))
        ->importFromJson(nullptr, QJsonDocument::fromJson(json.toUtf8()).object());
    return entry;
}

} // namespace

// Every way a user changes the tables or a block beside its form is one step of the history: refused while
// the document is locked, marking it unsaved, undone exactly and done again exactly.
void TestEditing::gesturesAreOneUndoStep_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("changed"); // a text that is in the document after the gesture only
    // The new point is expected under the name p1, next after p0.
    QTest::newRow("teach a new point") << "teach"
                                       << "<p1>";
    QTest::newRow("re-teach a point") << "reteach"
                                      << ">again<";
    QTest::newRow("add a variable") << "addvar"
                                    << "<var0>";
    QTest::newRow("edit a variable") << "editvar"
                                     << ">41<";
    QTest::newRow("rename a point its blocks name") << "renamepoint"
                                                    << "pick_up";
    QTest::newRow("rename a variable its blocks name") << "renamevar"
                                                       << "fast2";
    // Calibration changes the pallet's rows from 2 to 5.
    QTest::newRow("calibrate a pallet") << "calibrate"
                                        << ">5</rows>";
}

void TestEditing::gesturesAreOneUndoStep() {
    QFETCH(QString, gesture);
    QFETCH(QString, changed);
    // One page with no generated blocks; the four entries below are the only blocks, and three of
    // them name a point or a variable that a rename must follow.
    std::unique_ptr<Node> doc = document(1, 0);
    addPoint(doc.get(), QStringLiteral("p0"), 0.1);
    addPoint(doc.get(), QStringLiteral("pick up"), 0.2);
    addVar(doc.get(), QStringLiteral("count"), QStringLiteral("int"), QStringLiteral("0"));
    // "2fast" is a name the variable dialog refuses for a new variable, but it can be loaded, and
    // a rename turns it into fast2.
    addVar(doc.get(), QStringLiteral("2fast"), QStringLiteral("int"), QStringLiteral("1"));
    Node* modules = doc->r(QStringLiteral("pages.#0.modules"));
    entryWith(modules, QStringLiteral("move"), QStringLiteral(R"({"waypoints":[{"name":"pick up"}]})"));
    entryWith(modules, QStringLiteral("move"), QStringLiteral(R"({"waypoints":[{"name":"p0"}]})"));
    entryWith(modules, QStringLiteral("var"), QStringLiteral(R"({"name":"2fast","step":1})"));
    entryWith(modules, QStringLiteral("pallet"), QStringLiteral(R"({"name":"pallet1","rows":2})"));
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    DashboardDocument* document = w->document();
    Prompts prompts;
    const QString before = written();

    // Calibration goes through editBlock with a step label and a function that changes the rows;
    // every other gesture builds its dialog, fills fields found by object name, calls work through
    // the meta-object system and deletes the dialog.
    auto run = [&] {
        if (gesture == QLatin1String("calibrate")) {
            document->editBlock(modulesOf(0)->c(3), QStringLiteral("calibrate"),
                                [] { modulesOf(0)->c(3)->r(QStringLiteral("param.rows"))->set(nullptr, 5); });
            return;
        }
        const bool point =
            gesture.contains(QLatin1String("teach")) || gesture == QLatin1String("renamepoint");
        const QString name = gesture == QLatin1String("reteach")       ? QStringLiteral("p0")
                             : gesture == QLatin1String("renamepoint") ? QStringLiteral("pick up")
                             : gesture == QLatin1String("editvar")     ? QStringLiteral("count")
                             : gesture == QLatin1String("renamevar")   ? QStringLiteral("2fast")
                                                                       : QString();
        // An empty name makes a new variable dialog; a given name edits that existing point or
        // variable.
        QDialog* dialog = point ? static_cast<QDialog*>(new RefreshPostureDialog(true, name, nullptr, w))
                                : new VarDialog(name.isEmpty(), name, nullptr);
        if (gesture == QLatin1String("reteach"))
            dialog->findChild<QLineEdit*>(QStringLiteral("edtTag"))->setText(QStringLiteral("again"));
        if (gesture == QLatin1String("editvar"))
            dialog->findChild<QLineEdit*>(QStringLiteral("edtValue"))->setText(QStringLiteral("41"));
        if (gesture.startsWith(QLatin1String("rename")))
            dialog->findChild<QLineEdit*>(QStringLiteral("edtName"))
                ->setText(point ? QStringLiteral("pick_up") : QStringLiteral("fast2"));
        QMetaObject::invokeMethod(dialog, "work");
        delete dialog;
    };

    // While locked, the gesture must change nothing, add no step and leave the document clean.
    document->setLocked(nullptr, true);
    const int steps = document->undoStack()->count();
    run();
    QCOMPARE(written(), before);
    QCOMPARE(document->undoStack()->count(), steps);
    QVERIFY(!document->isDirty());
    // The refusal may come as a box or in the window's bar, so both are searched for the word.
    const QString said = prompts.last() + w->notice();
    QVERIFY2(said.contains(QStringLiteral("locked")), qPrintable(said));

    document->setLocked(nullptr, false);
    run();
    const QString after = written();
    QVERIFY2(after.contains(changed), qPrintable(after));
    // Exactly one step for the whole gesture, renamed blocks included.
    QCOMPARE(document->undoStack()->count(), steps + 1);
    QVERIFY(document->isDirty());
    // The old name must be gone from everything written, so the blocks naming it were updated
    // within that single step.
    if (gesture.startsWith(QLatin1String("rename"))) {
        // The blocks that named it follow, in the same step.
        QVERIFY2(!after.contains(gesture == QLatin1String("renamepoint") ? QStringLiteral("pick up")
                                                                         : QStringLiteral("2fast")),
                 qPrintable(after));
    }
    // Undo returns to the exact text before and to a clean document; redo reproduces the text
    // after exactly.
    QVERIFY(document->undo());
    QCOMPARE(written(), before);
    QVERIFY(!document->isDirty());
    QVERIFY(document->redo());
    QCOMPARE(written(), after);
}

#include "tst_xcustom_editing.moc"
