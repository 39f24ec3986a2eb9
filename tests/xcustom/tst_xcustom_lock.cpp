// The lock and the views that follow the document: a locked dashboard refuses every edit, from the trigger
// nodes, the menu and its shortcuts, while its blocks still run; pages added or deleted from the pages or a
// table show the right page and pager; the frame follows the page shown; a new block is selected.

#include "EditingFixture.h"

#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/ButtonItem.h>
#include <xcustom/McWidget.h>
#include <xcustom/ModuleDialog.h>
#include <xcustom/Operation.h>
#include <xcustom/PageDialog.h>
#include <xcustom/TitleWidget.h>

#include <vexa/zuno/TopMenu.h>

#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace fixture;

namespace {

// In the language the window speaks.
QString refusal() {
    return QCoreApplication::translate("DashboardDocument",
                                       "The dashboard is locked: unlock it to change the document.");
}

/// Everything an edit could change, as text.
QString documentText() {
    return dash()->c(QStringLiteral("pages"))->exportToXmlStr() +
           dash()->c(QStringLiteral("define"))->exportToXmlStr();
}

QString pager(DashboardWidget* w) {
    QLabel* label = w->titleWidget()->findChild<QLabel*>(QStringLiteral("lblPageNum"));
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace

class TestLock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockRefusesEveryEdit_data();
    void lockRefusesEveryEdit();
    void lockedBlocksStillRun();
    void buttonsThatEditAreGreyedWhileLocked();
    void lockLivesInTheTree();
    void pageEditsShowThePageAndPager_data();
    void pageEditsShowThePageAndPager();
    void frameFollowsThePageShown();
    void newBlockIsSelected();

private:
    void openDocument(int pages, int blocks, int points);
    QPushButton* lockButton() const { return w->findChild<QPushButton*>(QStringLiteral("btnLock")); }

    DashboardWidget* w = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLock::initTestCase() {
    QDir::setCurrent(QDir::tempPath());
    w = widget();
    QVERIFY(w);
    QVERIFY(lockButton());
}

void TestLock::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    w->setLocked(false);
    w->showGraphicalPage();
    w->showNotice(QString());
}

void TestLock::cleanup() {
    w->setLocked(false);
    w->hide();
}

void TestLock::openDocument(int pages, int blocks, int points) {
    std::unique_ptr<Node> doc = document(pages, blocks);
    for (int i = 0; i < points; ++i)
        addPoint(doc.get(), QStringLiteral("p%1").arg(i), 0.1 * i);
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
}

void TestLock::lockRefusesEveryEdit_data() {
    QTest::addColumn<QString>("entry"); // trigger node, menu action or shortcut
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("view"); // pages or the point table
    QTest::addColumn<bool>("locked");
    const struct {
        const char* id;
        const char* view;
        const char* shortcut;
    } edits[] = {
        {"page.add", "pages", nullptr},
        {"page.edit", "pages", nullptr},
        {"page.del", "pages", nullptr},
        {"page.add", "point", nullptr},
        {"module.add", "pages", "Alt+M"},
        {"module.del", "pages", "Del"},
        {"module.del", "point", "Del"},
        {"module.move_up", "pages", "Alt+Up"},
        {"module.move_down", "pages", "Alt+Down"},
        {"edit.undo", "pages", "Ctrl+Z"},
    };
    for (const auto& edit : edits) {
        QStringList entries{QStringLiteral("trigger"), QStringLiteral("action")};
        if (edit.shortcut)
            entries << QStringLiteral("shortcut");
        for (const QString& entry : entries)
            QTest::addRow("%s %s from %s, locked", edit.id, edit.view, qPrintable(entry))
                << entry << QString::fromLatin1(edit.id) << QString::fromLatin1(edit.view) << true;
    }
    // The same entries unlocked change the document: the refusals above are the lock's.
    for (const char* entry : {"trigger", "action", "shortcut"}) {
        QTest::addRow("module.del pages from %s, unlocked", entry)
            << QString::fromLatin1(entry) << "module.del"
            << "pages" << false;
        QTest::addRow("module.del point from %s, unlocked", entry)
            << QString::fromLatin1(entry) << "module.del"
            << "point" << false;
    }
    QTest::newRow("page.add point from action, unlocked") << "action"
                                                          << "page.add"
                                                          << "point" << false;
}

void TestLock::lockRefusesEveryEdit() {
    QFETCH(QString, entry);
    QFETCH(QString, id);
    QFETCH(QString, view);
    QFETCH(bool, locked);
    openDocument(2, 3, 12);
    Prompts prompts;
    prompts.runDialogs([](QDialog* d) {
        if (auto* page = qobject_cast<PageDialog*>(d))
            page->titleEdit()->setText(QStringLiteral("new page"));
        if (auto* module = qobject_cast<ModuleDialog*>(d))
            module->selectKind(QStringLiteral("comment"));
    });
    // Something to undo.
    w->document()->aboutToEditBlock(dash()->r(QStringLiteral("pages.#0.modules.#0")), QStringLiteral("form"));
    block(0, 1)->setSelected(true);
    if (view == QLatin1String("point")) {
        w->showPointDialog();
        selectTableRow(1);
    }

    zuno::TopMenu menu;
    vexa::m(QStringLiteral("xcustom.editable"))->set(nullptr, true);
    Operation op;
    op.startInit();
    QAction* action = nullptr;
    int i = 0;
    for (const Operation::Entry& row : Operation::entries()) {
        if (row.text && QLatin1String(row.id) == id)
            action = op.actions().value(i);
        if (row.text)
            ++i;
    }
    QVERIFY(action);

    if (locked)
        QTest::mouseClick(lockButton(), Qt::LeftButton);
    QCOMPARE(w->isLocked(), locked);
    QCOMPARE(action->isEnabled(), !locked); // greyed in the menu
    const QString before = documentText();

    if (entry == QLatin1String("trigger")) {
        fire(id);
    } else if (entry == QLatin1String("action")) {
        action->trigger();
    } else {
        menu.show();
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        const QKeySequence keys = action->shortcut();
        QTest::keyClick(&menu, Qt::Key(keys[0] & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(keys[0] & Qt::KeyboardModifierMask));
    }

    if (locked) {
        QCOMPARE(documentText(), before);
        QCOMPARE(prompts.texts, QStringList()); // not even the confirmation is asked
        // A refusal says why in the window; a disabled shortcut does not fire at all.
        if (entry != QLatin1String("shortcut"))
            QCOMPARE(w->notice(), refusal());
    } else {
        QVERIFY(documentText() != before);
        QVERIFY(w->notice().isEmpty());
    }
    vexa::m(QStringLiteral("xcustom.editable"))->set(nullptr, true);
}

void TestLock::lockedBlocksStillRun() {
    openDocument(1, 2, 0);
    w->show();
    BaseModule* first = block(0, 0);
    first->setSelected(true);
    QVERIFY(w->configWidget()->isVisibleTo(w));
    QTest::mouseClick(lockButton(), Qt::LeftButton);
    // The frame goes and stays away, whatever is chosen; its forms cannot edit.
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    QVERIFY(!w->configWidget()->isEnabled());
    block(0, 1)->setSelected(true);
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    QCOMPARE(
        lockButton()->toolTip(),
        QCoreApplication::translate("DashboardWidget", "Locked: click to unlock the dashboard for editing"));
    // The blocks stay live: the page view takes their clicks.
    QVERIFY(w->pageStack()->isEnabled());
    QVERIFY(w->view(0)->isEnabled());
    QVERIFY(w->view(0)->isInteractive());
    QTest::mouseClick(lockButton(), Qt::LeftButton);
    QVERIFY(w->configWidget()->isEnabled());
    QVERIFY(!w->isLocked());
}

void TestLock::lockLivesInTheTree() {
    openDocument(1, 2, 0);
    // Whoever sets the node (the terminal, another module) locks the window as the button does.
    dash()->set(nullptr, QStringLiteral("locked"), true);
    QVERIFY(w->isLocked());
    QVERIFY(!w->configWidget()->isEnabled());
    Prompts prompts;
    const QString before = documentText();
    w->editor()->deletePage(); // a caller in the program is refused too
    QCOMPARE(documentText(), before);
    QCOMPARE(w->notice(), refusal());
    // A lock that comes while the question is open still wins.
    dash()->set(nullptr, QStringLiteral("locked"), false);
    xcustom::prompt::setHandler([](xcustom::prompt::Kind, const QString&, const QString&) {
        dash()->set(nullptr, QStringLiteral("locked"), true);
        return true;
    });
    block(0, 0)->setSelected(true);
    fire(QStringLiteral("module.del"));
    QCOMPARE(documentText(), before);
}

void TestLock::pageEditsShowThePageAndPager_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("shownPage");
    QTest::addColumn<QString>("pagerText");
    QTest::addColumn<QString>("title");
    // Two pages, the second shown; 25 variables (3 table pages), the second table page shown.
    QTest::newRow("add on the pages") << "pages"
                                      << "page.add" << 1 << "2/3"
                                      << "page 1";
    QTest::newRow("add from the var table") << "var"
                                            << "page.add" << 2 << "3/3"
                                            << "new page";
    QTest::newRow("add from the point table") << "point"
                                              << "page.add" << 2 << "3/3"
                                              << "new page";
    QTest::newRow("delete on the pages") << "pages"
                                         << "page.del" << 0 << ""
                                         << "page 0";
    QTest::newRow("delete from the var table") << "var"
                                               << "page.del" << 0 << ""
                                               << "page 0";
}

void TestLock::pageEditsShowThePageAndPager() {
    QFETCH(QString, view);
    QFETCH(QString, trigger);
    QFETCH(int, shownPage);
    QFETCH(QString, pagerText);
    QFETCH(QString, title);
    std::unique_ptr<Node> doc = document(2, 2);
    for (int i = 0; i < 25; ++i)
        addVar(doc.get(), QStringLiteral("v%1").arg(i), QStringLiteral("int"), QString::number(i));
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    w->titleWidget()->setNum(1, false);
    QCOMPARE(w->pageStack()->currentIndex(), 1);
    if (view != QLatin1String("pages")) {
        view == QLatin1String("var") ? w->showVarTable() : w->showPointDialog();
        w->titleWidget()->setNum(1, false);
    }
    Prompts prompts;
    prompts.runDialogs(
        [](QDialog* d) { static_cast<PageDialog*>(d)->titleEdit()->setText(QStringLiteral("new page")); });
    fire(trigger);
    QCOMPARE(prompts.texts.size(), trigger == QLatin1String("page.del") ? 1 : 0);
    // The pages are shown with the page the edit made or left, its pager and its title.
    QCOMPARE(w->mainStack()->currentIndex(), 0);
    QCOMPARE(w->pageStack()->currentIndex(), shownPage);
    QCOMPARE(dash()->c(QStringLiteral("cur_page"))->getInt(), shownPage);
    QCOMPARE(w->titleWidget()->num(), shownPage);
    QCOMPARE(pager(w), pagerText);
    QVERIFY2(w->titleWidget()->findChild<QLabel*>(QStringLiteral("lblLogo"))->text().contains(title),
             qPrintable(title));

    // A page that comes or goes while a table is shown (undo, the terminal) leaves the table as it was.
    w->showVarTable();
    w->titleWidget()->setNum(1, false);
    QCOMPARE(tableCell(0, 1), QStringLiteral("v10"));
    fire(QStringLiteral("edit.undo"));
    QCOMPARE(w->mainStack()->currentIndex(), 1);
    QCOMPARE(pager(w), QStringLiteral("2/3"));
    QCOMPARE(w->tableModel()->rowCount(), 10);
    QCOMPARE(tableCell(0, 1), QStringLiteral("v10"));
    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), 2);
    QVERIFY(dash()->c(QStringLiteral("cur_page"))->getInt() < 2);
    w->showGraphicalPage();
}

void TestLock::frameFollowsThePageShown() {
    openDocument(2, 2, 0);
    w->show();
    block(0, 1)->setSelected(true);
    QCOMPARE(w->configWidget()->module(), block(0, 1));
    // The next page has nothing selected: the frame empties.
    w->titleWidget()->setNum(1, false);
    QCOMPARE(w->pageStack()->currentIndex(), 1);
    QVERIFY(!w->configWidget()->module());
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    QVERIFY(!BaseModule::fromValue(dash()->c(QStringLiteral("cur_module"))->get()));
    block(1, 0)->setSelected(true);
    QCOMPARE(w->configWidget()->module(), block(1, 0));
    // Back on the first page its own selection is shown again.
    w->titleWidget()->setNum(0, false);
    QCOMPARE(w->configWidget()->module(), block(0, 1));
    QVERIFY(w->configWidget()->isVisibleTo(w));
    // Deleting the page shown moves to the next one and its selection.
    Prompts prompts;
    fire(QStringLiteral("page.del"));
    QCOMPARE(w->configWidget()->module(), block(0, 0));
}

void TestLock::newBlockIsSelected() {
    openDocument(1, 3, 0);
    w->show();
    Prompts prompts;
    prompts.runDialogs([](QDialog* d) {
        auto* dialog = static_cast<ModuleDialog*>(d);
        dialog->selectKind(QStringLiteral("comment"));
        dialog->tagEdit()->setText(QStringLiteral("new"));
    });
    block(0, 0)->setSelected(true);
    fire(QStringLiteral("module.add"));
    QCOMPARE(tags(0), (QStringList{"block 0.0", "new", "block 0.1", "block 0.2"}));
    QVERIFY(block(0, 1)->isSelected());
    QVERIFY(!block(0, 0)->isSelected());
    QCOMPARE(w->scene(0)->currentIndex(), 1);
    QCOMPARE(w->configWidget()->module(), block(0, 1));
    QCOMPARE(w->configWidget()->tagEdit()->text(), QStringLiteral("new"));
    // The next add lands below the new block.
    fire(QStringLiteral("module.add"));
    QCOMPARE(tags(0), (QStringList{"block 0.0", "new", "new", "block 0.1", "block 0.2"}));
    QCOMPARE(w->scene(0)->currentIndex(), 2);
}

QTEST_MAIN(TestLock)
// A block's button that changes the document (re-teaching a point, calibrating a pallet) is greyed while the
// document is locked, and fired anyway (the terminal) it is refused with the notice; the others still run.
void TestLock::buttonsThatEditAreGreyedWhileLocked() {
    std::unique_ptr<Node> doc = document(1, 0);
    addPoint(doc.get(), QStringLiteral("home"), 0.1);
    Node* modules = doc->r(QStringLiteral("pages.#0.modules"));
    for (const char* key : {"move", "pallet"}) {
        Node* entry = modules->append(nullptr, QString());
        entry->set(nullptr, QStringLiteral("key"), QLatin1String(key), true);
    }
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    w->show();
    BaseModule* move = block(0, 0);
    BaseModule* pallet = block(0, 1);
    QVERIFY(move && pallet);
    QCOMPARE(move->buttons().size(), 2);
    const auto enabled = [](BaseModule* item) {
        QList<bool> states;
        for (const ButtonItem* button : item->buttons())
            states << button->isEnabled();
        return states;
    };
    QCOMPARE(enabled(move), (QList<bool>{true, true}));
    w->setLocked(true);
    QCOMPARE(enabled(move), (QList<bool>{true, false})); // Move runs; Update would re-teach
    QCOMPARE(enabled(pallet).value(0), false);           // the calibration
    move->buttonNode(1)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QCOMPARE(w->notice(),
             DashboardDocument::tr("The dashboard is locked: unlock it to change the document."));
    QVERIFY(!BaseUniqueDialog::current());
    w->setLocked(false);
    QCOMPARE(enabled(move), (QList<bool>{true, true}));
}

#include "tst_xcustom_lock.moc"
