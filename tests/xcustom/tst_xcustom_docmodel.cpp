// The open document without a window: opening and refusing files, saving them back byte for byte, every
// edit a step that undo takes back and redo brings again, the dirty state following the saved step, the lock,
// and the build through the controller's answer to the project reload.

#include "FakePeer.h"
#include "ServiceFixture.h"

#include <xcustom/DashboardDocument.h>
#include <xcustom/DashboardModule.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/Paths.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>
#include <optional>

using vx::Node;

namespace {

// Looks up the open document's node in the shared tree at the path DashboardDocument publishes.
// Every helper below reads through it, so the helpers see whatever m_doc has open, not the tree
// makeDocument built.
Node* dash() {
    return vexa::m(QLatin1String(DashboardDocument::NodePath));
}

/// A document of \a pages pages of \a blocks comment blocks each, tagged "p.b", with two points.
std::unique_ptr<Node> makeDocument(int pages, int blocks) {
    // Starts from newDocument's empty shape and adds pages and blocks. For example,
    // makeDocument(2, 3) gives page 0 with tags 0.0, 0.1, 0.2 and page 1 with tags 1.0, 1.1, 1.2,
    // so tags() can show block order after any edit.
    std::unique_ptr<Node> doc = DashboardDocument::newDocument();
    for (int p = 0; p < pages; ++p) {
        Node* page = doc->c(QStringLiteral("pages"))->append(nullptr, QString());
        page->set(nullptr, QStringLiteral("title"), QStringLiteral("page %1").arg(p), true);
        // The modules list has to exist before the inner loop, because that loop appends through
        // page->c("modules").
        page->insert(nullptr, QStringLiteral("modules"), true);
        for (int b = 0; b < blocks; ++b) {
            Node* entry = page->c(QStringLiteral("modules"))->append(nullptr, QString());
            entry->set(nullptr, QStringLiteral("key"), QStringLiteral("comment"), true);
            entry->set(nullptr, QStringLiteral("tag"), QStringLiteral("%1.%2").arg(p).arg(b), true);
        }
    }
    // Adds two points, home and pick, to define.point. Deleting table entry 0 removes home, a
    // change that only the define part of state() can see.
    for (const char* name : {"home", "pick"}) {
        Node* point = doc->r(QStringLiteral("define.point"))->append(nullptr, QLatin1String(name));
        point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"trans":[0.5,0,0.6],"rot":[0,0,0],
                                                                  "conf":[0,0,0,0],"near":[0,0,0,0,0,0]})")
                                           .object());
    }
    return doc;
}

/// The document as the tree holds it, for comparing whole states.
QString state() {
    // Joins the XML of pages and define, so two states compare equal only when both the pages and
    // the point table match. The undo and redo checks depend on this.
    return dash()->c(QStringLiteral("pages"))->exportToXmlStr() +
           dash()->c(QStringLiteral("define"))->exportToXmlStr();
}

// Collects the tag of each block on a page, in order. After moveBlock(0, 0, 1) on a 2x3 document,
// tags(0) gives 0.1, 0.0, 0.2.
QStringList tags(int page) {
    QStringList out;
    for (const Node* entry :
         dash()->r(QStringLiteral("pages"))->c(page)->c(QStringLiteral("modules"))->cmobjs())
        out << entry->c(QStringLiteral("tag"))->getString();
    return out;
}

QByteArray bytes(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives an empty array, so a byte comparison fails as a plain
    // mismatch instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDocumentModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensAndSavesByteForByte();
    void refusedFilesLeaveTheOpenDocument_data();
    void refusedFilesLeaveTheOpenDocument();
    void theDocumentOpenedIsTheOneSaved();
    void everyEditUndoesAndRedoes_data();
    void everyEditUndoesAndRedoes();
    void keystrokesOfOneNoteAreOneStep();
    void dirtyFollowsTheSavedStep();
    void lockRefusesEdits();
    void buildCompletesThroughTheReloadAnswer_data();
    void buildCompletesThroughTheReloadAnswer();

private:
    // Writes a fresh document to cell.xml and opens it through the path node. Returns the path, or
    // an empty string if the write failed or the document did not take that path, so callers check
    // for non-empty.
    QString openNew(int pages, int blocks);

    // Both members are rebuilt for each test in init(), so every test gets a new directory and an
    // empty undo history.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DashboardDocument> m_doc;
};

void TestDocumentModel::initTestCase() {
    // The plug-in's node with its defaults and the kinds' templates, as the plug-in makes them.
    Node* xcustom = vexa::m(QStringLiteral("xcustom"));
    // Imports the plug-in's template JSON into the xcustom node before any document exists.
    // Opening and building documents depend on these defaults.
    QVERIFY(xcustom->importFromJson(nullptr,
                                    vexa::ModuleManager::readFromJson(vx::templatePath(
                                        QStringLiteral("xcustom"), QStringLiteral("xcustom"))),
                                    true, false));
    // Kind templates are built once for the whole run. The check that follows confirms the import
    // filled the default file node.
    DashboardModule::buildTemplates(nullptr);
    QVERIFY(vexa::m(QStringLiteral("xcustom.default.file"))->cmobjCount() > 0);
}

void TestDocumentModel::init() {
    // The locked flag lives in the shared tree, not in the document. It is cleared here so that a
    // lock left by a failed lockRefusesEdits cannot refuse edits in later tests.
    m_dir = std::make_unique<QTemporaryDir>();
    m_doc = std::make_unique<DashboardDocument>();
    dash()->set(nullptr, QStringLiteral("locked"), false);
}

void TestDocumentModel::cleanup() {
    // Destroys the document after each test, before init makes the next one.
    m_doc.reset();
}

QString TestDocumentModel::openNew(int pages, int blocks) {
    const QString path = m_dir->filePath(QStringLiteral("cell.xml"));
    if (!vexa::ModuleManager::writeToXmlFile(path, makeDocument(pages, blocks).get(), true, false))
        return QString();
    // Setting trigger.reload to a path is how the document is told to open that file. openPath
    // then tells whether it accepted it.
    dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    return m_doc->openPath() == path ? path : QString();
}

void TestDocumentModel::opensAndSavesByteForByte() {
    const QString path = openNew(2, 3);
    QVERIFY(!path.isEmpty());
    QCOMPARE(tags(1), QStringList({"1.0", "1.1", "1.2"}));
    const QByteArray before = bytes(path);
    const QString copy = m_dir->filePath(QStringLiteral("copy.xml"));
    // Saving to another path gives the same bytes writeToXmlFile produced, and leaves the document
    // clean.
    QVERIFY(m_doc->save(copy));
    QCOMPARE(bytes(copy), before);
    QVERIFY(!m_doc->isDirty());

    // The save trigger writes the named file and says so.
    QSignalSpy outcome(m_doc.get(), &DashboardDocument::outcome);
    // Triggering save with no argument writes to the open path and emits outcome exactly once.
    dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    QCOMPARE(outcome.count(), 1);
    QCOMPARE(bytes(path), before);
}

void TestDocumentModel::refusedFilesLeaveTheOpenDocument_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Each row pairs file content with a fragment the refusal notice must contain.
    QTest::newRow("not xml") << QByteArray("<<<") << "cannot be read";
    QTest::newRow("no api") << QByteArray("<xc_file_node><api t=\"i\">0</api></xc_file_node>")
                            << "below the lowest";
    QTest::newRow("pages not a list")
        << QByteArray("<xc_file_node><api t=\"i\">9</api><pages><a>1</a></pages></xc_file_node>")
        << "not a list";
}

void TestDocumentModel::refusedFilesLeaveTheOpenDocument() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // A valid document is open first, so the test can check that a refused file leaves it
    // untouched.
    const QString path = openNew(1, 2);
    QVERIFY(!path.isEmpty());
    const QString before = state();
    const QString bad = m_dir->filePath(QStringLiteral("bad.xml"));
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QSignalSpy notices(m_doc.get(), &DashboardDocument::notice);
    QSignalSpy opened(m_doc.get(), &DashboardDocument::opened);
    dash()->set(nullptr, QStringLiteral("trigger.reload"), bad);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(notices.count(), 1);
    QVERIFY2(notices.first().first().toString().contains(reason),
             qPrintable(notices.first().first().toString()));
    // After a refusal, the open path, the tree and the path node all still name the earlier
    // document, so a later save targets that file.
    QCOMPARE(m_doc->openPath(), path);
    QCOMPARE(state(), before);
    // The path names the open document again: a save cannot write over the refused file.
    QCOMPARE(dash()->r(QStringLiteral("trigger.reload"))->getString(), path);
    // The refused file is only read, never rewritten.
    QCOMPARE(bytes(bad), content);
}

void TestDocumentModel::theDocumentOpenedIsTheOneSaved() {
    const QString first = openNew(1, 2);
    QVERIFY(!first.isEmpty());
    const QByteArray firstBytes = bytes(first);
    // Another document opened through the call, not the path node.
    const QString second = m_dir->filePath(QStringLiteral("second.xml"));
    QVERIFY(vexa::ModuleManager::writeToXmlFile(second, makeDocument(2, 1).get(), true, false));
    // open() also writes the new path into trigger.reload, so later triggers act on the second
    // file.
    QVERIFY(m_doc->open(second));
    QCOMPARE(dash()->r(QStringLiteral("trigger.reload"))->getString(), second);
    // Deleting page 0 of the two-page second document leaves one page. The save then writes only
    // the second file.
    QVERIFY(m_doc->deletePage(0));
    dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    // The edit went into the document opened, and the one before is as it was.
    QCOMPARE(m_doc->openPath(), second);
    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), 1);
    QCOMPARE(bytes(first), firstBytes);
    Node saved(QStringLiteral("xc_file_node"));
    QVERIFY(vexa::ModuleManager::readFromXmlFile(nullptr, &saved, second));
    QCOMPARE(saved.c(QStringLiteral("pages"))->cmobjCount(), 1);
}

void TestDocumentModel::everyEditUndoesAndRedoes_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QStringList>("firstPageAfter");
    QTest::addColumn<int>("pagesAfter");
    // Each row gives an edit number, the tags expected on page 0 afterwards, and the page count.
    // Deleting page 0 moves page 1 to the front, so its 1.x tags appear.
    QTest::newRow("add a page") << 0 << QStringList({"0.0", "0.1", "0.2"}) << 3;
    QTest::newRow("delete a page") << 1 << QStringList({"1.0", "1.1", "1.2"}) << 1;
    QTest::newRow("retitle a page") << 2 << QStringList({"0.0", "0.1", "0.2"}) << 2;
    QTest::newRow("add a block") << 3 << QStringList({"0.0", "new", "0.1", "0.2"}) << 2;
    QTest::newRow("delete a block") << 4 << QStringList({"0.0", "0.2"}) << 2;
    QTest::newRow("move a block down") << 5 << QStringList({"0.1", "0.0", "0.2"}) << 2;
    QTest::newRow("move a block to the end") << 6 << QStringList({"0.1", "0.2", "0.0"}) << 2;
    QTest::newRow("delete a point") << 7 << QStringList({"0.0", "0.1", "0.2"}) << 2;
    QTest::newRow("edit a block's form") << 8 << QStringList({"0.0", "edited", "0.2"}) << 2;
}

void TestDocumentModel::everyEditUndoesAndRedoes() {
    QFETCH(int, edit);
    QFETCH(QStringList, firstPageAfter);
    QFETCH(int, pagesAfter);
    QVERIFY(!openNew(2, 3).isEmpty());
    const QString before = state();
    QVERIFY(!m_doc->canUndo());

    bool done = false;
    switch (edit) {
    case 0:
        done = m_doc->addPage(std::make_unique<Node>(QStringLiteral("page9")));
        break;
    case 1:
        done = m_doc->deletePage(0);
        break;
    case 2:
        // A title change leaves tags and page count as they were, yet state() still differs,
        // because the title is part of the pages XML.
        done = m_doc->setPageTitle(1, QStringLiteral("renamed"));
        break;
    case 3: {
        auto entry = std::make_unique<Node>(QStringLiteral("block"));
        entry->set(nullptr, QStringLiteral("key"), QStringLiteral("comment"), true);
        entry->set(nullptr, QStringLiteral("tag"), QStringLiteral("new"), true);
        // Inserts at index 1 of page 0, giving 0.0, new, 0.1, 0.2.
        done = m_doc->addBlock(0, std::move(entry), 1);
        break;
    }
    case 4:
        done = m_doc->deleteBlock(0, 1);
        break;
    case 5:
        // Moves block 0 of page 0 to index 1. Case 6 moves it to index 2, the last slot of three.
        done = m_doc->moveBlock(0, 0, 1);
        break;
    case 6:
        done = m_doc->moveBlock(0, 0, 2);
        break;
    case 7:
        done = m_doc->deleteTableEntry(QStringLiteral("point"), 0);
        break;
    case 8: {
        Node* entry = dash()->r(QStringLiteral("pages.#0.modules.#1"));
        // The block is announced before the direct set. The undo below restores the old tag, so
        // the document takes the step from this call, not from the set.
        m_doc->aboutToEditBlock(entry, QStringLiteral("form"));
        entry->set(nullptr, QStringLiteral("tag"), QStringLiteral("edited"));
        done = true;
        break;
    }
    }
    QVERIFY(done);
    QVERIFY(m_doc->isDirty());
    const QString after = state();
    QVERIFY(after != before);
    QCOMPARE(tags(0), firstPageAfter);
    QCOMPARE(dash()->c(QStringLiteral("pages"))->cmobjCount(), pagesAfter);

    QVERIFY(m_doc->undo());
    QCOMPARE(state(), before);
    // Undoing back to the step where the file was opened counts as the saved step, so the document
    // is clean.
    QVERIFY(!m_doc->isDirty()); // back at the saved step
    QVERIFY(m_doc->redo());
    QCOMPARE(state(), after);
    // The triggers reach the same steps.
    dash()->r(QStringLiteral("trigger.edit.undo"))->trigger(nullptr);
    QCOMPARE(state(), before);
    dash()->r(QStringLiteral("trigger.edit.redo"))->trigger(nullptr);
    QCOMPARE(state(), after);
    // Opening again starts a new history.
    dash()->r(QStringLiteral("trigger.reload"))->trigger(nullptr);
    QCOMPARE(state(), before);
    QVERIFY(!m_doc->canUndo());
}

void TestDocumentModel::keystrokesOfOneNoteAreOneStep() {
    QVERIFY(!openNew(1, 2).isEmpty());
    const QString before = state();
    Node* first = dash()->r(QStringLiteral("pages.#0.modules.#0"));
    // Three notes on one block with the same kind merge into one step. Another block's note is its
    // own step, giving a count of 2. The first undo reverts only x; the second reverts all three
    // keystrokes.
    for (const char* text : {"a", "ab", "abc"}) {
        m_doc->aboutToEditBlock(first, QStringLiteral("note"));
        first->set(nullptr, QStringLiteral("tag"), QLatin1String(text));
    }
    // Another block's note is a step of its own.
    Node* second = dash()->r(QStringLiteral("pages.#0.modules.#1"));
    m_doc->aboutToEditBlock(second, QStringLiteral("note"));
    second->set(nullptr, QStringLiteral("tag"), QStringLiteral("x"));
    QCOMPARE(m_doc->undoStack()->count(), 2);
    QCOMPARE(tags(0), QStringList({"abc", "x"}));
    QVERIFY(m_doc->undo());
    QCOMPARE(tags(0), QStringList({"abc", "0.1"}));
    QVERIFY(m_doc->undo());
    QCOMPARE(state(), before);
    QVERIFY(m_doc->redo());
    QCOMPARE(tags(0), QStringList({"abc", "0.1"}));
}

void TestDocumentModel::dirtyFollowsTheSavedStep() {
    const QString path = openNew(1, 2);
    QVERIFY(!path.isEmpty());
    // dirtyChanged fires once, on the change from clean to dirty.
    QSignalSpy dirty(m_doc.get(), &DashboardDocument::dirtyChanged);
    QVERIFY(m_doc->deleteBlock(0, 0));
    QCOMPARE(dirty.count(), 1);
    dash()->r(QStringLiteral("trigger.file.save"))->trigger(nullptr);
    QVERIFY(!m_doc->isDirty());
    // Undone past the saved step, the document differs from its file again.
    QVERIFY(m_doc->undo());
    QVERIFY(m_doc->isDirty());
    QVERIFY(m_doc->redo());
    QVERIFY(!m_doc->isDirty());
    // A new edit after undoing past the save can never come back to the file.
    QVERIFY(m_doc->undo());
    QVERIFY(m_doc->moveBlock(0, 0, 1));
    QVERIFY(m_doc->isDirty());
    QVERIFY(m_doc->undo());
    QVERIFY(m_doc->isDirty());
}

void TestDocumentModel::lockRefusesEdits() {
    QVERIFY(!openNew(1, 3).isEmpty());
    // One edit is made before locking, so there is something a refused undo could have taken back.
    QVERIFY(m_doc->deleteBlock(0, 0));
    const QString before = state();
    m_doc->setLocked(nullptr, true);
    QSignalSpy notices(m_doc.get(), &DashboardDocument::notice);
    QVERIFY(!m_doc->addPage(std::make_unique<Node>(QStringLiteral("page9"))));
    QVERIFY(!m_doc->deleteBlock(0, 0));
    QVERIFY(!m_doc->moveBlock(0, 0, 1));
    QVERIFY(!m_doc->undo());
    QCOMPARE(state(), before);
    // Each of the four refused calls emits its own notice, and the tree is untouched. After
    // unlocking, undo works again.
    QCOMPARE(notices.count(), 4);
    QVERIFY(notices.first().first().toString().contains(QLatin1String("locked")));
    m_doc->setLocked(nullptr, false);
    QVERIFY(m_doc->undo());
}

void TestDocumentModel::buildCompletesThroughTheReloadAnswer_data() {
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("said");
    // Each row gives the controller's answer to the reload, whether the build should succeed, and
    // the text expected. Null still counts as success. Undefined makes the fake peer stay silent,
    // so the request times out.
    QTest::newRow("reloaded") << QJsonValue(0) << true << "Build successfully!";
    QTest::newRow("reloaded, answered with nothing")
        << QJsonValue(QJsonValue::Null) << true << "Build successfully!";
    QTest::newRow("refused") << QJsonValue(-3) << false
                             << "did not reload the project: the controller did not accept";
    QTest::newRow("silent") << QJsonValue(QJsonValue::Undefined) << false
                            << "did not reload the project: the controller did not answer in time";
}

void TestDocumentModel::buildCompletesThroughTheReloadAnswer() {
    QFETCH(QJsonValue, answer);
    QFETCH(bool, ok);
    QFETCH(QString, said);
    // A controller kind with a program language, as its plug-in sets it.
    MorlanGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);
    // The custom deleter resets the active grammar on every exit from the test, including early
    // returns from a failed QVERIFY.
    const std::unique_ptr<void, void (*)(void*)> restore(
        &grammar, [](void*) { vx::grammar::setActiveGrammar(nullptr); });
    FakePeer peer;
    peer.setResponder([answer](const QJsonObject& request) {
        PeerReply reply;
        // The handshake is answered advertising project.reload. Any other request is answered with
        // a frame that echoes its id and first command key, paired with the row's answer.
        if (request.contains(QStringLiteral("vexa"))) {
            reply.chunks.append(FakePeer::handshake({}, {QStringLiteral("project.reload")}));
        } else if (!answer.isUndefined()) {
            const QString key = request.value(QStringLiteral("c")).toObject().constBegin().key();
            reply.chunks.append(FakePeer::frame({{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                                 {QStringLiteral("c"), QJsonObject{{key, answer}}}}));
        }
        return reply;
    });
    ServicePtr service = makeService();
    // A 300 ms timeout lets the silent row finish well inside finished.wait's 5000 ms.
    service->mobj()->set(nullptr, QStringLiteral("timeout"), 300);
    triggerConnect(service.get(), peer.port());
    QVERIFY(QTest::qWaitFor([&service] { return service->isConnected(); }, ConnectTimeoutMs));
    // The document's build asks the client it is handed, as the dashboard hands its own.
    m_doc->setServiceSource([client = service.get()] { return client; });

    const QString path = openNew(1, 2);
    QVERIFY(!path.isEmpty());
    // The edit makes the document dirty, so the clean state right after the build shows the build
    // saved it.
    QVERIFY(m_doc->deleteBlock(0, 0));
    QSignalSpy finished(m_doc.get(), &DashboardDocument::buildFinished);
    QSignalSpy notices(m_doc.get(), &DashboardDocument::notice);
    QSignalSpy outcomes(m_doc.get(), &DashboardDocument::outcome);
    // The synchronous part writes the files, including _xcdef_cell.mod beside cell.xml, and sends
    // the reload. An empty lastError means that part succeeded, and isBuilding stays true until
    // the answer or the timeout.
    dash()->r(QStringLiteral("trigger.file.build"))->trigger(nullptr);
    QVERIFY2(m_doc->lastError().isEmpty(), qPrintable(m_doc->lastError()));
    // The files are written at once; the reload is answered later.
    QVERIFY(m_doc->isBuilding());
    QVERIFY(!m_doc->isDirty());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("_xcdef_cell.mod"))));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toBool(), ok);
    QVERIFY(!m_doc->isBuilding());
    // Success is reported through outcome and failure through notice. The matching spy must hold
    // exactly one message.
    const QList<QList<QVariant>>& words = ok ? outcomes : notices;
    QCOMPARE(words.count(), 1);
    QVERIFY2(words.first().first().toString().contains(said), qPrintable(words.first().first().toString()));
    // The saved file is the document as built.
    Node written;
    // The file on disk holds the same pages as the tree at build time.
    QVERIFY(vexa::ModuleManager::readFromXmlFile(nullptr, &written, path));
    QCOMPARE(written.c(QStringLiteral("pages"))->exportToXmlStr(),
             dash()->c(QStringLiteral("pages"))->exportToXmlStr());
}

// The test needs no widgets, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestDocumentModel)
#include "tst_xcustom_docmodel.moc"
