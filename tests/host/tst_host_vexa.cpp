/*
 * Tests how the Vexa host builds itself from a JSON profile: each case imports a profile into the
 * "vexa.profile" module tree, then constructs a Vexa that reflects it. The checks cover the
 * submodules loaded from plugin libraries, where registered units sit in the grid, the main
 * window's size and flags, and the debug hot key with its terminal. Qt's message handler captures
 * log output so checks can match on message text. init clears that log before each test function,
 * and start imports the profile before the Vexa is made.
 */
#include <vexa/host/Vexa.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/platform/QHotkey.h>
#include <vexa/terminal/Terminal.h>
#include <vexa/zuno/Factory.h>
#include <vexa/zuno/Registrar.h>

#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

// Registers QLabel as the unit "tst_unit", which the placement cases name in their "ui" map; a
// placed unit shows up as one QLabel in the main window and one grid item.
ZUNO_REGISTER_BUNIT("tst_unit", QLabel);

namespace {

// Log lines pass through Qt's message handler; the tests read them here.
QStringList s_log;
// Keeps every message whatever its type, so debug and warning lines alike can be found by logged.
void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    s_log.append(text);
}

} // namespace

class TstHostVexa : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void twoPluginsInRegistrationOrder();
    void oldApiIsRefused();
    void libraryLoadedTwiceMakesOneModule();
    void submoduleLists();
    void badLibrariesAreLoggedAndSkipped();
    void placement_data();
    void placement();
    void libraryUnitsArePlacedByTheirLibrary();
    void sizeModes();
    void hotkeyOnlyInDebugProfiles();
    void terminalNodeShowsTheTerminalItMakes();

private:
    std::unique_ptr<Vexa> start(const QByteArray& json);
    bool logged(const QString& text) const;
};

void TstHostVexa::initTestCase() {
    // Installed once for the whole run; the per-function clear in init stops one test's log lines
    // from satisfying another test's check.
    qInstallMessageHandler(collect);
}

void TstHostVexa::init() {
    s_log.clear();
}

std::unique_ptr<Vexa> TstHostVexa::start(const QByteArray& json) {
    QString text = QString::fromUtf8(json);
    // "@/" in a profile path becomes the plugin build folder, so "@/tp_two" turns into
    // TEST_PLUGIN_DIR "/tp_two".
    text.replace(QLatin1String("@/"), QStringLiteral(TEST_PLUGIN_DIR "/"));
    vexa::ModuleObject* profile = vexa::m().regist(nullptr, QStringLiteral("vexa.profile"));
    // Invalid JSON gives a null document whose object() is empty, so a malformed test profile
    // imports as an empty one.
    profile->importFromJson(nullptr, QJsonDocument::fromJson(text.toUtf8()).object(), true, true, true);
    return std::make_unique<Vexa>(nullptr, nullptr);
}

bool TstHostVexa::logged(const QString& text) const {
    // Substring match against any captured line: checking for "failed" fails the caller if any
    // line at all contains that word.
    for (const QString& line : s_log) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void TstHostVexa::twoPluginsInRegistrationOrder() {
    auto vexa = start(R"({"module": [{"path": "@/tp_two"}]})");
    const QList<zuno::BModule*> modules = vexa->submodules();
    // One library, tp_two, yields two modules, expected in the order second then first.
    QCOMPARE(modules.size(), 2);
    QCOMPARE(modules.at(0)->name(), QStringLiteral("tp_second"));
    QCOMPARE(modules.at(1)->name(), QStringLiteral("tp_first"));
    for (zuno::BModule* module : modules)
        QCOMPARE(module->moduleState(), zuno::BModule::Idle);
    QVERIFY(logged(QStringLiteral("<vexa> plugin tp_first (api: 12) created at vexa")));
}

void TstHostVexa::oldApiIsRefused() {
    auto vexa = start(R"({"module": [{"path": "@/tp_old"}]})");
    QVERIFY(vexa->submodules().isEmpty());
    QVERIFY(logged(QStringLiteral("<vexa> plugin tp_old is no longer support (api 10 < 11)")));
}

void TstHostVexa::libraryLoadedTwiceMakesOneModule() {
    auto vexa = start(R"({"module": [{"path": "@/tp_once"}, {"path": "@/tp_once"}]})");
    QCOMPARE(vexa->submodules().size(), 1);
    // Both entries are attempted, since two load lines are logged, yet only one module results and
    // neither attempt is logged as failed.
    QCOMPARE(s_log.filter(QStringLiteral("<vexa> load plugin from ")).size(), 2);
    QVERIFY(!logged(QStringLiteral("failed")));
}

void TstHostVexa::submoduleLists() {
    // tp_parent's module is named after its library, tp_none's library names no module.
    auto vexa = start(R"({"module": [
        {"path": "@/tp_parent", "submodule": [{"path": "@/tp_child"}]},
        {"path": "@/tp_none", "submodule": [{"path": "@/tp_orphan"}]}]})");
    QStringList top;
    for (zuno::BModule* module : vexa->submodules())
        top << module->name();
    // tp_orphan sits at the top level beside tp_parent rather than under tp_none.
    QCOMPARE(top, QStringList({"tp_parent", "tp_orphan"}));
    zuno::BModule* child =
        vexa->findSubmodule(QStringLiteral("tp_parent"))->findSubmodule(QStringLiteral("tp_child"));
    QVERIFY(child);
    QCOMPARE(child->moduleState(), zuno::BModule::Idle);
    QVERIFY(logged(QStringLiteral("<vexa> plugin tp_child (api: 11) created at tp_parent")));
}

void TstHostVexa::badLibrariesAreLoggedAndSkipped() {
    QTemporaryDir dir;
    QFile fake(dir.filePath(QStringLiteral("libfake.so")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("not a shared library");
    fake.close();
    auto vexa = start(QStringLiteral(R"({"module": [{"path": "/no/such/libnothing.so"}, {"path": "%1"}]})")
                          .arg(fake.fileName())
                          .toUtf8());
    QVERIFY(vexa->submodules().isEmpty());
    QVERIFY(logged(QStringLiteral("<vexa> load plugin from /no/such/libnothing.so failed, reason: ")));
    // The missing path and the file of plain text each log one failure, giving two in all, and the
    // host still ends Idle.
    QCOMPARE(s_log.filter(QStringLiteral(" failed, reason: ")).size(), 2);
    QCOMPARE(vexa->moduleState(), zuno::BModule::Idle);
}

void TstHostVexa::placement_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");
    // The place text is "row,column,rowSpan,columnSpan". Fewer than four parts is refused. A fifth
    // part is ignored. A part that is not a number reads as 0, so "x,1,2,3" places at row 0,
    // column 1, spanning 2 by 3.
    QTest::newRow("top left") << "0,0,1,1" << true << 0 << 0 << 1 << 1;
    QTest::newRow("three parts refused") << "0,1,2" << false << 0 << 0 << 0 << 0;
    QTest::newRow("extra parts ignored") << "1,2,1,1,9" << true << 1 << 2 << 1 << 1;
    QTest::newRow("not a number counts as 0") << "x,1,2,3" << true << 0 << 1 << 2 << 3;
}

void TstHostVexa::placement() {
    QFETCH(QString, place);
    QFETCH(bool, placed);
    auto vexa = start(QStringLiteral(R"({"ui": {"tst_unit": "%1"}})").arg(place).toUtf8());
    QGridLayout* grid = vexa->grid();
    QVERIFY(grid);
    QCOMPARE(vexa->mainWindow()->findChildren<QLabel*>().size(), placed ? 1 : 0);
    QCOMPARE(grid->count(), placed ? 1 : 0);
    // The parse error line is expected exactly when the unit is not placed.
    QCOMPARE(logged(QStringLiteral("parse error for zuno param: ") + place), !placed);
    if (!placed)
        return;
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
    QTEST(row, "row");
    QTEST(column, "column");
    QTEST(rowSpan, "rowSpan");
    QTEST(columnSpan, "columnSpan");
}

void TstHostVexa::libraryUnitsArePlacedByTheirLibrary() {
    // The top-level list runs before any library loads; the library's own list runs after it.
    auto vexa = start(R"({"ui": {"tp_label": "0,0,1,1"},
                          "module": [{"path": "@/tp_units", "ui": {"tp_label": "2,0,1,1"}}]})");
    // The top-level list runs before tp_units is loaded, so tp_label is unknown there and logs a
    // failure. The library's own list then places it once, at row 2.
    QVERIFY(logged(QStringLiteral("<vexa> load ui failed: tp_label")));
    QCOMPARE(vexa->grid()->count(), 1);
    int row, column, rowSpan, columnSpan;
    vexa->grid()->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(row, 2);
}

void TstHostVexa::sizeModes() {
    auto vexa = start(
        R"({"title": "Cell 4", "size": {"windowed": false, "maximized": true, "width": 800, "height": 500}})");
    QMainWindow* window = vexa->mainWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Cell 4"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    vexa.reset();

    vexa = start("{}");
    window = vexa->mainWindow();
    // An empty profile gives a 1024x640 framed window that is not shown, whose central widget is
    // named "vexa".
    QCOMPARE(window->size(), QSize(1024, 640));
    QVERIFY(!(window->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!window->isVisible());
    QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("vexa"));
}

void TstHostVexa::hotkeyOnlyInDebugProfiles() {
    auto vexa = start(R"({"debug": false})");
    // No hot key when debug is false, nor with debug true and an empty hot_key; with hot_key
    // absent it defaults to Ctrl+Shift+T.
    QVERIFY(!vexa->hotkey());
    vexa.reset();
    vexa = start(R"({"debug": true, "hot_key": ""})");
    QVERIFY(!vexa->hotkey());
    vexa.reset();
    vexa = start(R"({"debug": true})");
    QVERIFY(vexa->hotkey());
    QVERIFY(vexa->hotkey()->isRegistered());
    QCOMPARE(vexa->hotkey()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    // The terminal is made when first shown, by the hot key or by its node.
    QVERIFY(!Terminal::existing());
    QTest::keyClick(vexa->mainWindow(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(Terminal::existing() && Terminal::existing()->isVisible());
    Terminal::instance()->close();
    vexa::ModuleObject* show = vexa::m(QStringLiteral("vexa.terminal.show"));
    // The node's value drives visibility: true shows the terminal and false hides it.
    show->set(nullptr, true);
    QVERIFY(Terminal::instance()->isVisible());
    show->set(nullptr, false);
    QVERIFY(!Terminal::instance()->isVisible());
}

void TstHostVexa::terminalNodeShowsTheTerminalItMakes() {
    auto vexa = start(R"({"debug": true})");
    // Removes a terminal left over from an earlier function (deleting null is harmless), so the
    // node must make the terminal itself.
    delete Terminal::existing();
    QVERIFY(!Terminal::existing());
    // Another component shows the terminal through its node before anyone has made it.
    vexa::m(QStringLiteral("vexa.terminal.show"))->set(nullptr, true);
    QVERIFY(Terminal::existing());
    QVERIFY(Terminal::existing()->isVisible());
    // The terminal made on demand already holds a greeting line in its history.
    QVERIFY(Terminal::existing()->history().contains(QStringLiteral("hello engineer")));
    vexa::m(QStringLiteral("vexa.terminal.show"))->set(nullptr, false);
    QVERIFY(!Terminal::existing()->isVisible());
}

QTEST_MAIN(TstHostVexa)
#include "tst_host_vexa.moc"
