#include "XCustomFixture.h"

#include <xcustom/BaseModule.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/Definitions.h>
#include <xcustom/McWidget.h>
#include <xcustom/TitleWidget.h>

#include <vexa/core/Translator.h>
#include <vexa/core/WorkspaceReach.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using fixture::dash;
using vx::Node;

namespace {

QStringList childNames(const QString& path, const QString& file) {
    Node root(QStringLiteral("xc_file_node"));
    if (!vexa::ModuleManager::readFromXmlFile(nullptr, &root, file))
        return {QStringLiteral("<unreadable>")};
    return root.r(path)->cmobjNames();
}

/// Captures log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines->append(text); });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    bool contains(const QString& text) const {
        for (const QString& line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QStringList* s_lines;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList* LogCapture::s_lines = nullptr;

} // namespace

namespace {

/// The pages of a document as the user made them: what the blocks' items add while shown (their button and
/// label nodes) left out.
QString pagesOf(const Node* document) {
    Node pages(QStringLiteral("pages"));
    pages.copyFrom(nullptr, document->c(QStringLiteral("pages")), true, true);
    for (Node* page : pages.cmobjs()) {
        for (Node* entry : page->c(QStringLiteral("modules"))->cmobjs())
            entry->remove(nullptr, QStringLiteral("_p"));
    }
    return pages.exportToXmlStr();
}

QString pagesOf(const QString& path) {
    Node document(QStringLiteral("xc_file_node"));
    return vexa::ModuleManager::readFromXmlFile(nullptr, &document, path) ? pagesOf(&document) : QString();
}

} // namespace

class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void saveWritesTheFileForm();
    void saveIsWholeOrNothing();
    void refusedDocumentsChangeNothing_data();
    void refusedDocumentsChangeNothing();
    void confinedSenderStaysInTheWorkspace();
    void missingFileOpensEmpty();
    void reloadDiscardsEdits();
    void requestsDuringALoad();
    void aSaveRightAfterALoadWritesTheNewDocument();
    void definitionsThatDisagreeAreTold();
    void nothingWritesBeforeTheDocumentIsOpen_data();
    void nothingWritesBeforeTheDocumentIsOpen();
    void anotherDocumentDropsTheLogo();
    void unknownKindKeepsTheRest();
    void absurdCanvas();
    void largeDocuments_data();
    void largeDocuments();

    void pageViewsFollowPages();
    void anotherDocumentReusesThePageViews();
    void pageViewsAreMadeWhenShown();
    void titleFallbacks_data();
    void titleFallbacks();
    void tablePaging_data();
    void tablePaging();
    void lockHidesConfiguration();
    void curModuleFeedsTheFrame();

private:
    QString open(const Node* doc, const QString& name = QStringLiteral("doc.xml"));
    DashboardWidget* w = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDocument::initTestCase() {
    // The notices are compared as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    QDir::setCurrent(QDir::tempPath());
    w = fixture::widget();
    QVERIFY(w);
}

void TestDocument::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    w->showGraphicalPage();
}

QString TestDocument::open(const Node* doc, const QString& name) {
    const QString path = m_dir->filePath(name);
    if (!fixture::write(path, doc))
        return QString();
    dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    return w->document()->openPath() == path ? path : QString();
}

void TestDocument::saveWritesTheFileForm() {
    std::unique_ptr<Node> doc = fixture::document(1, 2);
    doc->set(nullptr, QStringLiteral("version"), QStringLiteral("0.9"));
    doc->set(nullptr, QStringLiteral("api"), 7);
    QVERIFY(!open(doc.get()).isEmpty());

    const QString plain = m_dir->filePath(QStringLiteral("plain.xml"));
    QVERIFY(w->document()->save(plain));
    QCOMPARE(childNames(QString(), plain), QStringList({"version", "api", "define", "pages"}));
    Node root(QStringLiteral("xc_file_node"));
    QVERIFY(vexa::ModuleManager::readFromXmlFile(nullptr, &root, plain));
    // A saved document always carries this version's marks, whatever the loaded file had.
    QCOMPARE(root.c(QStringLiteral("version"))->getString(), QStringLiteral("1.0"));
    QCOMPARE(root.c(QStringLiteral("api"))->getInt(), 1);
    QCOMPARE(root.r(QStringLiteral("define"))->cmobjNames(), QStringList({"var", "point", "toolset"}));
    QVERIFY(root.r(QStringLiteral("pages"))->isList());
    QCOMPARE(root.r(QStringLiteral("pages.#0.modules.#1.tag"))->getString(), QStringLiteral("block 0.1"));
    // The run-time link to a block's item is not written.
    QVERIFY(!root.r(QStringLiteral("pages.#0.modules.#0._p"))->hasCmobj(QStringLiteral("ref")));

    dash()->set(nullptr, QStringLiteral("logo.text"), QStringLiteral("Acme"), true);
    dash()->set(nullptr, QStringLiteral("template.note"), QStringLiteral("kept"), true);
    const QString full = m_dir->filePath(QStringLiteral("full.xml"));
    QVERIFY(w->document()->save(full));
    QCOMPARE(childNames(QString(), full),
             QStringList({"version", "api", "define", "pages", "template", "logo"}));
}

void TestDocument::saveIsWholeOrNothing() {
    const QString path = open(fixture::document(1, 1).get());
    QVERIFY(!path.isEmpty());
    const QByteArray before = fixture::bytes(path);
    // A folder where the file should go: the writer fails and nothing is left half-written.
    const QString blocked = m_dir->filePath(QStringLiteral("blocked.xml"));
    QVERIFY(QDir().mkpath(blocked));
    QString why;
    QVERIFY(!w->document()->save(blocked, &why));
    QCOMPARE(why, DashboardDocument::tr("it is a folder"));
    // The system's reason comes with the failure.
    QVERIFY(!w->document()->save(m_dir->filePath(QStringLiteral("no/such/folder/x.xml")), &why));
    QVERIFY2(why.contains(QLatin1String("No such file or directory")), qPrintable(why));
    QCOMPARE(fixture::bytes(path), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"doc.xml"}));

    // The disk fills up under the save: a bound on the size of the files this process writes stands in for
    // it. The window says why, and the document on disk stays the one before.
    QVERIFY(before.size() > 128);
    rlimit previous{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto signal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 128;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    const QString saveNotice = w->notice();
    w->document()->build(false);
    const QString buildNotice = w->notice();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, signal);
    QVERIFY2(saveNotice.contains(QStringLiteral("failed: File too large")), qPrintable(saveNotice));
    QVERIFY2(buildNotice.contains(QStringLiteral("failed: File too large")), qPrintable(buildNotice));
    QCOMPARE(fixture::bytes(path), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"doc.xml"}));
}

void TestDocument::refusedDocumentsChangeNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("logged");

    std::unique_ptr<Node> good = fixture::document(1, 1);
    const QByteArray valid = good->exportToXmlStr(4, true).toUtf8();
    std::unique_ptr<Node> old = fixture::document(1, 1);
    old->set(nullptr, QStringLiteral("api"), 0);
    std::unique_ptr<Node> noApi = fixture::document(1, 1);
    noApi->remove(nullptr, QStringLiteral("api"));
    std::unique_ptr<Node> notList = fixture::document(0, 0);
    notList->remove(nullptr, QStringLiteral("pages"));
    notList->set(nullptr, QStringLiteral("pages.first.title"), QStringLiteral("x"), true);
    std::unique_ptr<Node> leafPages = fixture::document(0, 0);
    leafPages->remove(nullptr, QStringLiteral("pages"));
    leafPages->set(nullptr, QStringLiteral("pages"), QStringLiteral("oops"), true);

    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);

    QTest::newRow("empty file") << QByteArray() << "cannot read file";
    QTest::newRow("truncated XML") << valid.left(valid.size() / 2) << "cannot read file";
    QTest::newRow("binary garbage") << garbage << "cannot read file";
    QTest::newRow("api below the minimum")
        << old->exportToXmlStr(4, true).toUtf8() << "api 0 is no longer support";
    QTest::newRow("no api") << noApi->exportToXmlStr(4, true).toUtf8() << "api 0 is no longer support";
    for (const auto& [row, api] :
         {std::make_pair("api past the int range", QVariant(qlonglong(2147483648LL))),
          std::make_pair("api as a text", QVariant(QStringLiteral("1"))),
          std::make_pair("api as a fraction", QVariant(1.5))}) {
        std::unique_ptr<Node> odd = fixture::document(1, 1);
        odd->set(nullptr, QStringLiteral("api"), api);
        QTest::newRow(row) << odd->exportToXmlStr(4, true).toUtf8() << "is no api";
    }
    QTest::newRow("pages not a list") << notList->exportToXmlStr(4, true).toUtf8() << "are not a list";
    QTest::newRow("pages a text") << leafPages->exportToXmlStr(4, true).toUtf8() << "are not a list";
}

void TestDocument::refusedDocumentsChangeNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, logged);

    const QString shown = open(fixture::document(2, 3).get(), QStringLiteral("shown.xml"));
    QVERIFY(!shown.isEmpty());
    const QString bad = m_dir->filePath(QStringLiteral("bad.xml"));
    QVERIFY(fixture::writeBytes(bad, content));

    LogCapture log;
    int loads = 0;
    // Counts loads: a refused document must not be loaded again when its path is set back.
    QMetaObject::Connection counting =
        connect(dash()->c(QStringLiteral("pages")), &Node::removed, this, [&loads] { ++loads; });
    dash()->set(nullptr, QStringLiteral("trigger.reload"), bad);
    disconnect(counting);

    QVERIFY(log.contains(logged));
    QCOMPARE(loads, 0);
    QCOMPARE(w->document()->openPath(), shown);
    QCOMPARE(dash()->r(QStringLiteral("trigger.reload"))->getString(), shown);
    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), 2);
    QCOMPARE(w->pageStack()->count(), 2);
    QCOMPARE(fixture::bytes(bad), content);
    QVERIFY(!w->notice().isEmpty());
    QVERIFY(w->notice().contains(QStringLiteral("bad.xml")));

    // A save now goes to the document that is shown, never over the refused file.
    QVERIFY(w->document()->save(dash()->r(QStringLiteral("trigger.reload"))->getString()));
    QCOMPARE(fixture::bytes(bad), content);

    // The next good document clears the notice.
    QVERIFY(!open(fixture::document(1, 0).get(), QStringLiteral("next.xml")).isEmpty());
    QVERIFY(w->notice().isEmpty());
}

// A remote terminal outside root mode names a document path outside the workspace: refused, so neither a save
// nor a build can write there. The local window (an unconfined sender) keeps full reach.
void TestDocument::confinedSenderStaysInTheWorkspace() {
    const QString shown = open(fixture::document(1, 1).get(), QStringLiteral("shown.xml"));
    QVERIFY(!shown.isEmpty());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), m_dir->filePath(QStringLiteral("out"))));
    QObject remote;
    remote.setProperty(vexa::ConfinedProperty, true);

    for (const QString& path : QStringList{
             outside.filePath(QStringLiteral("any.xml")), QStringLiteral("out/any.xml"),
             QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/any.xml")}) {
        dash()->set(&remote, QStringLiteral("trigger.reload"), path);
        QCOMPARE(w->document()->openPath(), shown);
        QCOMPARE(dash()->r(QStringLiteral("trigger.reload"))->getString(), shown);
        QVERIFY2(w->notice().contains(QStringLiteral("outside the workspace")), qPrintable(w->notice()));
        dash()->r(QStringLiteral("trigger.file.save"))->trigger(&remote);
    }
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList());

    const QString inside = m_dir->filePath(QStringLiteral("inside.xml"));
    dash()->set(&remote, QStringLiteral("trigger.reload"), inside);
    QCOMPARE(w->document()->openPath(), inside);
    const QString far = outside.filePath(QStringLiteral("local.xml"));
    dash()->set(nullptr, QStringLiteral("trigger.reload"), far);
    QCOMPARE(w->document()->openPath(), far);
    QVERIFY(QDir::setCurrent(before));
}

void TestDocument::missingFileOpensEmpty() {
    QVERIFY(!open(fixture::document(2, 2).get()).isEmpty());
    const QString fresh = m_dir->filePath(QStringLiteral("fresh.xml"));
    dash()->set(nullptr, QStringLiteral("trigger.reload"), fresh);
    QCOMPARE(w->document()->openPath(), fresh);
    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), 0);
    QCOMPARE(w->pageStack()->count(), 0);
    QVERIFY(!QFile::exists(fresh)); // written by the first save, not by opening
    QVERIFY(w->notice().isEmpty());
    QVERIFY(w->document()->save(fresh));
    QCOMPARE(childNames(QString(), fresh), QStringList({"version", "api", "define", "pages"}));
}

void TestDocument::reloadDiscardsEdits() {
    const QString path = open(fixture::document(1, 2).get());
    dash()->set(nullptr, QStringLiteral("pages.#0.modules.#0.tag"), QStringLiteral("edited"));
    dash()->r(QStringLiteral("trigger.reload"))->trigger(nullptr);
    QCOMPARE(dash()->r(QStringLiteral("pages.#0.modules.#0.tag"))->getString(), QStringLiteral("block 0.0"));
    QCOMPARE(w->document()->openPath(), path);
}

void TestDocument::requestsDuringALoad() {
    const QString first = open(fixture::document(1, 1).get(), QStringLiteral("first.xml"));
    QVERIFY(!first.isEmpty());
    const QString second = m_dir->filePath(QStringLiteral("second.xml"));
    const QString third = m_dir->filePath(QStringLiteral("third.xml"));
    QVERIFY(fixture::write(second, fixture::document(3, 2).get()));
    QVERIFY(fixture::write(third, fixture::document(2, 1).get()));
    const QString secondPages = pagesOf(second);

    // A message box would wait for an answer: close any that shows up, so a wrong save fails, not hangs.
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(top))
                top->close();
        }
    });
    watchdog.start(100);
    // Both are queued while the second document opens; the opening is one step, so the save finds the
    // second document whole.
    QTimer::singleShot(0, [] { dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr); });
    QTimer::singleShot(0, [&third] { dash()->set(nullptr, QStringLiteral("trigger.reload"), third); });
    dash()->set(nullptr, QStringLiteral("trigger.reload"), second);

    // The open request that came in meanwhile runs once the opening is done.
    QTRY_COMPARE(w->document()->openPath(), third);
    QCOMPARE(pagesOf(second), secondPages);
    QCOMPARE(w->pageStack()->count(), 2);
}

void TestDocument::aSaveRightAfterALoadWritesTheNewDocument() {
    QVERIFY(!open(fixture::document(1, 1).get(), QStringLiteral("first.xml")).isEmpty());
    const QString second = m_dir->filePath(QStringLiteral("second.xml"));
    std::unique_ptr<Node> secondDocument = fixture::document(3, 2);
    QVERIFY(fixture::write(second, secondDocument.get()));

    fixture::ModalGuard guard;
    // Queued as a terminal line may be while the document opens: the opening is one step, so the order
    // finds the new document whole and writes nothing of the one before.
    QTimer::singleShot(0, [] { dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr); });
    dash()->set(nullptr, QStringLiteral("trigger.reload"), second);
    QCOMPARE(w->document()->openPath(), second);
    QCOMPARE(w->pageStack()->count(), 3);
    QTest::qWait(50);
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));

    QCOMPARE(w->outcome(), QStringLiteral("Save to %1 successfully!").arg(second));
    QCOMPARE(pagesOf(second), pagesOf(secondDocument.get()));
    QVERIFY(!w->document()->isDirty());
}

void TestDocument::nothingWritesBeforeTheDocumentIsOpen_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("save") << "file.save";
    QTest::newRow("build") << "file.build";
    QTest::newRow("add a page") << "page.add";
    QTest::newRow("delete a block") << "module.del";
}

void TestDocument::nothingWritesBeforeTheDocumentIsOpen() {
    QFETCH(QString, trigger);
    // Right after start: the document is named but its load has not run yet (the terminal may already
    // answer). Whatever fires then must not write the empty tree over the user's file.
    const QString path = m_dir->filePath(QStringLiteral("early.xml"));
    QVERIFY(fixture::write(path, fixture::document(3, 4).get()));
    const QByteArray before = fixture::bytes(path);
    Node* reload = dash()->r(QStringLiteral("trigger.reload"));
    reload->quiet(true);
    reload->set(nullptr, path);
    reload->quiet(false);
    QVERIFY(w->document()->openPath() != path);

    QTimer closer; // a build's or a dialog's box would wait for an answer
    connect(&closer, &QTimer::timeout, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->reject();
    });
    closer.start(20);
    for (int i = 0; i < 100; ++i)
        dash()->r(QStringLiteral("trigger.") + trigger)->trigger(nullptr);
    closer.stop();

    // The document was opened first; the file still holds its three pages.
    QCOMPARE(w->document()->openPath(), path);
    std::unique_ptr<Node> reread = std::make_unique<Node>(QStringLiteral("xc_file_node"));
    QVERIFY(vexa::ModuleManager::readFromXmlFile(nullptr, reread.get(), path));
    QCOMPARE(reread->c(QStringLiteral("pages"))->cmobjCount(), 3);
    QCOMPARE(reread->r(QStringLiteral("pages.#2.modules"))->cmobjCount(), 4);
    // Edits that were cancelled leave the file as it was (a save or build rewrites it in its own form).
    if (!trigger.startsWith(QLatin1String("file.")))
        QCOMPARE(fixture::bytes(path), before);
}

void TestDocument::definitionsThatDisagreeAreTold() {
    MorlanGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);
    std::unique_ptr<Node> doc = fixture::document(1, 1);
    doc->set(nullptr, QStringLiteral("define.var.count.type"), QStringLiteral("int"), true);
    doc->set(nullptr, QStringLiteral("define.var.count.value"), QStringLiteral("3"), true);
    const QString path = open(doc.get(), QStringLiteral("cell.xml"));
    QVERIFY(!path.isEmpty());
    // The definitions as a build writes them.
    const QString module = m_dir->filePath(QStringLiteral("_xcdef_cell.mod"));
    Node define(QStringLiteral("define"));
    define.copyFrom(nullptr, dash()->c(QStringLiteral("define")), true, true);
    QVERIFY(fixture::writeBytes(module,
                                Definitions::moduleText(&define, QStringLiteral("cell"), nullptr).toUtf8()));
    const QString moveTo = m_dir->filePath(QStringLiteral("_xctemp.mod"));

    // Built and saved together: nothing to tell.
    QVERIFY(fixture::writeBytes(moveTo, "MODULE left_over\nENDMODULE"));
    dash()->r(QStringLiteral("trigger.reload"))->trigger(nullptr);
    QVERIFY(w->notice().isEmpty());
    // The move-to module a crash left behind is gone.
    QVERIFY(!QFile::exists(moveTo));

    // The document changed on disk after its definitions were written (a build cut short).
    doc->set(nullptr, QStringLiteral("define.var.count.value"), QStringLiteral("4"), true);
    QVERIFY(fixture::write(path, doc.get()));
    dash()->r(QStringLiteral("trigger.reload"))->trigger(nullptr);
    QVERIFY2(w->notice().contains(QStringLiteral("_xcdef_cell.mod")), qPrintable(w->notice()));
    vx::grammar::setActiveGrammar(nullptr);
}

void TestDocument::anotherDocumentDropsTheLogo() {
    std::unique_ptr<Node> branded = fixture::document(1, 0);
    branded->set(nullptr, QStringLiteral("logo.text"), QStringLiteral("Acme"), true);
    QVERIFY(!open(branded.get(), QStringLiteral("a.xml")).isEmpty());
    QCOMPARE(dash()->r(QStringLiteral("logo.text"))->getString(), QStringLiteral("Acme"));
    const QString plain = open(fixture::document(1, 0).get(), QStringLiteral("b.xml"));
    QVERIFY(!dash()->c(QStringLiteral("logo"))->hasCmobj(QString()));
    QVERIFY(w->document()->save(plain));
    QCOMPARE(childNames(QString(), plain), QStringList({"version", "api", "define", "pages"}));
}

void TestDocument::unknownKindKeepsTheRest() {
    std::unique_ptr<Node> doc = fixture::document(1, 2);
    doc->set(nullptr, QStringLiteral("pages.#0.modules.#0.key"), QStringLiteral("nosuch"));
    LogCapture log;
    const QString path = open(doc.get());
    QVERIFY(!path.isEmpty());
    QVERIFY(log.contains(QStringLiteral("no module: nosuch")));
    int blocks = 0;
    for (QGraphicsItem* item : w->scene(0)->items())
        blocks += item->type() == BaseModule::Type;
    QCOMPARE(blocks, 1);
    // The entry stays in the document and goes back into the file.
    QVERIFY(w->document()->save(path));
    Node root(QStringLiteral("xc_file_node"));
    QVERIFY(vexa::ModuleManager::readFromXmlFile(nullptr, &root, path));
    QCOMPARE(root.r(QStringLiteral("pages.#0.modules.#0.key"))->getString(), QStringLiteral("nosuch"));
}

void TestDocument::absurdCanvas() {
    std::unique_ptr<Node> doc = fixture::document(3, 0);
    doc->set(nullptr, QStringLiteral("pages.#0.style.canvas.w"), -50, true);
    doc->set(nullptr, QStringLiteral("pages.#0.style.canvas.h"), 1e9, true);
    doc->set(nullptr, QStringLiteral("pages.#1.style.canvas.w"), QStringLiteral("wide"), true);
    QVERIFY(!open(doc.get()).isEmpty());
    QCOMPARE(w->scene(0)->sceneRect().width(), 1024.0);
    QCOMPARE(w->scene(0)->sceneRect().bottom(), DashboardScene::MaxCanvas);
    QCOMPARE(w->scene(1)->sceneRect().width(), 1024.0);
    // What the user stored stays stored.
    QCOMPARE(dash()->r(QStringLiteral("pages.#0.style.canvas.w"))->getInt(), -50);
    // A page without style: the default canvas and background.
    QCOMPARE(w->scene(2)->sceneRect().width(), 1024.0);
    QCOMPARE(w->scene(2)->backgroundBrush().color(), QColor(QStringLiteral("#2b2b2b")));
}

void TestDocument::largeDocuments_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("10 000 modules on one page") << 0;
    QTest::newRow("50 MB of text in a definition") << 1;
    QTest::newRow("50 MB of garbage") << 2;
}

void TestDocument::largeDocuments() {
    QFETCH(int, kind);
    const QString shown = open(fixture::document(1, 1).get(), QStringLiteral("shown.xml"));
    const QString path = m_dir->filePath(QStringLiteral("large.xml"));
    if (kind == 0) {
        QVERIFY(fixture::write(path, fixture::document(1, 10000).get()));
    } else if (kind == 1) {
        std::unique_ptr<Node> doc = fixture::document(1, 1);
        doc->set(nullptr, QStringLiteral("define.var.big.value"), QString(50 * 1024 * 1024, QLatin1Char('x')),
                 true);
        QVERIFY(fixture::write(path, doc.get()));
    } else {
        QByteArray garbage(50 * 1024 * 1024, '<');
        QVERIFY(fixture::writeBytes(path, garbage));
    }
    const QByteArray before = fixture::bytes(path);
    QElapsedTimer timer;
    timer.start();
    dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    if (kind == 2) {
        QCOMPARE(w->document()->openPath(), shown);
    } else {
        QCOMPARE(w->document()->openPath(), path);
        if (kind == 0)
            QCOMPARE(w->scene(0)->modules()->cmobjCount(), 10000);
    }
    QCOMPARE(fixture::bytes(path), before);
}

void TestDocument::pageViewsFollowPages() {
    QVERIFY(!open(fixture::document(1, 1).get()).isEmpty());
    TitleWidget* title = w->titleWidget();
    QVERIFY(title->pageNumLabel()->isHidden());

    Node* pages = dash()->c(QStringLiteral("pages"));
    auto page = std::make_unique<Node>();
    page->set(nullptr, QStringLiteral("title"), QStringLiteral("front"), true);
    QVERIFY(pages->insert(nullptr, page.release(), false, 0));
    QCOMPARE(w->pageStack()->count(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(w->scene(i)->page(), pages->c(i));
    QVERIFY(!title->pageNumLabel()->isHidden());
    QCOMPARE(title->pageNumLabel()->text(), QStringLiteral("2/2")); // the shown page moved to the back

    pages->append(nullptr, QString());
    QCOMPARE(w->pageStack()->count(), 3);
    QVERIFY(pages->remove(nullptr, QStringLiteral("#1")));
    QCOMPARE(w->pageStack()->count(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(w->scene(i)->page(), pages->c(i));
    QCOMPARE(dash()->c(QStringLiteral("cur_page"))->getInt(), w->pageStack()->currentIndex());

    // The title bar switches pages; at the ends the buttons do nothing.
    title->setNum(0, false);
    QCOMPARE(w->pageStack()->currentIndex(), 0);
    QCOMPARE(title->logoLabel()->text(), QStringLiteral("<h1>front</h1>"));
    title->prevButton()->click();
    QCOMPARE(title->num(), 0);
    title->nextButton()->click();
    title->nextButton()->click();
    QCOMPARE(title->num(), 1);
    QCOMPARE(w->pageStack()->currentIndex(), 1);
    QCOMPARE(dash()->c(QStringLiteral("cur_page"))->getInt(), 1);
}

void TestDocument::anotherDocumentReusesThePageViews() {
    auto views = [this] {
        QSet<QWidget*> shown;
        for (int i = 0; i < w->pageStack()->count(); ++i)
            shown.insert(w->view(i));
        return shown;
    };
    QVERIFY(!open(fixture::document(3, 2).get()).isEmpty());
    const QSet<QWidget*> first = views();
    QCOMPARE(first.size(), 3);
    QList<QPointer<QWidget>> kept;
    for (QWidget* view : first)
        kept.append(view);
    // The next document's pages are shown in the same views, each with its own page's blocks.
    std::unique_ptr<Node> next = fixture::document(2, 1);
    QVERIFY(!open(next.get()).isEmpty());
    const QSet<QWidget*> second = views();
    QCOMPARE(second.size(), 2);
    QVERIFY(first.contains(second));
    QVERIFY(!kept.contains(nullptr));
    Node* pages = dash()->c(QStringLiteral("pages"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(w->scene(i)->page(), pages->c(i));
        QList<Node*> shown;
        for (QGraphicsItem* item : w->scene(i)->items()) {
            if (auto* block = dynamic_cast<BaseModule*>(item))
                shown.append(block->mobj());
        }
        QCOMPARE(shown, QList<Node*>{pages->c(i)->r(QStringLiteral("modules.#0"))});
    }
    // A page added later takes the view left over.
    pages->append(nullptr, QString());
    QCOMPARE(views(), first);
    QVERIFY(!kept.contains(nullptr));
}

void TestDocument::pageViewsAreMadeWhenShown() {
    auto made = [this] {
        QList<int> pages;
        for (int i = 0; i < w->pageStack()->count(); ++i) {
            if (qobject_cast<QGraphicsView*>(w->pageStack()->widget(i)))
                pages.append(i);
        }
        return pages;
    };
    QVERIFY(!open(fixture::document(4, 1).get()).isEmpty());
    QCOMPARE(w->pageStack()->count(), 4);
    QCOMPARE(made(), QList<int>{0});
    // The title bar's next button, twice.
    w->titleWidget()->nextButton()->click();
    w->titleWidget()->nextButton()->click();
    QCOMPARE(w->pageStack()->currentIndex(), 2);
    QCOMPARE(made(), (QList<int>{0, 1, 2}));
    // The page shown is its view, with its own blocks.
    QCOMPARE(w->pageStack()->currentWidget(), w->view(2));
    QCOMPARE(w->scene(2)->page(), dash()->c(QStringLiteral("pages"))->c(2));
    QCOMPARE(dash()->c(QStringLiteral("cur_page"))->getInt(), 2);
    // A page not shown yet is made when it is asked for, and the page shown stays shown.
    QVERIFY(w->scene(3));
    QCOMPARE(made(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(w->pageStack()->currentIndex(), 2);
    QCOMPARE(w->pageStack()->currentWidget(), w->view(2));
}

void TestDocument::titleFallbacks_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no title, no logo") << QString() << QString() << "xCustom";
    QTest::newRow("no title, a logo") << QString() << "Acme"
                                      << "Acme";
    QTest::newRow("a title") << "Cell 1"
                             << "Acme"
                             << "Cell 1";
    QTest::newRow("markup is text") << "<b>x</b>" << QString() << "&lt;b&gt;x&lt;/b&gt;";
}

void TestDocument::titleFallbacks() {
    QFETCH(QString, title);
    QFETCH(QString, logo);
    QFETCH(QString, shown);
    std::unique_ptr<Node> doc = fixture::document(1, 0);
    doc->set(nullptr, QStringLiteral("pages.#0.title"), title);
    if (!logo.isEmpty())
        doc->set(nullptr, QStringLiteral("logo.text"), logo, true);
    QVERIFY(!open(doc.get()).isEmpty());
    QCOMPARE(w->titleWidget()->logoLabel()->text(), QStringLiteral("<h1>%1</h1>").arg(shown));
}

void TestDocument::tablePaging_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("25 points, page 3")
        << "point" << 25 << 2 << 3 << QStringList({"21", "22", "23", "24", "25"});
    QTest::newRow("25 points, page 1")
        << "point" << 25 << 0 << 3 << QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    QTest::newRow("10 variables, page 2 empty") << "var" << 10 << 1 << 2 << QStringList();
    QTest::newRow("no variables") << "var" << 0 << 0 << 1 << QStringList();
}

void TestDocument::tablePaging() {
    QFETCH(QString, table);
    QFETCH(int, entries);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QStringList, ids);

    std::unique_ptr<Node> doc = fixture::document(1, 0);
    for (int i = 0; i < entries; ++i) {
        const QString name = QStringLiteral("define.%1.e%2.").arg(table).arg(i);
        if (table == QLatin1String("var")) {
            doc->set(nullptr, name + QStringLiteral("type"), QStringLiteral("int"), true);
            doc->set(nullptr, name + QStringLiteral("value"), QString::number(i), true);
        } else {
            doc->insert(nullptr, name + QStringLiteral("trans"), true);
            for (const double v : {0.5, -0.25, 1.0 + i})
                doc->r(name + QStringLiteral("trans"))->append(nullptr, QString())->set(nullptr, v);
        }
    }
    QVERIFY(!open(doc.get()).isEmpty());
    if (table == QLatin1String("var"))
        w->showVarTable();
    else
        w->showPointDialog();
    TitleWidget* title = w->titleWidget();
    QCOMPARE(title->count(), pages);
    // The table's name in words, not the document's "point" or "var".
    const QString words = QCoreApplication::translate("DashboardWidget",
                                                      table == QLatin1String("var") ? "Variables" : "Points");
    QCOMPARE(title->logoLabel()->text(), QStringLiteral("<h1>%1</h1>").arg(words));
    title->setNum(page, false);

    const DefinitionsTableModel* grid = w->tableModel();
    QStringList shown;
    for (int row = 0; row < grid->rowCount(); ++row)
        shown.append(fixture::tableCell(row, 0));
    QCOMPARE(shown, ids);
    QCOMPARE(grid->columnCount(), table == QLatin1String("var") ? 5 : 6);
    // Nothing typed into a cell could be stored: the table takes no typing.
    QCOMPARE(w->tableView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(grid->flags(grid->index(0, 1)) & Qt::ItemIsEditable));
    if (table == QLatin1String("point") && page == 0) {
        QCOMPARE(fixture::tableCell(2, 1), QStringLiteral("e2"));
        QCOMPARE(fixture::tableCell(2, 2), QStringLiteral("500, -250, 3000")); // millimetres
        // The table follows the document: an undone deletion shows again at once.
        QVERIFY(w->document()->deleteTableEntry(QStringLiteral("point"), 2));
        QTRY_COMPARE(fixture::tableCell(2, 1), QStringLiteral("e3"));
        QVERIFY(w->document()->undo());
        QTRY_COMPARE(fixture::tableCell(2, 1), QStringLiteral("e2"));
    }
}

void TestDocument::lockHidesConfiguration() {
    QVERIFY(!open(fixture::document(1, 2).get()).isEmpty());
    w->show();
    BaseModule* block = DashboardScene::itemOf(dash()->r(QStringLiteral("pages.#0.modules.#1")));
    QVERIFY(block);
    block->setSelected(true);
    QCOMPARE(w->configWidget()->module(), block);
    QVERIFY(w->configWidget()->isVisibleTo(w));

    w->lockDashboard();
    QVERIFY(w->isLocked());
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    w->lockDashboard();
    QVERIFY(!w->isLocked());
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    // The next module chosen shows the frame again.
    dash()->set(nullptr, QStringLiteral("cur_module"), QVariant::fromValue(block));
    QVERIFY(w->configWidget()->isVisibleTo(w));
    w->hide();
}

void TestDocument::curModuleFeedsTheFrame() {
    QVERIFY(!open(fixture::document(1, 2).get()).isEmpty());
    w->show();
    BaseModule* block = DashboardScene::itemOf(dash()->r(QStringLiteral("pages.#0.modules.#0")));
    dash()->set(nullptr, QStringLiteral("cur_module"), QVariant::fromValue(block));
    QCOMPARE(w->configWidget()->module(), block);
    QVERIFY(w->configWidget()->isVisibleTo(w));
    // Anything that is not a live block empties the frame.
    dash()->set(nullptr, QStringLiteral("cur_module"), QStringLiteral("not a block"));
    QVERIFY(!w->configWidget()->module());
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    dash()->set(nullptr, QStringLiteral("cur_module"), QVariant::fromValue(block));
    // Deleting the shown block (its entry goes, and the page's scene lets its item go) empties the frame too.
    const QPointer<DashboardScene> scene = w->scene(0);
    QVERIFY(dash()->r(QStringLiteral("pages.#0.modules"))->remove(nullptr, QStringLiteral("#0")));
    QVERIFY(!scene->items().contains(block));
    QVERIFY(!w->configWidget()->module());
    QVERIFY(!w->configWidget()->isVisibleTo(w));
    w->hide();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xcustom_document.moc"
