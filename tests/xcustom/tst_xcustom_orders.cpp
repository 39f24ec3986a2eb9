// Orders from a terminal line: a trigger node set through a terminal session (as a remote client sets it)
// is answered at once. Whatever its operation would ask or say goes without a box that waits for a person:
// an order acts without asking, a failure or a refusal is said in the dashboard's bar.

#include "EditingFixture.h"

#include <xcustom/CloseGuard.h>

#include <vexa/core/Translator.h>
#include <vexa/terminal/TerminalSession.h>

#include <QFileDialog>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace fixture;

class TestOrders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ordersAreAnsweredAtOnce_data();
    void ordersAreAnsweredAtOnce();
    void quitWithUnsavedChangesIsRefused();
    void terminalEditsAreUnsavedChanges();
    void fileChoiceDoesNotHoldTheLine();

private:
    /// Sets the trigger node \a trigger from the remote session; the lines it printed.
    QStringList order(const QString& trigger, ModalGuard& guard);
    bool openCell(std::unique_ptr<Node> doc);

    DashboardWidget* w = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TerminalSession> m_session;
    QStringList m_lines;
};

void TestOrders::initTestCase() {
    // The notices are checked as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    w = widget();
    QVERIFY(w);
    // No box is answered by the test: a box that waits would be a real one (the guard closes it).
    xcustom::prompt::setHandler(nullptr);
    xcustom::prompt::setRunner(nullptr);
    w->show();
}

void TestOrders::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_session = std::make_unique<TerminalSession>(TerminalSession::Remote);
    connect(m_session.get(), &TerminalSession::output, this,
            [this](const QString& text) { m_lines << text; });
}

void TestOrders::cleanup() {
    m_session.reset();
    w->setLocked(false);
}

QStringList TestOrders::order(const QString& trigger, ModalGuard& guard) {
    m_session->execLine(QStringLiteral("m xcustom.dashboard.trigger.") + trigger);
    m_lines.clear();
    m_session->execLine(QStringLiteral("set -null"));
    // The guard's check at the line's return: nothing modal waits, none was closed meanwhile.
    if (QWidget* modal = QApplication::activeModalWidget())
        guard.seen << QStringLiteral("up at the answer: ") + modal->metaObject()->className();
    return m_lines;
}

bool TestOrders::openCell(std::unique_ptr<Node> doc) {
    return open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml")));
}

void TestOrders::ordersAreAnsweredAtOnce_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("pages");      // pages after the order
    QTest::addColumn<int>("blocks");     // blocks of the first page after it
    QTest::addColumn<int>("points");     // points after it
    QTest::addColumn<QString>("notice"); // how the bar's text begins; empty: nothing said
    // Asked from the window, these confirm first; ordered, the order is the confirmation.
    QTest::newRow("delete a page") << "page.del"
                                   << "" << 1 << 2 << 1 << "";
    QTest::newRow("delete a block") << "module.del"
                                    << "select" << 2 << 1 << 1 << "";
    QTest::newRow("delete a table row") << "module.del"
                                        << "table" << 2 << 2 << 0 << "";
    // A form would hold the answer: a new page comes untitled, what needs the form is refused.
    QTest::newRow("add a page") << "page.add"
                                << "" << 3 << 2 << 1 << "";
    QTest::newRow("edit a page") << "page.edit"
                                 << "" << 2 << 2 << 1
                                 << "Not edited: a page's title is edited in the window (Edit, Edit Page).";
    QTest::newRow("add a block") << "module.add"
                                 << "" << 2 << 2 << 1
                                 << "Not added: a block's kind is chosen in the window (Edit, Add Module).";
    // What failed is said in the bar, as a failed save is.
    QTest::newRow("delete a block, none selected") << "module.del"
                                                   << "" << 2 << 2 << 1 << "Please select a module!";
    QTest::newRow("a build that fails") << "file.build"
                                        << "bad name" << 2 << 2 << 1 << "Build failed!\n";
    QTest::newRow("delete a page, locked")
        << "page.del"
        << "lock" << 2 << 2 << 1 << "The dashboard is locked: unlock it to change the document.";
}

void TestOrders::ordersAreAnsweredAtOnce() {
    QFETCH(QString, trigger);
    QFETCH(QString, setup);
    QFETCH(int, pages);
    QFETCH(int, blocks);
    QFETCH(int, points);
    QFETCH(QString, notice);
    std::unique_ptr<Node> doc = document(2, 2);
    addPoint(doc.get(), QStringLiteral("home"), 0.3);
    if (setup == QLatin1String("bad name"))
        addVar(doc.get(), QStringLiteral("2fast"), QStringLiteral("int"), QStringLiteral("1"));
    QVERIFY(openCell(std::move(doc)));
    if (setup == QLatin1String("select"))
        block(0, 1)->setSelected(true);
    if (setup == QLatin1String("table")) {
        w->showPointDialog();
        selectTableRow(0);
    }
    if (setup == QLatin1String("lock"))
        w->setLocked(true);

    ModalGuard guard;
    const QStringList lines = order(trigger, guard);
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));
    // The line is answered: the terminal printed what it set.
    QVERIFY2(lines.size() == 2 && lines.last().startsWith(QLatin1String("new")), qPrintable(lines.join('|')));

    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), pages);
    QCOMPARE(modulesOf(0)->cmobjCount(), blocks);
    QCOMPARE(dash()->r(QStringLiteral("define.point"))->cmobjCount(), points);
    if (notice.isEmpty())
        QCOMPARE(w->notice(), QString());
    else
        QVERIFY2(w->notice().startsWith(notice), qPrintable(w->notice()));
    // Nothing comes up later either (a box put off to the next turn would still wait for a person).
    QTest::qWait(100);
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));
}

void TestOrders::quitWithUnsavedChangesIsRefused() {
    QVERIFY(openCell(document(1, 2)));
    CloseGuard closeGuard(w);
    const QByteArray before = bytes(m_dir->filePath(QStringLiteral("cell.xml")));
    block(0, 0)->setSelected(true);
    fire(QStringLiteral("module.move_down")); // an edit from the window: unsaved now
    QVERIFY(w->document()->isDirty());

    // The window would ask Save / Discard / Cancel; ordered from the terminal, nobody is there to answer.
    ModalGuard guard;
    order(QStringLiteral("exit"), guard);
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));
    QVERIFY(w->isVisible());
    QCOMPARE(w->notice(), QStringLiteral("Not closed: the document has unsaved changes. Save it first."));
    QCOMPARE(bytes(m_dir->filePath(QStringLiteral("cell.xml"))), before);
    QVERIFY(w->document()->isDirty());

    // Saved (by order too), the next exit order closes the window.
    order(QStringLiteral("file.save"), guard);
    QVERIFY(!w->document()->isDirty());
    order(QStringLiteral("exit"), guard);
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));
    QVERIFY(!w->isVisible());
    w->show();
}

// A value set from a terminal line goes around the history, but it is the user's change all the same: the
// document is unsaved until it is saved, and an exit order is refused meanwhile.
void TestOrders::terminalEditsAreUnsavedChanges() {
    std::unique_ptr<Node> doc = document(1, 1);
    addVar(doc.get(), QStringLiteral("count"), QStringLiteral("int"), QStringLiteral("0"));
    QVERIFY(openCell(std::move(doc)));
    CloseGuard closeGuard(w);
    QVERIFY(!w->document()->isDirty());
    QSignalSpy dirty(w->document(), &DashboardDocument::dirtyChanged);
    m_session->execLine(QStringLiteral("m xcustom.dashboard.define.var.count.value"));
    m_session->execLine(QStringLiteral("set 7"));
    QCOMPARE(dash()->r(QStringLiteral("define.var.count.value"))->getString(), QStringLiteral("7"));
    QVERIFY(w->document()->isDirty());
    QCOMPARE(dirty.count(), 1);

    ModalGuard guard;
    order(QStringLiteral("exit"), guard);
    QVERIFY(w->isVisible());
    order(QStringLiteral("file.save"), guard);
    QVERIFY(!w->document()->isDirty());
    QVERIFY(bytes(m_dir->filePath(QStringLiteral("cell.xml"))).contains(">7</value>"));
}

void TestOrders::fileChoiceDoesNotHoldTheLine() {
    QVERIFY(openCell(document(1, 1)));
    for (const QString& trigger : {QStringLiteral("file.open"), QStringLiteral("file.new")}) {
        // The file is chosen at the window, after the line is answered; the line does not wait for it.
        QStringList seen;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&seen] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen << QString::fromLatin1(modal->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        closer.start(20);
        m_session->execLine(QStringLiteral("m xcustom.dashboard.trigger.") + trigger);
        m_session->execLine(QStringLiteral("set -null"));
        closer.stop();
        QVERIFY2(seen.isEmpty(), qPrintable(trigger + QStringLiteral(": ") + seen.join(QLatin1Char(' '))));
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY2(chooser, qPrintable(trigger));
        chooser->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w->document()->openPath(), m_dir->filePath(QStringLiteral("cell.xml")));
    }
}

QTEST_MAIN(TestOrders)
#include "tst_xcustom_orders.moc"
