// Block kinds a plug-in registers: before the dashboard is made (as a plug-in loaded with the host does) and
// after it (their template added at once), their templates, forms and build writers, and the refusals.

#include "XCustomFixture.h"

#include <xcustom/BaseModule.h>
#include <xcustom/BaseModuleConfigWidget.h>
#include <xcustom/Definitions.h>
#include <xcustom/Factories.h>
#include <xcustom/KindRegistry.h>
#include <xcustom/ModuleDialog.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

using vx::Node;

namespace {

// The nine built-in kind keys, in the order the template node lists them. QStringList comparison
// depends on order, so every check here expects the plug-in kinds after exactly this sequence.
const QStringList BuiltIn({"comment", "group", "io", "move", "pallet", "ppset", "script", "testrun", "var"});

// Looks the template node up again on every call, so each check sees the templates added by a
// registration made after the dashboard exists.
Node* kindTemplates() {
    return vexa::m(QStringLiteral("xcustom.default.template"));
}

// Item factory passed to registerKind: gives each entry of a plug-in kind a plain BaseModule, with
// nothing drawn for that kind alone.
BaseModule* plainItem(Node* entry, QGraphicsItem* parent) {
    return new BaseModule(entry, parent);
}

// Form factory for the late kind; formAndBuildWriter checks that the form it makes points back at
// the module it was given.
BaseModuleConfigWidget* plainForm(BaseModule* module, QWidget* parent) {
    return new BaseModuleConfigWidget(module, parent);
}

// Build writer for the late kind. It turns the entry's "tag" into one comment line and leaves
// error as it is, so tag "late" gives "// late late\n", the exact text formAndBuildWriter expects.
QString lateWriter(const Node* entry, QString* error) {
    return QStringLiteral("// late %1\n").arg(entry->c(QStringLiteral("tag"))->getString());
}

/// A kind registered while the plug-in loads, before any dashboard exists.
bool registerEarly() {
    // configWidget and programWriter stay unset, so formAndBuildWriter can check that early gets
    // no form and adds nothing to the build.
    xcustom::BlockKind kind;
    kind.key = QStringLiteral("early");
    kind.item = &plainItem;
    // The overlay sets only param.count 3 and the rect height 40; templates checks that the rest,
    // such as rect.w 480 and the label text, still comes from the common template.
    kind.overlay = QJsonObject{
        {QStringLiteral("param"), QJsonObject{{QStringLiteral("count"), 3}}},
        {QStringLiteral("_p"), QJsonObject{{QStringLiteral("graphics"),
                                            QJsonObject{{QStringLiteral("rect"), QJsonObject{{"h", 40}}}}}}}};
    // This form of the call returns only success or failure; main ends the run with 1 when it
    // fails.
    return xcustom::registerKind(kind);
}

// Collects each entry's item data, the kind key, rather than its shown label, so the check does
// not depend on the labels' wording.
QStringList listed(const ModuleDialog& dialog) {
    QStringList names;
    for (int i = 0; i < dialog.kindBox()->count(); ++i)
        names.append(dialog.kindBox()->itemData(i).toString());
    return names;
}

// Concatenates every built-in template as compact JSON, in BuiltIn order. Two snapshots compare
// equal only if registering or refusing a kind left every built-in template as it was.
QByteArray builtInTemplates() {
    QByteArray text;
    for (const QString& key : BuiltIn)
        text +=
            QJsonDocument(kindTemplates()->c(key)->exportToJson().toObject()).toJson(QJsonDocument::Compact);
    return text;
}

} // namespace

// Qt Test runs the slots in declaration order and they share one global registry. templates and
// formAndBuildWriter read the "late" kind registered by the slot before them, and refusals finds
// "early" already taken.
class TestKindRegistry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void kindsRegisteredBeforeAndAfterTheDashboard();
    void templates_data();
    void templates();
    void formAndBuildWriter();
    void refusals_data();
    void refusals();
};

void TestKindRegistry::initTestCase() {
    // Relative paths resolve under the temporary directory from here on.
    QDir::setCurrent(QDir::tempPath());
    QVERIFY(fixture::widget());
    // fixture::widget() makes the dashboard; by then the early kind, registered in main before the
    // application existed, must already sit after the built-ins.
    QCOMPARE(kindTemplates()->cmobjNames(), BuiltIn + QStringList({"early"}));
}

void TestKindRegistry::kindsRegisteredBeforeAndAfterTheDashboard() {
    // Snapshot taken before the late kind is added, compared again once it is in.
    const QByteArray before = builtInTemplates();
    xcustom::BlockKind kind;
    kind.key = QStringLiteral("late");
    kind.item = &plainItem;
    kind.configWidget = &plainForm;
    kind.programWriter = &lateWriter;
    QString error;
    // The overlay gives only a tag, the label's text and its rect.y, and one button. templates
    // checks that the common template fills in the rest, e.g. label.text.rect.w stays 76. QVERIFY2
    // prints the returned error if the call fails.
    QVERIFY2(xcustom::registerKind(kind, QByteArray(R"({
        "tag": "late note",
        "_p": { "graphics": {
            "label": { "text": { "rect": { "y": 30 }, "str": "Late" } },
            "buttons": [ { "enable": true, "text": { "str": "go" } } ] } } })"),
                                   &error),
             qPrintable(error));

    // Added at once, after the built-in kinds and the early one, which stay as they were.
    QCOMPARE(kindTemplates()->cmobjNames(), BuiltIn + QStringList({"early", "late"}));
    QCOMPARE(builtInTemplates(), before);
    // The factory holds ten names before the plug-in kinds: the nine built-ins and one more.
    // mid(10) therefore leaves only early and late, in registration order.
    QCOMPARE(xcustom::moduleFactory().mobj()->cmobjNames().mid(BuiltIn.size() + 1),
             QStringList({"early", "late"}));
    // A dialog made after the late registration lists the new kind. Selecting it fills the tag
    // field from its template's "tag" value.
    ModuleDialog dialog;
    QCOMPARE(listed(dialog), BuiltIn + QStringList({"early", "late"}));
    dialog.selectKind(QStringLiteral("late"));
    QCOMPARE(dialog.tagEdit()->text(), QStringLiteral("late note"));
}

void TestKindRegistry::templates_data() {
    // Each row names a dotted path into the template node and the value expected there, as a
    // string; "#0" picks the first element of an array.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("early: its parameter") << "early.param.count"
                                          << "3";
    QTest::newRow("early: its bar height") << "early._p.graphics.rect.h"
                                           << "40";
    // 480 is absent from the early overlay, so the row shows the common rect width kept beside the
    // overlaid height 40.
    QTest::newRow("early: the common width beside it") << "early._p.graphics.rect.w"
                                                       << "480";
    QTest::newRow("early: the common label") << "early._p.graphics.label.text.str"
                                             << "unknown";
    QTest::newRow("late: its label text") << "late._p.graphics.label.text.str"
                                          << "Late";
    QTest::newRow("late: its part of a rectangle") << "late._p.graphics.label.text.rect.y"
                                                   << "30";
    // The overlay's rect held only y 30; the w of 76 shows the merge kept the other members of the
    // common rectangle.
    QTest::newRow("late: the common rest of it") << "late._p.graphics.label.text.rect.w"
                                                 << "76";
    QTest::newRow("late: its button") << "late._p.graphics.buttons.#0.text.str"
                                      << "go";
}

void TestKindRegistry::templates() {
    QFETCH(QString, path);
    QFETCH(QString, value);
    const Node* node = kindTemplates()->r(path);
    // A missing path is caught first, so the failure reports the path itself rather than a value
    // mismatch.
    QVERIFY2(!node->isEmptyMobj(), qPrintable(path));
    QCOMPARE(node->get().toString(), value);
}

void TestKindRegistry::formAndBuildWriter() {
    Node pages;
    // A bare tree shaped page0.modules, with one entry each for early, late and comment. Each
    // entry's key and tag are its kind name, which is all blockPrograms reads here.
    Node* modules =
        pages.append(nullptr, QStringLiteral("page0"))->append(nullptr, QStringLiteral("modules"));
    for (const char* key : {"early", "late", "comment"}) {
        Node* entry = modules->append(nullptr, QLatin1String(key));
        entry->set(nullptr, QStringLiteral("key"), QLatin1String(key), true);
        entry->set(nullptr, QStringLiteral("tag"), QLatin1String(key), true);
    }
    // Only the kind that brought a writer adds to the definitions module.
    QStringList errors;
    // Of the three entries only late has a writer. Its template "// late %1\n" with tag "late"
    // gives the whole output, and errors stays empty.
    QCOMPARE(Definitions::blockPrograms(&pages, &errors), QStringLiteral("// late late\n"));
    QCOMPARE(errors, QStringList());

    std::unique_ptr<BaseModule> late(
        xcustom::moduleFactory().create(QStringLiteral("late"), modules->c(1), nullptr));
    QVERIFY(late);
    // Declared after late, so it is destroyed first and never outlives the module it points to.
    std::unique_ptr<BaseModuleConfigWidget> form(
        xcustom::configWidgetFactory().create(QStringLiteral("late"), late.get(), nullptr));
    QVERIFY(form);
    QCOMPARE(form->module(), late.get());
    // early was registered without configWidget, so no form factory holds its key.
    QVERIFY(!xcustom::configWidgetFactory().contains(QStringLiteral("early")));
}

void TestKindRegistry::refusals_data() {
    // Every row must be refused. "fresh" is a valid, unused key, so in those rows only the missing
    // item or the bad overlay can cause the refusal.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("item");
    QTest::addColumn<QByteArray>("overlay");
    QTest::newRow("empty key") << "" << true << QByteArray("{}");
    QTest::newRow("dotted key") << "a.b" << true << QByteArray("{}");
    QTest::newRow("key with a space") << "a b" << true << QByteArray("{}");
    QTest::newRow("key starting with a digit") << "1st" << true << QByteArray("{}");
    QTest::newRow("a built-in kind") << "comment" << true << QByteArray("{}");
    QTest::newRow("the plain block") << "base" << true << QByteArray("{}");
    QTest::newRow("a plug-in's kind") << "early" << true << QByteArray("{}");
    QTest::newRow("no item") << "fresh" << false << QByteArray("{}");
    QTest::newRow("broken JSON") << "fresh" << true << QByteArray("{\"param\": ");
    QTest::newRow("JSON that is no object") << "fresh" << true << QByteArray("[1, 2]");
}

void TestKindRegistry::refusals() {
    QFETCH(QString, key);
    QFETCH(bool, item);
    QFETCH(QByteArray, overlay);
    // Snapshots taken before the attempt. For keys that are already taken, such as "comment" or
    // "early", a form or writer may already exist, so the later checks ask for no change rather
    // than for absence.
    const QStringList kinds = xcustom::moduleFactory().mobj()->cmobjNames();
    const QStringList made = kindTemplates()->cmobjNames();
    const QByteArray before = builtInTemplates();
    const bool hadForm = xcustom::configWidgetFactory().contains(key);
    const bool hadWriter = xcustom::programWriters().contains(key);
    xcustom::BlockKind kind;
    kind.key = key;
    // Only the "no item" row leaves item null. Form and writer are always set, so a refusal must
    // keep them out of their registries too.
    kind.item = item ? &plainItem : nullptr;
    kind.configWidget = &plainForm;
    kind.programWriter = &lateWriter;
    QString error;
    // Refused calls must both return false and explain why in error.
    QVERIFY(!xcustom::registerKind(kind, overlay, &error));
    QVERIFY(!error.isEmpty());
    // Nothing half-registered.
    QCOMPARE(xcustom::moduleFactory().mobj()->cmobjNames(), kinds);
    QCOMPARE(kindTemplates()->cmobjNames(), made);
    QCOMPARE(builtInTemplates(), before);
    QCOMPARE(xcustom::configWidgetFactory().contains(key), hadForm);
    QCOMPARE(xcustom::programWriters().contains(key), hadWriter);
}

int main(int argc, char** argv) {
    // Registers before QApplication is built, as a plug-in loaded with the host would; a failure
    // is reported only once the application exists.
    const bool early = registerEarly();
    QApplication app(argc, argv);
    if (!early)
        return 1;
    TestKindRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xcustom_kindregistry.moc"
