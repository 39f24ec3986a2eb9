// What a block acts with is the context of the page it is shown on: the notice of an action it refused
// reaches the dashboard that shows it, and the dialog it opens stands over that dashboard's window. A
// block on no dashboard's page tells no dashboard at all.

#include "EditingFixture.h"

#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/BlockContext.h>
#include <xcustom/Factories.h>
#include <xcustom/KindHelpers.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using vx::Node;

class TestXCustomContext : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void blocksTellTheDashboardTheyAreShownIn_data();
    void blocksTellTheDashboardTheyAreShownIn();

private:
    QTemporaryDir m_dir;
};

void TestXCustomContext::initTestCase() {
    QVERIFY(fixture::widget());
    // No controller: a test run refuses to start, and says so.
    QVERIFY(!fixture::context()->service());
    std::unique_ptr<Node> doc = fixture::document(1, 1, QStringLiteral("testrun"));
    doc->r(QStringLiteral("pages.#0.modules"))
        ->append(nullptr, QString())
        ->set(nullptr, QStringLiteral("key"), QStringLiteral("move"), true);
    QVERIFY(fixture::open(doc.get(), m_dir.filePath(QStringLiteral("context.xml"))));
}

void TestXCustomContext::cleanup() {
    delete BaseUniqueDialog::current();
    fixture::widget()->showNotice(QString());
}

void TestXCustomContext::blocksTellTheDashboardTheyAreShownIn_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("the dashboard's own page") << "dashboard";
    QTest::newRow("a page of another dashboard") << "other";
    QTest::newRow("no page") << "none";
}

void TestXCustomContext::blocksTellTheDashboardTheyAreShownIn() {
    QFETCH(QString, page);
    // A second dashboard beside the plug-in's: its own window and its own notice bar (the signal).
    QWidget otherWindow;
    BlockContext other;
    other.setWindow(&otherWindow);
    QSignalSpy otherNotices(&other, &BlockContext::notice);
    DashboardScene otherPage(nullptr, &other, nullptr);

    Node testRunEntry(QStringLiteral("testrun"));
    testRunEntry.set(nullptr, QStringLiteral("key"), QStringLiteral("testrun"), true);
    Node moveEntry(QStringLiteral("move"));
    moveEntry.set(nullptr, QStringLiteral("key"), QStringLiteral("move"), true);
    std::unique_ptr<BaseModule> ownTestRun;
    std::unique_ptr<BaseModule> ownMove;
    BaseModule* testRun = nullptr;
    BaseModule* move = nullptr;
    if (page == QLatin1String("dashboard")) {
        testRun = fixture::block(0, 0);
        move = fixture::block(0, 1);
    } else {
        ownTestRun.reset(xcustom::moduleFactory().create(QStringLiteral("testrun"), &testRunEntry, nullptr));
        ownMove.reset(xcustom::moduleFactory().create(QStringLiteral("move"), &moveEntry, nullptr));
        testRun = ownTestRun.get();
        move = ownMove.get();
        if (page == QLatin1String("other")) {
            otherPage.addItem(testRun);
            otherPage.addItem(move);
        }
    }
    QVERIFY(testRun && move);

    testRun->buttonNode(0)->c(QStringLiteral("clicked"))->trigger(nullptr);
    const QString refused = xcustom::qtr("The test run did not start: there is no controller.");
    QCOMPARE(fixture::widget()->notice(), page == QLatin1String("dashboard") ? refused : QString());
    QCOMPARE(otherNotices.count(), page == QLatin1String("other") ? 1 : 0);
    if (!otherNotices.isEmpty())
        QCOMPARE(otherNotices.first().first().toString(), refused);

    // The posture dialog of the move block stands over the window of the page's dashboard.
    move->buttonNode(1)->c(QStringLiteral("clicked"))->trigger(nullptr);
    QWidget* dialog = BaseUniqueDialog::current();
    QVERIFY(dialog);
    QWidget* expected = page == QLatin1String("dashboard") ? static_cast<QWidget*>(fixture::widget())
                        : page == QLatin1String("other")   ? &otherWindow
                                                           : nullptr;
    QCOMPARE(dialog->parentWidget(), expected);
    delete dialog;
    // The blocks go before the page that holds them.
    ownTestRun.reset();
    ownMove.reset();
}

QTEST_MAIN(TestXCustomContext)
#include "tst_xcustom_context.moc"
