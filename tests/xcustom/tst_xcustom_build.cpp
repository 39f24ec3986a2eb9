// The build of the open document: the definitions module beside it, the clean-up of older temporary
// modules, the project reload, and every way it can fail. The controller is stood in for by the service
// client's support signal, which answers the reload as the in-process driver would.

#include "EditingFixture.h"

#include <xcustom/Definitions.h>
#include <xcustom/PalletPattern.h>
#include <xcustom/TitleWidget.h>

#include <vexa/core/Translator.h>
#include <vexax/BaseGrammar.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/XNode.h>
#include <vexax/XService.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using namespace fixture;

namespace {

/// Answers every reload with \a code, or not at all when \a answer is false; with \a timedOut the service
/// gave up waiting (its code on the request's node).
struct Controller {
    int reloads = 0;
    int code = 0;
    bool answer = true;
    bool timedOut = false;
};

} // namespace

class TestBuild : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void definitionsModule();
    void notBuiltFollowsTheDocument();
    void silentWhenTheTriggerHoldsTrue();
    void noDefinitionsNoFileButReload();
    void cleanUpBesideTheDocument();
    void failuresAreReported_data();
    void failuresAreReported();
    void failureStaysUntilRead();
    void reloadAnsweredWithNothingIsDone();
    void failedSaveBuildsNothing();
    void unreadableNamesAreRefused();
    void thousandsOfFaultsNameTheFirstOnes();
    void injectionsAreRefused_data();
    void injectionsAreRefused();
    void tenThousandPoints();
    void palletProgramsCloseTheModule_data();
    void palletProgramsCloseTheModule();

private:
    QString cellPath() const { return m_dir->filePath(QStringLiteral("cell.xml")); }
    QString definitionsPath() const { return m_dir->filePath(QStringLiteral("_xcdef_cell.mod")); }
    /// The document with the variables count and speed and the point home.
    static std::unique_ptr<Node> cell();

    DashboardWidget* w = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    MorlanGrammar m_grammar;
    XService* m_service = nullptr;
    Controller m_controller;
};

void TestBuild::initTestCase() {
    // The messages are checked as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    QDir::setCurrent(QDir::tempPath());
    w = widget();
    QVERIFY(w);
    vx::grammar::setActiveGrammar(&m_grammar);
    m_service = new XService;
    m_service->runToState(zuno::BModule::Init);
    QVERIFY(xservice() == m_service);
    connect(m_service, &XService::support, this, [this](Node* target, const Node* package) {
        if (!package->r(QStringLiteral("c"))->hasCmobj(QStringLiteral("project.reload")))
            return;
        ++m_controller.reloads;
        if (m_controller.timedOut)
            target->set(nullptr, int(XService::TimeoutCode));
        else if (m_controller.answer)
            target->set(nullptr, QStringLiteral("project.reload"), m_controller.code, true);
    });
}

void TestBuild::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
    m_service->startDetach();
    delete m_service;
}

void TestBuild::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_controller = Controller();
    vx::grammar::setActiveGrammar(&m_grammar);
}

std::unique_ptr<Node> TestBuild::cell() {
    std::unique_ptr<Node> doc = document(1, 1);
    addVar(doc.get(), QStringLiteral("count"), QStringLiteral("int"), QStringLiteral("5"));
    addVar(doc.get(), QStringLiteral("speed"), QStringLiteral("double"), QStringLiteral("0.5"));
    addPoint(doc.get(), QStringLiteral("home"), 0.1);
    return doc;
}

void TestBuild::definitionsModule() {
    QVERIFY(open(cell().get(), cellPath()));
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    // Built: said in the window's bar, where it fades; no box waits for a click.
    QCOMPARE(prompts.texts, QStringList());
    QCOMPARE(w->outcome(), QStringLiteral("Build successfully!"));
    QCOMPARE(m_controller.reloads, 1);
    QCOMPARE(QString::fromUtf8(bytes(definitionsPath())),
             QStringLiteral(
                 "MODULE _xcdef_cell_module\n"
                 "GLOBAL VAR int count = 5\n"
                 "GLOBAL VAR double speed = 0.5\n"
                 "GLOBAL VAR robtarget home_p = p:{{100,200,300},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n"
                 "GLOBAL VAR jointtarget home_j = j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}\n"
                 "ENDMODULE"));
    // The build writes nothing into the document: it is clean, and a save right after it writes the bytes
    // the build saved.
    Node* define = dash()->c(QStringLiteral("define"));
    QVERIFY(define->r(QStringLiteral("var.count.define"))->isEmptyMobj());
    QVERIFY(define->r(QStringLiteral("point.home.type"))->isEmptyMobj());
    QVERIFY(!w->document()->isDirty());
    const QByteArray built = bytes(cellPath());
    QVERIFY(!built.isEmpty());
    fire(QStringLiteral("file.save"));
    QCOMPARE(bytes(cellPath()), built);
    // The outcome goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(w->outcome().isEmpty(), DashboardWidget::OutcomeMs + 1000);
}

void TestBuild::silentWhenTheTriggerHoldsTrue() {
    QVERIFY(open(cell().get(), cellPath()));
    Prompts prompts;
    dash()->set(nullptr, QStringLiteral("trigger.file.build"), true);
    QVERIFY(buildAnswered());
    QCOMPARE(m_controller.reloads, 1);
    QCOMPARE(prompts.texts, QStringList());
    QVERIFY(w->outcome().isEmpty());
    // Firing afterwards, as the menu does, shows the message again.
    fire(QStringLiteral("file.build"));
    QCOMPARE(m_controller.reloads, 2);
    // Built: said in the window's bar, where it fades; no box waits for a click.
    QCOMPARE(prompts.texts, QStringList());
    QCOMPARE(w->outcome(), QStringLiteral("Build successfully!"));
}

void TestBuild::noDefinitionsNoFileButReload() {
    std::unique_ptr<Node> doc = cell();
    doc->c(QStringLiteral("define"))->clear(nullptr, true, false);
    QVERIFY(open(doc.get(), cellPath()));
    Prompts prompts;
    QVERIFY(w->document()->build(true));
    QVERIFY(buildAnswered());
    QVERIFY(!QFileInfo::exists(definitionsPath()));
    QCOMPARE(m_controller.reloads, 1);

    // Empty lists still make a module: the two lines and nothing between.
    Node* define = dash()->c(QStringLiteral("define"));
    define->append(nullptr, QStringLiteral("var"));
    QVERIFY(w->document()->build(true));
    QCOMPARE(bytes(definitionsPath()), QByteArray("MODULE _xcdef_cell_module\nENDMODULE"));
}

void TestBuild::cleanUpBesideTheDocument() {
    QVERIFY(open(cell().get(), cellPath()));
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("_xc_kept.mod"));
    QVERIFY(writeBytes(kept, "MODULE kept\nENDMODULE"));
    QVERIFY(QFile::link(kept, m_dir->filePath(QStringLiteral("_xc_link.mod"))));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("_xc_folder")));
    for (const char* name : {"_xc_old.mod", "_xctemp.mod", "_xcdef_cell.mod", "main.mod"})
        QVERIFY(writeBytes(m_dir->filePath(QLatin1String(name)), "old"));
    Prompts prompts;
    QVERIFY2(w->document()->build(true), qPrintable(w->document()->lastError()));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("_xc_old.mod"))));
    // A move-to module left behind is gone too: the reload must not load it with the project.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("_xctemp.mod"))));
    QCOMPARE(bytes(m_dir->filePath(QStringLiteral("main.mod"))), QByteArray("old"));
    QVERIFY(bytes(definitionsPath()).startsWith("MODULE _xcdef_cell_module\n"));
    // Links are never followed out of the folder, folders are no files.
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("_xc_link.mod"))).isSymLink());
    QCOMPARE(bytes(kept), QByteArray("MODULE kept\nENDMODULE"));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("_xc_folder"))).isDir());
}

void TestBuild::failuresAreReported_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("reloads");
    QTest::newRow("definitions cannot be written") << "folder"
                                                   << "Cannot write" << 0;
    QTest::newRow("reload refused") << "refused"
                                    << "did not reload the project: the controller is busy" << 1;
    // The service gave up waiting: no refusal of the controller's.
    QTest::newRow("timed out") << "timeout"
                               << "did not reload the project: the controller" << 1;
    // Said once for the whole document, not once per variable and point.
    QTest::newRow("no grammar") << "grammar"
                                << "This controller kind has no program language: the dashboard cannot "
                                   "build for it."
                                << 0;
    QTest::newRow("the plain grammar") << "plain"
                                       << "This controller kind has no program language: the dashboard "
                                          "cannot build for it."
                                       << 0;
}

// A reload needs no value back: the controller answering it with nothing has done it.
void TestBuild::reloadAnsweredWithNothingIsDone() {
    QVERIFY(open(cell().get(), cellPath()));
    m_controller.code = 0;
    m_controller.answer = false;
    m_controller.timedOut = false;
    QSignalSpy finished(w->document(), &DashboardDocument::buildFinished);
    fire(QStringLiteral("file.build"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY2(w->document()->lastError().isEmpty(), qPrintable(w->document()->lastError()));
    QVERIFY2(!w->notice().contains(QLatin1String("failed")), qPrintable(w->notice()));
    QCOMPARE(m_controller.reloads, 1);
    m_controller.answer = true;
}

void TestBuild::failuresAreReported() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, reloads);
    QVERIFY(open(cell().get(), cellPath()));
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("_xcdef_cell.mod")));
    m_controller.code = fault == QLatin1String("refused") ? -4 : 0;
    m_controller.answer = fault != QLatin1String("silent");
    m_controller.timedOut = fault == QLatin1String("timeout");
    BaseGrammar plain;
    if (fault == QLatin1String("grammar"))
        vx::grammar::setActiveGrammar(nullptr);
    if (fault == QLatin1String("plain"))
        vx::grammar::setActiveGrammar(&plain);
    const QByteArray saved = bytes(cellPath());
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    // Said in the window's bar as a failed save is, where it stays until read; no box holds the window.
    QCOMPARE(prompts.texts, QStringList());
    QVERIFY2(w->notice().startsWith(QLatin1String("Build failed!\n")), qPrintable(w->notice()));
    QVERIFY2(w->notice().contains(message), qPrintable(w->notice()));
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblNotice"))->property("outcome").toBool(), false);
    QCOMPARE(m_controller.reloads, reloads);
    QVERIFY(!w->document()->lastError().isEmpty());
    if (fault == QLatin1String("grammar") || fault == QLatin1String("plain")) {
        QCOMPARE(w->notice(), QStringLiteral("Build failed!\n") + message);
        // Refused before anything is written.
        QCOMPARE(bytes(cellPath()), saved);
        QVERIFY(!QFileInfo::exists(definitionsPath()));
        vx::grammar::setActiveGrammar(&m_grammar);
    }
}

void TestBuild::failureStaysUntilRead() {
    std::unique_ptr<Node> doc = cell();
    addVar(doc.get(), QStringLiteral("2fast"), QStringLiteral("int"), QStringLiteral("1"));
    QVERIFY(open(doc.get(), cellPath()));
    // No answers given: a box would be a real one, which the guard notes and closes.
    ModalGuard guard;
    fire(QStringLiteral("file.build"));
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));
    const QString failure = w->notice();
    QVERIFY2(failure.startsWith(QLatin1String("Build failed!\n")), qPrintable(failure));
    QLabel* bar = w->findChild<QLabel*>(QStringLiteral("lblNotice"));
    QVERIFY(bar);
    QCOMPARE(bar->property("outcome").toBool(), false);

    // It does not fade, and a later outcome does not cover it.
    w->showOutcome(QStringLiteral("Saved"));
    QTest::qWait(DashboardWidget::OutcomeMs + 300);
    QCOMPARE(w->notice(), failure);
    QVERIFY(w->outcome().isEmpty());
    // Read, it goes with a click.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &click);
    QVERIFY(w->notice().isEmpty());
    QVERIFY2(guard.seen.isEmpty(), qPrintable(guard.seen.join(QLatin1Char('\n'))));
}

// The save runs beside the compile; when it fails, the build stops there and the module of the last build
// stays.
void TestBuild::failedSaveBuildsNothing() {
    QVERIFY(open(cell().get(), cellPath()));
    fire(QStringLiteral("file.build"));
    QCOMPARE(m_controller.reloads, 1);
    const QByteArray built = bytes(definitionsPath());
    QVERIFY(!built.isEmpty());

    dash()->r(QStringLiteral("define.var.count.value"))->set(nullptr, QStringLiteral("6"));
    QVERIFY(QFile::remove(cellPath()));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("cell.xml"))); // no file can be saved there
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    QCOMPARE(prompts.texts, QStringList());
    // Said with the reason.
    QCOMPARE(w->notice(), QStringLiteral("Save to %1 failed: it is a folder").arg(cellPath()));
    QCOMPARE(w->document()->lastError(), w->notice());
    QCOMPARE(bytes(definitionsPath()), built);
    QCOMPARE(m_controller.reloads, 1);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("cell.xml.*")}, QDir::Files), QStringList());
}

void TestBuild::unreadableNamesAreRefused() {
    std::unique_ptr<Node> doc = cell();
    addVar(doc.get(), QStringLiteral("2fast"), QStringLiteral("int"), QStringLiteral("1"));
    addVar(doc.get(), QStringLiteral("ratio"), QStringLiteral("double"), QStringLiteral("a lot"));
    addPoint(doc.get(), QStringLiteral("pick up"), 0.1);
    addPoint(doc.get(), QStringLiteral("p23456789012345678901234567890"), 0.1); // 32 with "_p"
    addPoint(doc.get(), QStringLiteral("p234567890123456789012345678901"), 0.1);
    doc->r(QStringLiteral("define.point.home.trans"))->c(1)->set(nullptr, QStringLiteral("nan"));
    QVERIFY(open(doc.get(), cellPath()));
    const QByteArray saved = bytes(cellPath());
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    const QString text = w->notice();
    QVERIFY(text.startsWith(QLatin1String("Build failed!\n")));
    for (const char* offender :
         {"\"2fast\"", "\"ratio\"", "\"pick up\"", "\"p234567890123456789012345678901\"", "\"home\""})
        QVERIFY2(text.contains(QLatin1String(offender)), offender);
    QVERIFY(!text.contains(QLatin1String("\"p23456789012345678901234567890\"")));
    QCOMPARE(text.count(QLatin1Char('\n')), 5);
    // Nothing written: not the document, not the definitions, no reload.
    QCOMPARE(bytes(cellPath()), saved);
    QVERIFY(!QFileInfo::exists(definitionsPath()));
    QCOMPARE(m_controller.reloads, 0);
}

void TestBuild::thousandsOfFaultsNameTheFirstOnes() {
    std::unique_ptr<Node> doc = cell();
    for (int i = 0; i < 5000; ++i)
        addVar(doc.get(), QStringLiteral("%1bad").arg(i), QStringLiteral("int"), QStringLiteral("1"));
    QVERIFY(open(doc.get(), cellPath()));
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    const QStringList lines = w->notice().split(QLatin1Char('\n'));
    // The heading, the first faults and the count of the rest.
    QCOMPARE(lines.size(), 1 + DashboardDocument::MaxShownLines + 1);
    QVERIFY(lines.at(1).contains(QLatin1String("\"0bad\"")));
    QVERIFY2(lines.last().contains(QString::number(5000 - DashboardDocument::MaxShownLines)),
             qPrintable(lines.last()));
    QCOMPARE(m_controller.reloads, 0);
}

void TestBuild::injectionsAreRefused_data() {
    // A field of a document (documents come from other people) and what it tries to put into the module.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");

    const QString routine =
        QStringLiteral("GLOBAL PROC INJECTED_PROC()\nMoveAbsJ far,v7000,fine,tool0\nENDPROC");
    QTest::newRow("scope with a line break") << "var"
                                             << "define.scope"
                                             << "GLOBAL VAR int x\n" + routine << "scope";
    QTest::newRow("scope word off the list") << "var"
                                             << "define.scope"
                                             << "PROC"
                                             << "scope";
    QTest::newRow("storage with a line separator")
        << "var"
        << "define.storage" << QStringLiteral("VAR\u2028") + routine << "storage";
    QTest::newRow("note with a paragraph separator")
        << "var"
        << "tag" << QStringLiteral("note\u2029") + routine << "note";
    QTest::newRow("note with a vertical tab") << "var"
                                              << "tag"
                                              << "note\v" + routine << "note";
    QTest::newRow("note with a next line") << "var"
                                           << "tag" << QStringLiteral("note\u0085") + routine << "note";
    QTest::newRow("note with a NUL") << "var"
                                     << "tag" << QStringLiteral("note") + QChar(0) + QStringLiteral("rest")
                                     << "note";
    QTest::newRow("string with a NUL")
        << "string"
        << "value" << QStringLiteral("\"a") + QChar(0) + QStringLiteral("b\"") << "string";
    QTest::newRow("note with an escape") << "var"
                                         << "tag" << QStringLiteral("note\x1b[2Jrest") << "note";
    QTest::newRow("int value with a line break") << "var"
                                                 << "value"
                                                 << "1\n" + routine << "int";
    QTest::newRow("string closing its quote") << "string"
                                              << "value"
                                              << "a\" //"
                                              << "quote";
    QTest::newRow("string with a line separator") << "string"
                                                  << "value" << QStringLiteral("a\u2028b") << "line break";
    QTest::newRow("tool value ending the line early") << "tool"
                                                      << "value"
                                                      << "[TRUE] // " + routine << "//";
    QTest::newRow("point note with a carriage return") << "point"
                                                       << "tag"
                                                       << "home\r" + routine << "note";
    QTest::newRow("point scope") << "point"
                                 << "define.scope"
                                 << "LOCAL\n" + routine << "scope";
}

void TestBuild::injectionsAreRefused() {
    QFETCH(QString, entry);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, named);
    std::unique_ptr<Node> doc = cell();
    Node* target =
        entry == QLatin1String("point")
            ? addPoint(doc.get(), QStringLiteral("target"), 0.4)
            : addVar(doc.get(), QStringLiteral("target"),
                     entry == QLatin1String("var") ? QStringLiteral("int") : entry, QStringLiteral("1"));
    vx::createNodeAt(target, field)->set(nullptr, text);
    QVERIFY(open(doc.get(), cellPath()));
    const QByteArray saved = bytes(cellPath());
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    // Refused with the field named; nothing written, nothing reloaded.
    QVERIFY2(w->notice().startsWith(QLatin1String("Build failed!\n")), qPrintable(w->notice()));
    QVERIFY2(w->notice().contains(QLatin1String("\"target\"")) && w->notice().contains(named),
             qPrintable(w->notice()));
    QCOMPARE(bytes(cellPath()), saved);
    QVERIFY(!QFileInfo::exists(definitionsPath()));
    QCOMPARE(m_controller.reloads, 0);
}

void TestBuild::tenThousandPoints() {
    std::unique_ptr<Node> doc = document(1, 1);
    for (int i = 0; i < 10000; ++i)
        addPoint(doc.get(), QStringLiteral("p%1").arg(i), 0.001 * i);
    QVERIFY(open(doc.get(), cellPath()));
    Prompts prompts;
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(w->document()->build(true), qPrintable(w->document()->lastError()));
    qInfo("build of 10000 points: %lld ms", timer.elapsed());
    QCOMPARE(bytes(definitionsPath()).count('\n'), 1 + 20000);
}

void TestBuild::palletProgramsCloseTheModule_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("fault");
    QTest::newRow("one pallet") << QStringList{"pal"} << QString();
    QTest::newRow("two pallets") << QStringList{"left", "right"} << QString();
    // The reasons name the routine and the name, in the window's language.
    QTest::newRow("one name twice") << QStringList{"pal", "pal"} << QStringLiteral("pal_place");
    QTest::newRow("name the program cannot take") << QStringList{"2nd"} << QStringLiteral("2nd");
}

void TestBuild::palletProgramsCloseTheModule() {
    QFETCH(QStringList, names);
    QFETCH(QString, fault);
    std::unique_ptr<Node> doc = cell();
    Node* modules = doc->r(QStringLiteral("pages.#0.modules"));
    PalletPattern pattern;
    pattern.corner[PalletPattern::Origin] = {0.5, 0.0, 0.2};
    pattern.corner[PalletPattern::RowEnd] = {0.5, 0.1, 0.2};
    pattern.corner[PalletPattern::ColumnEnd] = {0.6, 0.0, 0.2};
    pattern.corner[PalletPattern::Check] = {0.6, 0.1, 0.2};
    for (bool& taught : pattern.taught)
        taught = true;
    for (const QString& name : names) {
        Node* entry = modules->append(nullptr, QString());
        entry->set(nullptr, QStringLiteral("key"), QStringLiteral("pallet"), true);
        entry->set(nullptr, QStringLiteral("param.name"), name, true);
        pattern.store(entry->c(QStringLiteral("param")), nullptr);
    }
    // An uncalibrated pallet adds nothing and stops nothing.
    modules->append(nullptr, QString())->set(nullptr, QStringLiteral("key"), QStringLiteral("pallet"), true);
    QVERIFY(open(doc.get(), cellPath()));
    Prompts prompts;
    fire(QStringLiteral("file.build"));
    const QString text = QString::fromUtf8(bytes(definitionsPath()));
    if (!fault.isEmpty()) {
        QVERIFY2(w->notice().contains(fault), qPrintable(w->notice()));
        QCOMPARE(m_controller.reloads, 0);
        return;
    }
    // Built: said in the window's bar, where it fades; no box waits for a click.
    QCOMPARE(prompts.texts, QStringList());
    QCOMPARE(w->outcome(), QStringLiteral("Build successfully!"));
    // The document's own declarations first, then each pallet's data and routines, inside the module.
    int from = text.indexOf(QStringLiteral("home_j"));
    QVERIFY(from > 0);
    for (const QString& name : names) {
        const int at = text.indexOf(QStringLiteral("GLOBAL PROC %1_fill()").arg(name));
        QVERIFY2(at > from, qPrintable(text));
        from = at;
    }
    QVERIFY(text.endsWith(QStringLiteral("ENDPROC\nENDMODULE")));
    // Built and saved together: opened again, the definitions agree with the document.
    fire(QStringLiteral("reload"));
    QVERIFY2(w->notice().isEmpty(), qPrintable(w->notice()));
}

QTEST_MAIN(TestBuild)
// The title says "not built" whenever the controller does not run what the document defines, and the notice
// at the opening names why: an edit since the build, a build cut short, or a module from elsewhere.
void TestBuild::notBuiltFollowsTheDocument() {
    QVERIFY(open(cell().get(), cellPath()));
    DashboardDocument* document = w->document();
    auto* title = w->findChild<TitleWidget*>();
    QVERIFY(title);
    QVERIFY(!document->isBuilt()); // never built
    QVERIFY(title->showsNotBuilt());
    fire(QStringLiteral("file.build"));
    QVERIFY(document->isBuilt());
    QVERIFY(!title->showsNotBuilt());

    // An edit that changes the definitions, then its undo.
    Node edited(QStringLiteral("count"));
    edited.copyFrom(nullptr, dash()->r(QStringLiteral("define.var.count")), true, true);
    edited.set(nullptr, QStringLiteral("value"), QStringLiteral("6"));
    QVERIFY(document->storeTableEntry(QStringLiteral("var"), QStringLiteral("count"), &edited));
    QTRY_VERIFY(!document->isBuilt());
    QVERIFY(title->showsNotBuilt());
    QVERIFY(document->undo());
    QTRY_VERIFY(document->isBuilt());

    // Saved without building: the opening says the document changed since its build.
    QVERIFY(document->redo());
    fire(QStringLiteral("file.save"));
    const QByteArray edit = bytes(cellPath());
    dash()->set(nullptr, QStringLiteral("trigger.reload"), QString());
    QVERIFY(open(cell().get(), m_dir->filePath(QStringLiteral("other.xml"))));
    QVERIFY(writeBytes(cellPath(), edit));
    dash()->set(nullptr, QStringLiteral("trigger.reload"), cellPath());
    QVERIFY2(w->notice().contains(QStringLiteral("was changed after its last build")),
             qPrintable(w->notice()));
    QVERIFY(!document->isBuilt());

    // A build cut short after its save: the document records the build, the module is the older one.
    const QByteArray older = bytes(definitionsPath());
    fire(QStringLiteral("file.build"));
    QVERIFY(document->isBuilt());
    QVERIFY(writeBytes(definitionsPath(), older));
    QVERIFY(open(cell().get(), m_dir->filePath(QStringLiteral("other.xml"))));
    dash()->set(nullptr, QStringLiteral("trigger.reload"), cellPath());
    QVERIFY2(w->notice().contains(QStringLiteral("was cut short")), qPrintable(w->notice()));

    // A module written from another document: this one records no build of it.
    QVERIFY(writeBytes(definitionsPath(), "MODULE _xcdef_cell_module\nENDMODULE"));
    QVERIFY(open(cell().get(), m_dir->filePath(QStringLiteral("other.xml"))));
    QVERIFY(open(cell().get(), cellPath()));
    QVERIFY2(w->notice().contains(QStringLiteral("was not written from")), qPrintable(w->notice()));
    QVERIFY(title->showsNotBuilt());
}

#include "tst_xcustom_build.moc"
