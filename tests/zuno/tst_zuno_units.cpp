/*
 * Exercises the two built-in units, TopMenu and CenterWidget. TopMenu keeps entries by id, groups
 * them into menus by title, and drops an entry when its action is deleted. It also lays out
 * widgets in a right area at a chosen index. CenterWidget stacks pages by name and mirrors them in
 * the shared module tree. Page names go under ItemPath, split at dots into nested nodes, and the
 * shown page's name goes under CurrentPath. Tree edits report the owner object passed to each
 * call. Because the tree is process-wide, each test expects it to be empty of pages again once its
 * centre widget is destroyed.
 */
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/TopMenu.h>

#include <vexa/core/ModuleManager.h>

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QtTest>

using zuno::CenterWidget;
using zuno::TopMenu;

namespace {

// The tree node under which CenterWidget mirrors its page names.
vexa::ModuleObject* items() {
    return vexa::m(QString::fromLatin1(CenterWidget::ItemPath));
}

// String value of the current-page node, read straight from the tree so tests can compare it with
// what the widget reports.
QString currentInTree() {
    return vexa::m(QString::fromLatin1(CenterWidget::CurrentPath))->getString();
}

// Separators are written as "|" so one list comparison checks both the entries and their order
// within a menu.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

} // namespace

class TestUnits : public QObject {
    Q_OBJECT
private slots:
    void topMenuGroupsEntriesByMenu();
    void topMenuRejectsBadEntries_data();
    void topMenuRejectsBadEntries();
    void topMenuEntryGoesWithItsAction();
    void topMenuRightArea();
    void liveInstances();

    void centerWidgetShowsNamedPages();
    void centerWidgetMirrorsPagesInTheTree();
    void centerWidgetRemovesPages_data();
    void centerWidgetRemovesPages();
    void pageDeletedElsewhereLeaves();
    void centerWidgetRejectsBadPages();
    void treeEditsNameTheOwner();
};

void TestUnits::topMenuGroupsEntriesByMenu() {
    TopMenu top;
    QObject owner;
    QAction open(QStringLiteral("Open"));
    QAction quit(QStringLiteral("Quit"));
    QAction undo(QStringLiteral("Undo"));
    QVERIFY(top.addMenu(&owner, QStringLiteral("file_open"), QStringLiteral("File"), &open));
    QVERIFY(top.addSeparator(&owner, QStringLiteral("file_sep"), QStringLiteral("File")));
    QVERIFY(top.addMenu(&owner, QStringLiteral("edit_undo"), QStringLiteral("Edit"), &undo));
    // Quit comes after the Edit entry but still lands in File, after the separator: entries group
    // by menu title, not by call order.
    QVERIFY(top.addMenu(&owner, QStringLiteral("file_quit"), QStringLiteral("File"), &quit));

    // Two menu-bar actions, one for File and one for Edit.
    QCOMPARE(top.menuBar()->actions().size(), 2);
    QVERIFY(top.menu(QStringLiteral("File")));
    QCOMPARE(actionTexts(top.menu(QStringLiteral("File"))), QStringList({"Open", "|", "Quit"}));
    QCOMPARE(actionTexts(top.menu(QStringLiteral("Edit"))), QStringList({"Undo"}));
    // A title never used gives no menu rather than an empty one.
    QVERIFY(!top.menu(QStringLiteral("View")));
    // Separator ids count as items just like action entries.
    for (const char* id : {"file_open", "file_sep", "edit_undo", "file_quit"})
        QVERIFY2(top.hasItem(QString::fromLatin1(id)), id);
    QVERIFY(!top.hasItem(QStringLiteral("view")));
}

void TestUnits::topMenuRejectsBadEntries_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("menuTitle");
    QTest::addColumn<bool>("withAction");
    // Each row must be refused. The separator row shows a separator's id blocks a later action
    // entry under the same id.
    QTest::newRow("id in use") << "taken"
                               << "File" << true;
    QTest::newRow("id in use by a separator") << "taken_sep"
                                              << "Edit" << true;
    QTest::newRow("no id") << ""
                           << "File" << true;
    QTest::newRow("no menu title") << "fresh"
                                   << "" << true;
    // Id and title are valid here; only the missing action makes addMenu fail.
    QTest::newRow("no action") << "fresh"
                               << "File" << false;
}

void TestUnits::topMenuRejectsBadEntries() {
    QFETCH(QString, id);
    QFETCH(QString, menuTitle);
    QFETCH(bool, withAction);

    TopMenu top;
    QAction first(QStringLiteral("First"));
    QAction second(QStringLiteral("Second"));
    QVERIFY(top.addMenu(this, QStringLiteral("taken"), QStringLiteral("File"), &first));
    QVERIFY(top.addSeparator(this, QStringLiteral("taken_sep"), QStringLiteral("File")));
    // One menu, File, exists before the refused call; a refused call with a new title such as
    // "Edit" must not add a second.
    const int menusBefore = top.menuBar()->actions().size();

    QVERIFY(!top.addMenu(this, id, menuTitle, withAction ? &second : nullptr));
    // A refused action must not have been put into any menu.
    QVERIFY(second.associatedWidgets().isEmpty());
    QCOMPARE(top.menuBar()->actions().size(), menusBefore);
    // Only rows that failed for their id or title also fail as separators; the "no action" row
    // would be a valid separator, so it is skipped.
    if (withAction)
        QVERIFY(!top.addSeparator(this, id, menuTitle));
    // File still holds only the two entries made before the refused calls.
    QCOMPARE(actionTexts(top.menu(QStringLiteral("File"))), QStringList({"First", "|"}));
}

void TestUnits::topMenuEntryGoesWithItsAction() {
    TopMenu top;
    auto* action = new QAction(QStringLiteral("Gone"));
    QVERIFY(top.addMenu(this, QStringLiteral("gone"), QStringLiteral("File"), action));
    // Deleting the action elsewhere removes the entry and frees its id. The File menu itself
    // stays, now empty.
    delete action;
    QVERIFY(!top.hasItem(QStringLiteral("gone")));
    QVERIFY(top.menu(QStringLiteral("File"))->actions().isEmpty());
    // The id is free again.
    QAction again(QStringLiteral("Again"));
    QVERIFY(top.addMenu(this, QStringLiteral("gone"), QStringLiteral("File"), &again));
}

void TestUnits::topMenuRightArea() {
    TopMenu top;
    auto* title = new QLabel(QStringLiteral("title"));
    auto* clock = new QLabel(QStringLiteral("clock"));
    auto* front = new QLabel(QStringLiteral("front"));
    // Right-area order traced through the three calls: -1 appends [title]; 7 is past the end and
    // also appends [title, clock]; 0 inserts at the front [front, title, clock].
    QVERIFY(top.addRight(this, title, -1));
    QVERIFY(top.addRight(this, clock, 7)); // beyond the end: last
    QVERIFY(top.addRight(this, front, 0));
    // The same widget twice and a null widget are both refused, so the layout ends with three
    // items.
    QVERIFY(!top.addRight(this, title, -1));
    QVERIFY(!top.addRight(this, nullptr, -1));

    // Added widgets are reparented to the right area, which is why the heap labels need no delete
    // here.
    QCOMPARE(title->parentWidget(), top.rightArea());
    QLayout* layout = top.rightArea()->layout();
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), front);
    QCOMPARE(layout->itemAt(1)->widget(), title);
    QCOMPARE(layout->itemAt(2)->widget(), clock);
}

void TestUnits::liveInstances() {
    // No unit instance may be left over from other tests.
    QVERIFY(!zuno::instantiatedTopMenu());
    QVERIFY(!zuno::instantiatedCenterWidget());
    {
        TopMenu top;
        CenterWidget center;
        QCOMPARE(zuno::instantiatedTopMenu(), &top);
        QCOMPARE(zuno::instantiatedCenterWidget(), &center);
        // A second CenterWidget does not replace the first as the reported live instance.
        CenterWidget second;
        QCOMPARE(zuno::instantiatedCenterWidget(), &center);
    }
    // After the scope every instance is gone and both lookups return null again.
    QVERIFY(!zuno::instantiatedTopMenu());
    QVERIFY(!zuno::instantiatedCenterWidget());
}

void TestUnits::centerWidgetShowsNamedPages() {
    CenterWidget center;
    auto* home = new QWidget;
    auto* dashboard = new QWidget;
    QVERIFY(center.addPage(this, QStringLiteral("home"), home));
    QVERIFY(center.addPage(this, QStringLiteral("xcustom.dashboard"), dashboard));

    // The first page added is shown; adding more does not switch.
    QCOMPARE(center.currentName(), QStringLiteral("home"));
    // Adding the first page also writes its name into the tree's current-page node.
    QCOMPARE(currentInTree(), QStringLiteral("home"));
    QCOMPARE(center.pageNames(), QStringList({"home", "xcustom.dashboard"}));
    QCOMPARE(home->parentWidget(), center.stack());

    QVERIFY(center.switchTo(this, QStringLiteral("xcustom.dashboard")));
    QCOMPARE(center.stack()->currentWidget(), dashboard);
    QCOMPARE(currentInTree(), QStringLiteral("xcustom.dashboard"));

    // An unknown name is refused and the shown page stays as it was.
    QVERIFY(!center.switchTo(this, QStringLiteral("nowhere")));
    QCOMPARE(center.currentName(), QStringLiteral("xcustom.dashboard"));
    QCOMPARE(center.page(QStringLiteral("home")), home);
    QVERIFY(!center.page(QStringLiteral("nowhere")));
}

void TestUnits::centerWidgetMirrorsPagesInTheTree() {
    {
        CenterWidget center;
        QVERIFY(center.addPage(this, QStringLiteral("home"), new QWidget));
        QVERIFY(center.addPage(this, QStringLiteral("xcustom.dashboard"), new QWidget));
        QVERIFY(center.addPage(this, QStringLiteral("xcustom.setup"), new QWidget));

        // "xcustom.dashboard" and "xcustom.setup" share the intermediate node "xcustom", so the
        // top level lists only two names.
        QCOMPARE(items()->cmobjNames(), QStringList({"home", "xcustom"}));
        QCOMPARE(items()->c(QStringLiteral("xcustom"))->cmobjNames(), QStringList({"dashboard", "setup"}));
        QVERIFY(items()->hasRmobj(QStringLiteral("xcustom.dashboard")));
        for (const char* name : {"home", "xcustom.dashboard", "xcustom.setup"})
            QVERIFY2(center.hasItem(QString::fromLatin1(name)), name);
        // The intermediate node is part of the tree path, not a page of its own.
        QVERIFY(!center.hasItem(QStringLiteral("xcustom")));

        // The path that led only to a removed page goes with it; a shared one stays.
        QVERIFY(center.removeItem(this, QStringLiteral("xcustom.dashboard")));
        QCOMPARE(items()->c(QStringLiteral("xcustom"))->cmobjNames(), QStringList({"setup"}));
        QVERIFY(center.removeItem(this, QStringLiteral("xcustom.setup")));
        // Removing the last page under "xcustom" also removed the now-empty "xcustom" node.
        QCOMPARE(items()->cmobjNames(), QStringList({"home"}));
    }
    // A centre widget takes its pages out of the tree when it goes.
    QCOMPARE(items()->cmobjCount(), 0);
    // Destroying the widget clears both the page nodes and the current-page value.
    QCOMPARE(currentInTree(), QString());
}

void TestUnits::centerWidgetRemovesPages_data() {
    QTest::addColumn<bool>("deleteLater");
    QTest::newRow("taken out, kept") << false;
    QTest::newRow("taken out, deleted") << true;
}

void TestUnits::centerWidgetRemovesPages() {
    QFETCH(bool, deleteLater);
    CenterWidget center;
    // The widget is shown so the removed page's hidden state below reflects what removal did to
    // it.
    center.show();
    auto* first = new QWidget;
    // QPointer turns null when the widget is deleted, which tells the two rows apart after
    // deferred deletes run.
    QPointer<QWidget> second = new QWidget;
    center.addPage(this, QStringLiteral("first"), first);
    center.addPage(this, QStringLiteral("second"), second);
    center.switchTo(this, QStringLiteral("second"));

    // Removing the shown page switches to the remaining one, "first", both in the widget and in
    // the tree.
    QVERIFY(center.removeItem(this, QStringLiteral("second"), deleteLater));
    QVERIFY(!center.hasItem(QStringLiteral("second")));
    QVERIFY(!items()->hasCmobj(QStringLiteral("second")));
    QCOMPARE(center.stack()->count(), 1);
    QCOMPARE(center.currentName(), QStringLiteral("first"));
    QCOMPARE(currentInTree(), QStringLiteral("first"));
    // A second removal of the same name fails since the page is already gone.
    QVERIFY(!center.removeItem(this, QStringLiteral("second"), deleteLater));

    // deleteLater only queues the deletion; flushing DeferredDelete events makes the pointer null
    // now for the deleting row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(second.isNull(), deleteLater);
    if (second) {
        QVERIFY(second->isHidden());
        QCOMPARE(second->parent(), center.stack()); // whoever owned it still does
        // A kept page can be added again under another name.
        QVERIFY(center.addPage(this, QStringLiteral("again"), second));
    }
}

void TestUnits::pageDeletedElsewhereLeaves() {
    CenterWidget center;
    auto* first = new QWidget;
    auto* second = new QWidget;
    center.addPage(this, QStringLiteral("first"), first);
    center.addPage(this, QStringLiteral("page.second"), second);
    center.switchTo(this, QStringLiteral("page.second"));

    // Deleting the shown page directly must clean up exactly as removeItem does: the page, its
    // "page" path node and the current name.
    delete second;
    QVERIFY(!center.hasItem(QStringLiteral("page.second")));
    QVERIFY(!items()->hasCmobj(QStringLiteral("page")));
    QCOMPARE(center.pageNames(), QStringList({"first"}));
    QCOMPARE(center.currentName(), QStringLiteral("first"));
    QCOMPARE(currentInTree(), QStringLiteral("first"));

    // The name is free for a new page.
    QVERIFY(center.addPage(this, QStringLiteral("page.second"), new QWidget));
}

void TestUnits::centerWidgetRejectsBadPages() {
    CenterWidget center;
    auto* page = new QWidget;
    QVERIFY(center.addPage(this, QStringLiteral("page"), page));
    // Refused pages get the centre widget as parent so they are still deleted when it goes.
    QVERIFY(!center.addPage(this, QStringLiteral("page"), new QWidget(&center)));
    // A widget already added under one name is refused under a second.
    QVERIFY(!center.addPage(this, QStringLiteral("other"), page));
    QVERIFY(!center.addPage(this, QString(), new QWidget(&center)));
    QVERIFY(!center.addPage(this, QStringLiteral("null"), nullptr));
    QCOMPARE(center.pageNames(), QStringList({"page"}));
    // Only the accepted page reached the tree.
    QCOMPARE(items()->cmobjNames(), QStringList({"page"}));
}

void TestUnits::treeEditsNameTheOwner() {
    CenterWidget center;
    QObject owner;
    center.addPage(this, QStringLiteral("a"), new QWidget);
    vexa::ModuleObject* current = vexa::m(QString::fromLatin1(CenterWidget::CurrentPath));
    QVERIFY(!current->isEmptyMobj());
    QSignalSpy changes(current, &vexa::ModuleObject::changed);
    QSignalSpy additions(items(), &vexa::ModuleObject::added);

    // The added signal carries the owner passed to addPage as its second argument.
    center.addPage(&owner, QStringLiteral("b"), new QWidget);
    QCOMPARE(additions.size(), 1);
    QCOMPARE(additions.at(0).at(1).value<QObject*>(), &owner);
    // Adding a page that is not shown leaves the current-page node unchanged.
    QCOMPARE(changes.size(), 0); // the page shown did not change

    center.switchTo(&owner, QStringLiteral("b"));
    QCOMPARE(changes.size(), 1);
    // changed carries the new value first and the owner third.
    QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("b"));
    QCOMPARE(changes.at(0).at(2).value<QObject*>(), &owner);
}

QTEST_MAIN(TestUnits)
#include "tst_zuno_units.moc"
