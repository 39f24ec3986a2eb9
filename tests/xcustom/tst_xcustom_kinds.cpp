// The block kinds: the program text each builds, and what each shows from its parameters.

#include "XCustomFixture.h"

#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/CalibrationDialog.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/Definitions.h>
#include <xcustom/Factories.h>
#include <xcustom/IoMcWidget.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/MoveMcWidget.h>
#include <xcustom/MoveModule.h>
#include <xcustom/MoveToDialog.h>
#include <xcustom/PPSetMcWidget.h>
#include <xcustom/PostureShape.h>
#include <xcustom/Prompt.h>
#include <xcustom/RefreshPostureDialog.h>
#include <xcustom/TestRunMcWidget.h>
#include <xcustom/VarDialog.h>
#include <xcustom/VarMcWidget.h>
#include <xcustom/VarModule.h>

#include <vexa/core/Translator.h>
#include <vexa/core/VersionManager.h>
#include <vexax/BaseGrammar.h>
#include <vexax/Calc.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/XService.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>

#include <QJsonDocument>
#include <QtTest>

#include <cmath>

using vx::Node;
using xcustom::qtr;

namespace {

/// An entry of \a key with \a tag and the "param" given as JSON text (merged over nothing: the template
/// supplies what it leaves out).
std::unique_ptr<Node> entryOf(const QString& key, const QString& tag, const QByteArray& param) {
    // Starts from fixture::moduleEntry. A "param" child is added only when JSON text is given, so
    // an empty QByteArray leaves the entry with no "param" at all.
    std::unique_ptr<Node> entry = fixture::moduleEntry(key, tag);
    if (!param.isEmpty()) {
        entry->insert(nullptr, QStringLiteral("param"));
        entry->c(QStringLiteral("param"))
            ->importFromJson(nullptr, QJsonDocument::fromJson(param).object(), true, true, true);
    }
    return entry;
}

// Chooses the factory kind from the entry's own "key" child; the caller owns the module, and a
// null result fails QVERIFY(item) in build.
std::unique_ptr<BaseModule> itemOf(Node* entry) {
    return std::unique_ptr<BaseModule>(
        xcustom::moduleFactory().create(entry->c(QStringLiteral("key"))->getString(), entry, nullptr));
}

/// A controller client that is not connected and holds the tool the controller named last, so a move-to can
/// write every argument of its motion line.
struct OfflineClient {
    std::unique_ptr<XService> service = std::make_unique<XService>();

    OfflineClient() {
        // Brings the unconnected service to Init before the answering slot is attached.
        service->runToState(zuno::BModule::Init);
        // Answers the read of the current tool, as an in-process driver would; nothing else.
        QObject::connect(service.get(), &XService::support, [](Node* target, const Node* package) {
            // Answers only packages whose "g" holds "sys.toolset", writing "tool0" as the key.
            // That is where "tool0" in moveToModule's expected motion lines comes from.
            if (target && package->r(QStringLiteral("g"))->hasCmobj(QStringLiteral("sys.toolset")))
                target->set(nullptr, QStringLiteral("key"), QStringLiteral("tool0"), true);
        });
    }
    ~OfflineClient() {
        // Detaches and deletes the service, then removes the "xservice" node from the model root,
        // so the next client begins without it.
        service->startDetach();
        service.reset();
        vexa::m().rootMobj()->remove(nullptr, QStringLiteral("xservice"));
    }
};

} // namespace

// The slots share the dashboard loaded in initTestCase and its define lists. Each test removes the
// points and variables it appends so that the counts and names other tests read stay as loaded.
class TestXCustomKinds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void build_data();
    void build();
    void blockTexts_data();
    void blockTexts();
    void documentVariableSteps();
    void revisions();
    void postureShape_data();
    void postureShape();
    void newPointNames();
    void moveForm();
    void ioFormKeepsItsSignalWithoutController();
    void varForm();
    void ppsetFormOfALine();
    void testRunFormClampsOverride();
    void moveToModule_data();
    void moveToModule();
    void newPointNameIsRefused_data();
    void newPointNameIsRefused();
    void storedBadNamesCanBeRenamed();
    void valuesAreStoredAsRead();
    void moveToTakesTheBlocksSpeed_data();
    void moveToTakesTheBlocksSpeed();
    void moveToRefusesWhatItCannotDeclare_data();
    void moveToRefusesWhatItCannotDeclare();
    void moveToWithoutTemporaryFile();
    void palletOpensOneCalibration();

private:
    // Holds the document written in initTestCase; it is deleted with the test object.
    QTemporaryDir m_dir;
};

void TestXCustomKinds::initTestCase() {
    // The messages are checked as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    QVERIFY(fixture::widget());
    // Writes fixture::document(1, 1) to disk and reloads it through trigger.reload. The loaded
    // document must then provide define.var, which later tests append to.
    const QString path = m_dir.filePath(QStringLiteral("kinds.xml"));
    QVERIFY(fixture::write(path, fixture::document(1, 1).get()));
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), path);
    QVERIFY(!vexa::m(QStringLiteral("xcustom.dashboard.define.var"))->isEmptyMobj());
}

void TestXCustomKinds::build_data() {
    // build is what build() returns, script the text it produced, and log the reason given when it
    // refuses.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QByteArray>("param");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("log");

    // A field the entry lacks reads as nothing, never as the kind's template: the form shows the same.
    QTest::newRow("move without parameters: the comment alone")
        << "move"
        << "pick" << QByteArray() << true << "// pick\n"
        << "";
    QTest::newRow("move without a type: the comment alone")
        << "move"
        << "pick" << QByteArray(R"({"motion":{"speed":100,"zone":0},"waypoints":[{"name":"a"}]})") << true
        << "// pick\n"
        << "";
    QTest::newRow("move of an unknown type: the comment alone")
        << "move"
        << "odd" << QByteArray(R"({"type":"x"})") << true << "// odd\n"
        << "";
    // An empty tag still writes the comment "// \n". Zone 0 becomes "fine" and speed 1000 becomes
    // "v1000".
    QTest::newRow("move with zone 0 stops there: fine")
        << "move"
        << "" << QByteArray(R"({"type":"l","motion":{"speed":1000,"zone":0},"waypoints":[{"name":"a"}]})")
        << true << "// \nMoveAbsL a_p, v1000, fine, tool0, wobj0\n"
        << "";
    // Type "j" with waypoint "home" writes MoveAbsJ to home_j.
    QTest::newRow("an absolute joint move goes to the joint target")
        << "move"
        << "home"
        << QByteArray(R"({"type":"j","motion":{"speed":1000,"zone":0},"waypoints":[{"name":"home"}]})")
        << true << "// home\nMoveAbsJ home_j, v1000, fine, tool0, wobj0\n"
        << "";
    // Worked trace: "a" has no abs and writes MoveAbsC a_p; "b" with abs false writes MoveC b_j;
    // "c" with abs true writes MoveAbsC c_p. Its offset does not appear in the line, and zone 10
    // becomes z10.
    QTest::newRow("three waypoints in order, joint targets where abs is false")
        << "move"
        << "path"
        << QByteArray(
               R"({"type":"c","motion":{"speed":200,"zone":10},"waypoints":[{"name":"a"},{"name":"b","abs":false},{"name":"c","abs":true,"offs":{"trans":["5","0","0"]}}]})")
        << true
        << "// path\nMoveAbsC a_p, v200, z10, tool0, wobj0\nMoveC b_j, v200, z10, tool0, wobj0\n"
           "MoveAbsC c_p, v200, z10, tool0, wobj0\n"
        << "";
    QTest::newRow("script") << "script"
                            << "" << QByteArray(R"({"code":"a := 1;"})") << true << "a := 1;"
                            << "";
    // Without "code" the script block builds successfully and writes nothing.
    QTest::newRow("script without code") << "script"
                                         << "" << QByteArray(R"({"other":1})") << true << ""
                                         << "";
    QTest::newRow("comment") << "comment"
                             << "home first" << QByteArray() << true << "// home first"
                             << "";
    QTest::newRow("comment without tag") << "comment"
                                         << "" << QByteArray() << true << ""
                                         << "";
    QTest::newRow("group") << "group"
                           << "init" << QByteArray(R"({"name":"Init"})") << true
                           << "// init\nGLOBAL PROC Init()\n$1\nENDPROC"
                           << "";
    // A group with no name fails to build, and its log says why.
    QTest::newRow("group without name") << "group"
                                        << "init" << QByteArray() << false << "" << qtr("Empty name");
    // A pallet with no parameters is refused until it has been calibrated.
    QTest::newRow("pallet not calibrated")
        << "pallet"
        << "" << QByteArray() << false << "" << qtr("Calibrate the pallet first.");
    QTest::newRow("program pointer") << "ppset"
                                     << "" << QByteArray() << true << ""
                                     << "";
    QTest::newRow("test run") << "testrun"
                              << "" << QByteArray() << true << ""
                              << "";
    // io and var write no program text; build returns false here with an empty log, so this is no
    // error.
    QTest::newRow("io has no text") << "io"
                                    << "" << QByteArray() << false << ""
                                    << "";
    QTest::newRow("variable has no text") << "var"
                                          << "" << QByteArray() << false << ""
                                          << "";
}

void TestXCustomKinds::build() {
    QFETCH(QString, key);
    QFETCH(QString, tag);
    QFETCH(QByteArray, param);
    QFETCH(bool, built);
    QFETCH(QString, script);
    QFETCH(QString, log);

    std::unique_ptr<Node> entry = entryOf(key, tag, param);
    std::unique_ptr<BaseModule> item = itemOf(entry.get());
    QVERIFY(item);
    // Each row checks all three results, so a kind that writes text must also report success and
    // leave the log empty.
    QCOMPARE(item->build(), built);
    QCOMPARE(item->script(), script);
    QCOMPARE(item->log(), log);
}

void TestXCustomKinds::blockTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("param");
    // Values are compared as strings, so booleans read "true" or "false".
    QTest::addColumn<QStringList>("paths"); // below what the block shows
    QTest::addColumn<QStringList>("values");

    // Zone 0 shows "Stop here" in the detail. Type "j" gives the MoveJ label, brush "#66cc66" and
    // icon "movej".
    QTest::newRow("move, stop point")
        << "move" << QByteArray(R"({"type":"j","motion":{"speed":1000,"zone":0}})")
        << QStringList{"detail", "graphics.label.text.str", "graphics.label.bkg.painter.brush",
                       "graphics.label.icon.path"}
        << QStringList{qtr("Speed v%1 Stop here").arg(1000), qtr("MoveJ"), "#66cc66", "movej"};
    // Zone 10 shows "Turning Zone z10" beside speed v50, and type "c" uses brush "#6666cc".
    QTest::newRow("move, turning zone")
        << "move" << QByteArray(R"({"type":"c","motion":{"speed":50,"zone":10}})")
        << QStringList{"detail", "graphics.label.text.str", "graphics.label.bkg.painter.brush"}
        << QStringList{qtr("Speed v%1 Turning Zone %2").arg(50).arg("z10"), qtr("MoveC"), "#6666cc"};
    QTest::newRow("move, unknown type: empty label")
        << "move" << QByteArray(R"({"type":"x"})")
        << QStringList{"graphics.label.text.str", "graphics.label.bkg.painter.brush"} << QStringList{"", ""};
    // Value 1 is on, so the detail says ON and the button offers OFF; default_tag shows the signal
    // name.
    QTest::newRow("io on: the button offers off")
        << "io" << QByteArray(R"({"name":"do1","value":1})")
        << QStringList{"default_tag", "detail", "graphics.buttons.#0.text.str"}
        << QStringList{"Current Name : do1", "Current Status : " + qtr("ON"), qtr("OFF")};
    // Only 1 counts as on: value 2 shows OFF and the button offers ON.
    QTest::newRow("io value 2 counts as off") << "io" << QByteArray(R"({"name":"do1","value":2})")
                                              << QStringList{"detail", "graphics.buttons.#0.text.str"}
                                              << QStringList{"Current Status : " + qtr("OFF"), qtr("ON")};
    // With equals set, the detail reads "nowhere = ON bar", and step 0 disables the first button.
    QTest::newRow("variable with a fixed value")
        << "var" << QByteArray(R"({"name":"nowhere","equals":"ON","unit":"bar","step":0})")
        << QStringList{"detail", "graphics.buttons.#0.enable"}
        << QStringList{qtr("%1 = %2 %3").arg("nowhere", "ON", "bar"), "false"};
    // 0.00005 is not zero, so both buttons stay enabled; varForm shows that the form turns this
    // step into 0 when it saves.
    QTest::newRow("variable step 0.00005 still shows the buttons")
        << "var" << QByteArray(R"({"name":"nowhere","step":0.00005})")
        << QStringList{"graphics.buttons.#0.enable", "graphics.buttons.#1.enable"}
        << QStringList{"true", "true"};
    QTest::newRow("variable step texts")
        << "var" << QByteArray(R"({"name":"nowhere","step":0.5})")
        << QStringList{"graphics.buttons.#0.text.str", "graphics.buttons.#1.text.str"}
        << QStringList{"+0.5", "-0.5"};
    // Type "Line" labels the button PPToLine.
    QTest::newRow("program pointer to a line") << "ppset" << QByteArray(R"({"type":"Line"})")
                                               << QStringList{"graphics.buttons.#0.text.str", "detail"}
                                               << QStringList{"PPToLine", qtr("Program Pointer to Line")};
}

void TestXCustomKinds::blockTexts() {
    QFETCH(QString, key);
    QFETCH(QByteArray, param);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, values);

    std::unique_ptr<Node> entry = entryOf(key, QString(), param);
    std::unique_ptr<BaseModule> item = itemOf(entry.get());
    // Fills in what the block shows from its parameters; graphics() is read only after this.
    item->refreshState();
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(item->graphics().at(paths.at(i)).get().toString(), values.at(i));
    // What the block derives is the view's: the entry holds only what the user wrote.
    QVERIFY(!entry->c(QStringLiteral("_p"))->hasCmobj(QString(), false) ||
            entry->c(QStringLiteral("_p"))->cmobjNames() == QStringList{QStringLiteral("ref")});
}

// The step is the controller's: a document variable's starting value is never stepped by the block.
void TestXCustomKinds::documentVariableSteps() {
    Node* vars = vexa::m(QStringLiteral("xcustom.dashboard.define.var"));
    QVERIFY(!vars->isEmptyMobj());
    Node* count = vars->append(nullptr, QStringLiteral("kinds_count"));
    count->set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    count->set(nullptr, QStringLiteral("value"), QStringLiteral("5"), true);

    // kinds_count is an int with starting value 5, and the block steps it by 2.
    std::unique_ptr<Node> entry = entryOf("var", QString(), R"({"name":"kinds_count","step":2})");
    auto item = itemOf(entry.get());
    auto* var = static_cast<VarModule*>(item.get());
    var->stepValue(QStringLiteral("kinds_count"), 2, true);
    // Still "5", not "7": the block's step leaves the document's starting value alone.
    QCOMPARE(count->c(QStringLiteral("value"))->getString(), QStringLiteral("5"));
    // Removed so define.var is back as loaded for the other tests.
    vars->remove(nullptr, count);
}

void TestXCustomKinds::revisions() {
    // The model versions the kinds are expected at: move at 2, ppset and testrun at 1.
    QCOMPARE(vexa::ver(QStringLiteral("xcustom.move")), 2);
    QCOMPARE(vexa::ver(QStringLiteral("xcustom.ppset")), 1);
    QCOMPARE(vexa::ver(QStringLiteral("xcustom.testrun")), 1);
}

void TestXCustomKinds::postureShape_data() {
    // Three values are Euler angles and are kept. Four are a quaternion with the scalar first,
    // since {1, 0, 0, 0} must give no rotation.
    QTest::addColumn<QVariantList>("rot");
    QTest::addColumn<QVariantList>("angles");

    // cos(π/4) = sin(π/4) ≈ 0.7071, the half-angle terms of a quarter turn.
    const double half = std::sqrt(0.5);
    QTest::newRow("angles stay") << QVariantList{0.1, -0.2, 0.3} << QVariantList{0.1, -0.2, 0.3};
    QTest::newRow("identity quaternion") << QVariantList{1.0, 0.0, 0.0, 0.0} << QVariantList{0.0, 0.0, 0.0};
    // {√½, 0, 0, √½} is a quarter turn about Z, so the expected angles are (0, 0, π/2).
    QTest::newRow("quarter turn about Z")
        << QVariantList{half, 0.0, 0.0, half} << QVariantList{0.0, 0.0, M_PI / 2};
    // (π, 0, π) is one of the triples for a half turn about Y; the check below compares rotations,
    // so another triple would also pass.
    QTest::newRow("half turn about Y") << QVariantList{0.0, 0.0, 1.0, 0.0} << QVariantList{M_PI, 0.0, M_PI};
}

void TestXCustomKinds::postureShape() {
    QFETCH(QVariantList, rot);
    QFETCH(QVariantList, angles);

    Node posture(QStringLiteral("posture"));
    posture.insert(nullptr, QStringLiteral("rot"), true);
    for (const QVariant& v : rot)
        posture.c(QStringLiteral("rot"))->append(nullptr, QString())->set(nullptr, v);
    xcustom::toDashboardPosture(&posture);
    Node* out = posture.c(QStringLiteral("rot"));
    QCOMPARE(out->cmobjCount(), 3);
    // Compare rotations, not numbers: several angle triples name the same orientation.
    Node expected(QStringLiteral("expected"), true);
    for (const QVariant& v : angles)
        expected.append(nullptr, QString())->set(nullptr, v);
    Node q1(QStringLiteral("q1"));
    Node q2(QStringLiteral("q2"));
    vx::calc::rot2Quaternion(out, &q1);
    vx::calc::rot2Quaternion(&expected, &q2);
    // Unit quaternions for the same rotation have a dot product of +1 or −1, since q and −q are
    // the same turn; hence fabs(dot) is checked against 1 within 1e-9.
    double dot = 0;
    for (int i = 0; i < 4; ++i)
        dot += q1.c(i)->getDouble() * q2.c(i)->getDouble();
    QVERIFY2(std::fabs(std::fabs(dot) - 1.0) < 1e-9, qPrintable(QString::number(dot)));
}

void TestXCustomKinds::newPointNames() {
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    QVERIFY(!points->isEmptyMobj());
    QStringList added;
    // Makes sure p0, p1 and p3 exist, remembering only the names it added, so it can remove just
    // those afterwards.
    for (const QString& name : {QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p3")})
        if (!points->hasCmobj(name)) {
            points->append(nullptr, name);
            added << name;
        }
    // The gap p2 is offered, not p4 after the highest name.
    QCOMPARE(RefreshPostureDialog::freePointName(), QStringLiteral("p2"));
    for (const QString& name : added)
        points->remove(nullptr, name);
}

void TestXCustomKinds::moveForm() {
    // Speed 1234 is not in the speed list, and the waypoint name "typed" may not be a stored
    // point.
    std::unique_ptr<Node> entry = entryOf("move", QString(), R"({"type":"l","motion":{"speed":1234,"zone":0},
                                                              "waypoints":[{"name":"typed"}]})");
    auto item = itemOf(entry.get());
    MoveMcWidget form(item.get());
    form.load();
    auto* speed = form.findChild<QComboBox*>(QStringLiteral("cmbSpeed"));
    // A speed outside the list selects nothing (index −1); zone 0 shows "fine".
    QCOMPARE(speed->currentIndex(), -1);
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cmbZone"))->currentText(), form.tr("fine"));
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cmbPointName"))->currentText(),
             QStringLiteral("typed"));

    // Only X is typed. The Y and Z boxes are still stored, while rot stays empty because only the
    // XYZ offset is chosen.
    form.findChild<QRadioButton*>(QStringLiteral("rdbOffsetXyz"))->setChecked(true);
    form.findChild<QLineEdit*>(QStringLiteral("edtOffsetX"))->setText(QStringLiteral("10"));
    form.save();
    Node* w = entry->r(QStringLiteral("param.waypoints.#0"));
    QCOMPARE(entry->r(QStringLiteral("param.motion.speed"))->getInt(), 0); // the empty speed text
    QCOMPARE(entry->r(QStringLiteral("param.motion.zone"))->getInt(), 0);
    // The offset is stored as the text typed, "10", not as a number.
    QCOMPARE(w->r(QStringLiteral("offs.trans.#0"))->getString(), QStringLiteral("10"));
    QVERIFY(w->r(QStringLiteral("offs.rot"))->isEmptyMobj());
    QCOMPARE(w->c(QStringLiteral("name"))->getString(), QStringLiteral("typed"));

    // Choosing no offset empties "offs" on the next save.
    form.findChild<QRadioButton*>(QStringLiteral("rdbOffsetNone"))->setChecked(true);
    form.save();
    QVERIFY(w->c(QStringLiteral("offs"))->isEmptyMobj());
}

void TestXCustomKinds::ioFormKeepsItsSignalWithoutController() {
    // No controller: the list of signals is empty.
    std::unique_ptr<Node> entry = entryOf("io", QString(), R"({"name":"do7","value":1})");
    auto item = itemOf(entry.get());
    IoMcWidget form(item.get());
    form.load();
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cmbName"))->count(), 0);
    form.save();
    QCOMPARE(entry->r(QStringLiteral("param.name"))->getString(), QStringLiteral("do7"));
    QCOMPARE(entry->r(QStringLiteral("param.value"))->getInt(), 1);
}

void TestXCustomKinds::varForm() {
    // An empty "equals" and a step of 0.00005 both load as unchecked boxes.
    std::unique_ptr<Node> entry = entryOf("var", QString(), R"({"name":"typed","step":0.00005,"equals":""})");
    auto item = itemOf(entry.get());
    VarMcWidget form(item.get());
    form.load();
    QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("chbStep"))->isChecked());
    QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("chbEquals"))->isChecked());
    form.save();
    // Saving with the step unchecked writes 0.0, and the refreshed block then disables its first
    // button.
    QCOMPARE(entry->r(QStringLiteral("param.step"))->get(), QVariant(0.0));
    QCOMPARE(entry->r(QStringLiteral("param.name"))->getString(), QStringLiteral("typed"));
    item->refreshState();
    QVERIFY(!item->graphics().at(QStringLiteral("graphics.buttons.#0.enable")).getBool());
}

void TestXCustomKinds::ppsetFormOfALine() {
    std::unique_ptr<Node> entry =
        entryOf("ppset", QString(), R"({"type":"Line","routine":{"path":"a.mod","line":3}})");
    auto item = itemOf(entry.get());
    PPSetMcWidget form(item.get());
    form.load();
    // The type selects no item (index −1), which hides the path, function and line fields.
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cmbType"))->currentIndex(), -1);
    for (const char* field : {"cmbPath", "cmbFunc", "spbLine"})
        QVERIFY2(form.findChild<QWidget*>(QLatin1String(field))->isHidden(), field);
    // The hidden path box still holds the stored a.mod.
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cmbPath"))->currentText(), QStringLiteral("a.mod"));
}

void TestXCustomKinds::testRunFormClampsOverride() {
    // override 0 is below the form's range.
    std::unique_ptr<Node> entry = entryOf("testrun", QString(), R"({"override":0})");
    auto item = itemOf(entry.get());
    TestRunMcWidget form(item.get());
    // Showing the form writes nothing into the document; its save writes the clamped value.
    form.load();
    QCOMPARE(entry->r(QStringLiteral("param.override"))->getInt(), 0);
    form.save();
    // The save clamps 0 up to 1.
    QCOMPARE(entry->r(QStringLiteral("param.override"))->getInt(), 1);
}

void TestXCustomKinds::moveToModule_data() {
    // Each row takes the offset trans ["10", "", "5"] and rot ["", "", "90"], set in moveToModule;
    // empty fields become 0.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("moveLine");

    QTest::newRow("cartesian with XYZ") << "l"
                                        << "rdbOffsetXyz"
                                        << "MoveL Offs(tmp,10,0,5),v100,fine,tool0\n";
    QTest::newRow("cartesian with XYZ + ABC") << "l"
                                              << "rdbOffsetXyzAbc"
                                              << "MoveL Reltool(tmp,10,0,5,0,0,90),v100,fine,tool0\n";
    QTest::newRow("joint ignores the offset") << "j"
                                              << "rdbOffsetXyz"
                                              << "MoveAbsJ tmp,v100,fine,tool0\n";
}

void TestXCustomKinds::moveToModule() {
    QFETCH(QString, type);
    QFETCH(QString, offset);
    QFETCH(QString, moveLine);

    MorlanGrammar grammar;
    // The module text is written in this grammar; it is reset to nullptr at the end so later tests
    // start without one.
    vx::grammar::setActiveGrammar(&grammar);
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    // A stored point for the dialog to move to; it is removed once the dialog's scope has closed.
    Node* point = points->append(nullptr, QStringLiteral("kinds_pt"));
    point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"trans":[0.5,0,0.6],"rot":[0,0,0],
                                                              "conf":[0,0,0,0],"near":[0,0,0,0,0,0]})")
                                       .object());
    Node param(QStringLiteral("param"));
    param.set(nullptr, QStringLiteral("type"), type, true);
    param.set(nullptr, QStringLiteral("motion.speed"), 100, true);
    // Answers the tool read, so the motion line ends in tool0.
    OfflineClient client;
    {
        // Scoped so the dialog is destroyed before the point it names is removed.
        MoveToDialog dialog(&param, QStringLiteral("kinds_pt"), client.service.get(), fixture::documentPath(),
                            fixture::widget());
        Node offs(QStringLiteral("offs"));
        offs.importFromJson(
            nullptr, QJsonDocument::fromJson(R"({"trans":["10","","5"],"rot":["","","90"]})").object());
        dialog.setOffset(&offs);
        dialog.findChild<QRadioButton*>(offset)->setChecked(true);
        // Builds the module text only; nothing is written to a file here.
        const QString text = dialog.moduleText();
        // The target is the module's own: no name of the controller's project can stand in for it.
        QVERIFY2(text.startsWith(QLatin1String("MODULE xc_move_to_posture\nLOCAL VAR ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("GLOBAL PROC xc_moveto()\n") + moveLine +
                               QStringLiteral("ENDPROC\nENDMODULE")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QLatin1String("ENDMODULE")));
        // The stored point keeps its own name and type.
        QVERIFY(point->r(QStringLiteral("define.name"))->isEmptyMobj());
    }
    points->remove(nullptr, point);
    vx::grammar::setActiveGrammar(nullptr);
}

void TestXCustomKinds::newPointNameIsRefused_data() {
    // Only "taken" uses the dialog's own message. The other reasons come from
    // Definitions::pointNameProblem, so the test follows its wording.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("taken") << "kinds_taken" << RefreshPostureDialog::tr("Point name exists!");
    QTest::newRow("empty") << "" << Definitions::pointNameProblem(QString());
    QTest::newRow("with a space") << "pick up" << Definitions::pointNameProblem(QStringLiteral("pick up"));
    QTest::newRow("starting with a digit") << "1st" << Definitions::pointNameProblem(QStringLiteral("1st"));
    // 31 letters; the row ties this length to the "_p" added to point names, as in a_p in the
    // build rows.
    QTest::newRow("too long with _p")
        << QString(31, QLatin1Char('a')) << Definitions::pointNameProblem(QString(31, QLatin1Char('a')));
}

void TestXCustomKinds::newPointNameIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    // Appended before counting, so the "taken" row meets an existing name and the count covers it.
    points->append(nullptr, QStringLiteral("kinds_taken"));
    const int before = points->cmobjCount();
    QPointer<RefreshPostureDialog> dialog =
        new RefreshPostureDialog(true, QString(), fixture::context()->service(), fixture::widget());
    dialog->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(name);
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    // work() tries to accept. The refusal shows in a child QMessageBox named "xcustomMessage",
    // checked below.
    dialog->work();
    // The dialog stays open with the reason, and nothing is stored.
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(points->cmobjCount(), before);
    auto* box = dialog->findChild<QMessageBox*>(QStringLiteral("xcustomMessage"));
    QVERIFY(box);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(box->text(), reason);
    // Deleted explicitly; the QPointer goes null if the dialog deleted itself meanwhile.
    delete dialog.data();
    points->remove(nullptr, QStringLiteral("kinds_taken"));
}

void TestXCustomKinds::storedBadNamesCanBeRenamed() {
    // An older document holds names the controller cannot read; the build names them, the dialogs keep them
    // while values change or rename them.
    Node* vars = vexa::m(QStringLiteral("xcustom.dashboard.define.var"));
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    // "2fast" starts with a digit and "pick up" holds a space; newPointNameIsRefused shows such
    // names are refused when new.
    vars->append(nullptr, QStringLiteral("2fast"))
        ->set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    points->append(nullptr, QStringLiteral("pick up"))
        ->importFromJson(nullptr, QJsonDocument::fromJson(R"({"near":[0,0,0,0,0,0]})").object());
    const int varIndex = vars->c(QStringLiteral("2fast"))->indexInPmobj();
    const int pointIndex = points->c(QStringLiteral("pick up"))->indexInPmobj();

    QStringList refusals;
    // Records each message text and answers false, so no box is shown and the test can read what
    // was refused.
    xcustom::prompt::setHandler([&refusals](xcustom::prompt::Kind, const QString&, const QString& text) {
        refusals << text;
        return false;
    });
    // Kept while its value changes: only the build refuses the name.
    QPointer<VarDialog> var = new VarDialog(false, QStringLiteral("2fast"), fixture::context()->service());
    auto* varName = var->findChild<QLineEdit*>(QStringLiteral("edtName"));
    QVERIFY(varName && !varName->isHidden());
    var->findChild<QLineEdit*>(QStringLiteral("edtValue"))->setText(QStringLiteral("7"));
    var->work();
    QCOMPARE(refusals, QStringList());
    QCOMPARE(vars->c(QStringLiteral("2fast"))->c(QStringLiteral("value"))->getString(), QStringLiteral("7"));
    delete var.data();
    // A new name is checked like any other, and takes the old one's place.
    var = new VarDialog(false, QStringLiteral("2fast"), fixture::context()->service());
    varName = var->findChild<QLineEdit*>(QStringLiteral("edtName"));
    varName->setText(QStringLiteral("3fast"));
    var->work();
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().contains(QLatin1String("\"3fast\"")), qPrintable(refusals.first()));
    varName->setText(QStringLiteral("fast2"));
    var->work();
    QVERIFY(!vars->hasCmobj(QStringLiteral("2fast")));
    QCOMPARE(vars->c(QStringLiteral("fast2"))->indexInPmobj(), varIndex);
    QCOMPARE(vars->c(QStringLiteral("fast2"))->c(QStringLiteral("type"))->getString(), QStringLiteral("int"));
    delete var.data();
    xcustom::prompt::setHandler(nullptr);

    // "pick-up" is refused (no accepted signal), while "pick_up" is accepted and takes the old
    // point's index.
    QPointer<RefreshPostureDialog> point = new RefreshPostureDialog(
        true, QStringLiteral("pick up"), fixture::context()->service(), fixture::widget());
    auto* pointName = point->findChild<QLineEdit*>(QStringLiteral("edtName"));
    QVERIFY(pointName && !pointName->isHidden());
    QSignalSpy accepted(point.data(), &QDialog::accepted);
    pointName->setText(QStringLiteral("pick-up"));
    point->work();
    QCOMPARE(accepted.count(), 0);
    pointName->setText(QStringLiteral("pick_up"));
    point->work();
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!points->hasCmobj(QStringLiteral("pick up")));
    QCOMPARE(points->c(QStringLiteral("pick_up"))->indexInPmobj(), pointIndex);
    delete point.data();
    vars->remove(nullptr, QStringLiteral("fast2"));
    points->remove(nullptr, QStringLiteral("pick_up"));
}

void TestXCustomKinds::valuesAreStoredAsRead() {
    // The boxes round to their decimals for the eye; what nobody changed keeps every digit it was read with.
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    Node* point = points->append(nullptr, QStringLiteral("kinds_exact"));
    // Values with more digits than the boxes show; only J3 is changed below.
    point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"trans":[0.123456789,0.0049999,0.6],
                                                              "rot":[0.3,0,0],"near":[0.3,0.1234567,0,0,0,0]})")
                                       .object());
    QPointer<RefreshPostureDialog> dialog = new RefreshPostureDialog(
        true, QStringLiteral("kinds_exact"), fixture::context()->service(), fixture::widget());
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("dspnJ3"))->setValue(10.0); // typed by the operator
    dialog->work();
    point = points->c(QStringLiteral("kinds_exact")); // stored by the document as one step
    QCOMPARE(point->r(QStringLiteral("near.#0"))->getDouble(), 0.3);
    QCOMPARE(point->r(QStringLiteral("near.#1"))->getDouble(), 0.1234567);
    QCOMPARE(point->r(QStringLiteral("trans.#0"))->getDouble(), 0.123456789);
    QCOMPARE(point->r(QStringLiteral("trans.#1"))->getDouble(), 0.0049999);
    QCOMPARE(point->r(QStringLiteral("rot.#0"))->getDouble(), 0.3);
    // 10 degrees is stored in radians: 10·π/180 ≈ 0.174533.
    QVERIFY(qAbs(point->r(QStringLiteral("near.#2"))->getDouble() - 10.0 * M_PI / 180.0) < 1e-12);
    delete dialog.data();
    points->remove(nullptr, point);
}

void TestXCustomKinds::moveToTakesTheBlocksSpeed_data() {
    // An empty chosen text means no speed is selected and the operator must pick one.
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("chosen"); // empty: none, the operator must choose
    QTest::newRow("a slow block speed") << 5 << "v5";
    QTest::newRow("a speed of no list") << 12 << "v12";
    QTest::newRow("no speed") << 0 << "";
}

// The move-to moves at the speed the block says, or at one the operator chose from what the dialog shows.
void TestXCustomKinds::moveToTakesTheBlocksSpeed() {
    QFETCH(int, speed);
    QFETCH(QString, chosen);
    Node param(QStringLiteral("param"));
    param.set(nullptr, QStringLiteral("type"), QStringLiteral("j"), true);
    // Speed 0 leaves motion.speed unset, which gives the "no speed" row.
    if (speed > 0)
        param.set(nullptr, QStringLiteral("motion.speed"), speed, true);
    MoveToDialog dialog(&param, QStringLiteral("kinds_speed"), fixture::context()->service(),
                        fixture::documentPath(), fixture::widget());
    auto* speeds = dialog.findChild<QComboBox*>(QStringLiteral("cmbSpeed"));
    QCOMPARE(speeds->currentText(), chosen);
    // v5 and v7000 are offered whatever the block's speed.
    QVERIFY(speeds->findText(QStringLiteral("v5")) >= 0);
    QVERIFY(speeds->findText(QStringLiteral("v7000")) >= 0);
}

void TestXCustomKinds::moveToRefusesWhatItCannotDeclare_data() {
    // For each row, moduleText must return nothing, and why must contain the row's reason.
    QTest::addColumn<bool>("language");
    QTest::addColumn<QString>("offsetX");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a kind without program language") << false << ""
                                                     << ""
                                                     << "no program language";
    // The newline would start a second program line; it is rejected as not a number.
    QTest::newRow("an offset that is not a number") << true << "5,0,0\nMoveL far"
                                                    << ""
                                                    << "not a number";
    // "inf" is rejected as well: the offset must be a finite number.
    QTest::newRow("an offset that is infinite") << true << "inf"
                                                << ""
                                                << "not a number";
    QTest::newRow("a block without a speed") << true << ""
                                             << ""
                                             << "No speed is chosen";
    // U+2028 is a line separator in a point note, which would end the declaration's line early.
    QTest::newRow("a note that ends the line")
        << true << "" << QStringLiteral("pick\u2028GLOBAL PROC x()") << "line break";
}

void TestXCustomKinds::moveToRefusesWhatItCannotDeclare() {
    QFETCH(bool, language);
    QFETCH(QString, offsetX);
    QFETCH(QString, note);
    QFETCH(QString, reason);
    MorlanGrammar morlan;
    BaseGrammar plain;
    // The plain grammar serves the "no program language" row.
    vx::grammar::setActiveGrammar(language ? static_cast<BaseGrammar*>(&morlan) : &plain);
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    Node* point = points->append(nullptr, QStringLiteral("kinds_refused"));
    point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"trans":[0.5,0,0.6],"rot":[0,0,0],
                                                              "near":[0,0,0,0,0,0]})")
                                       .object());
    // The note becomes the point's tag; only the last row sets a non-empty one.
    point->set(nullptr, QStringLiteral("tag"), note, true);
    Node param(QStringLiteral("param"));
    // No row sets motion.speed, yet each row's own reason must still appear in why.
    param.set(nullptr, QStringLiteral("type"), QStringLiteral("l"), true);
    {
        MoveToDialog dialog(&param, QStringLiteral("kinds_refused"), fixture::context()->service(),
                            fixture::documentPath(), fixture::widget());
        dialog.findChild<QRadioButton*>(QStringLiteral("rdbOffsetXyz"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("edtOffsetX"))->setText(offsetX);
        QString why;
        QVERIFY(dialog.moduleText(&why).isEmpty());
        QVERIFY2(why.contains(reason), qPrintable(why));
        // Confirming writes nothing and stays on the parameters.
        dialog.confirmMotion();
        QTRY_VERIFY(!dialog.isPreparing());
        QVERIFY(!QFile::exists(dialog.temporaryPath()));
        QCOMPARE(dialog.findChild<QStackedWidget*>()->currentIndex(), 0);
    }
    points->remove(nullptr, point);
    vx::grammar::setActiveGrammar(nullptr);
}

void TestXCustomKinds::moveToWithoutTemporaryFile() {
    MorlanGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);
    Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    Node* point = points->append(nullptr, QStringLiteral("kinds_blocked"));
    point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"near":[0,0,0,0,0,0]})").object());
    Node param(QStringLiteral("param"));
    param.set(nullptr, QStringLiteral("type"), QStringLiteral("j"), true);
    param.set(nullptr, QStringLiteral("motion.speed"), 100, true);
    OfflineClient client;
    QPointer<MoveToDialog> dialog =
        new MoveToDialog(&param, QStringLiteral("kinds_blocked"), client.service.get(),
                         fixture::documentPath(), fixture::widget());
    // A folder where the temporary module goes: it cannot be written.
    QVERIFY(QDir().mkpath(dialog->temporaryPath()));
    dialog->confirmMotion();
    QTRY_VERIFY(!dialog->isPreparing());
    QCOMPARE(dialog->findChild<QStackedWidget*>()->currentIndex(), 0);
    auto* box = dialog->findChild<QMessageBox*>(QStringLiteral("xcustomMessage"));
    QVERIFY(box);
    // The message names the path that could not be written.
    QVERIFY2(box->text().contains(dialog->temporaryPath()), qPrintable(box->text()));
    // rmdir succeeds only if the directory is still empty, so nothing was written inside it.
    QVERIFY(QDir().rmdir(dialog->temporaryPath()));
    delete dialog.data();
    points->remove(nullptr, point);
    vx::grammar::setActiveGrammar(nullptr);
}

void TestXCustomKinds::palletOpensOneCalibration() {
    // An entry with no parameters, so the pallet has not been calibrated.
    std::unique_ptr<Node> entry = entryOf("pallet", QString(), QByteArray());
    // On a page of the dashboard, whose window parents the block's dialogs.
    fixture::DashboardPage page;
    auto item = itemOf(entry.get());
    // The page's window becomes the parent of the block's dialogs.
    page.addItem(item.get());
    Node* click = item->buttonNode(0)->c(QStringLiteral("clicked"));
    click->trigger(nullptr);
    QPointer<QWidget> first = BaseUniqueDialog::current();
    QVERIFY(qobject_cast<CalibrationDialog*>(first));
    click->trigger(nullptr);
    QVERIFY(qobject_cast<CalibrationDialog*>(BaseUniqueDialog::current()));
    // The first dialog was deleted when the second opened, so its QPointer is null.
    QVERIFY(!first); // replaced, not a second one beside it
    QCOMPARE(BaseUniqueDialog::current()->parentWidget(), fixture::widget());
    // The dialog is deleted here so no calibration dialog is left open after the test.
    delete BaseUniqueDialog::current();
}

// QTEST_MAIN creates the application and runs the slots in declaration order.
QTEST_MAIN(TestXCustomKinds)
#include "tst_xcustom_kinds.moc"
