// The configuration frame beside the page: its tabs, the note, the Code and Graphics tabs, and the automatic
// saves of the kinds' forms.

#include "EditingFixture.h"

#include <vexa/core/Translator.h>

#include <xcustom/BaseModuleConfigWidget.h>
#include <xcustom/ButtonItem.h>
#include <xcustom/CodeWidget.h>
#include <xcustom/ColourButton.h>
#include <xcustom/Factories.h>
#include <xcustom/GraphicsWidget.h>
#include <xcustom/McWidget.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace fixture;

namespace {

/// A kind whose build fails (or succeeds) on demand, and whose form counts its loads and saves.
bool g_buildWorks = false;

// A kind whose build() returns whatever setScript or setLog returns, chosen by g_buildWorks. That
// global outlives each test, so any test that presses Build sets it first.
class TestModule : public BaseModule {
public:
    using BaseModule::BaseModule;
    bool build() override {
        return g_buildWorks ? setScript(QStringLiteral("MoveJ home_j")) : setLog(QStringLiteral("no point"));
    }
};

// A form with one field of each editor kind that connectAutoSave is expected to hook: a line edit,
// a plain combo, an editable combo, a check box, a spin box, a line edit inside a group box, and a
// line edit under a widget with no layout. The counters let the tests see each load and save the
// frame triggers.
class TestForm : public BaseModuleConfigWidget {
public:
    // Counts load() calls; tabsFollowTheKind expects exactly one after the frametest block is
    // selected.
    int loads = 0;
    // Counts saves; autoSaveReachesEveryField expects one per edited hooked field and none for
    // loose.
    int saves = 0;
    QLineEdit* edit = nullptr;
    QLineEdit* nested = nullptr;
    QComboBox* combo = nullptr;
    QComboBox* editableCombo = nullptr;
    QCheckBox* check = nullptr;
    QSpinBox* spin = nullptr;
    QLineEdit* loose = nullptr;

    // Every field is built before connectAutoSave(this) at the end, so each of them already exists
    // when the form is walked.
    TestForm(BaseModule* module, QWidget* parent)
        : BaseModuleConfigWidget(module, parent) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit = new QLineEdit(this));
        layout->addWidget(combo = new QComboBox(this));
        // Two items, so the activated(1) that the test emits names an index that exists.
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        layout->addWidget(editableCombo = new QComboBox(this));
        // Only an editable combo has a lineEdit(); Qt returns null otherwise, and the test emits
        // editingFinished on that line edit.
        editableCombo->setEditable(true);
        layout->addWidget(check = new QCheckBox(this));
        layout->addWidget(spin = new QSpinBox(this));
        // The group box has its own layout, so nested sits one layout level deeper than the other
        // fields.
        auto* group = new QGroupBox(this);
        auto* inner = new QVBoxLayout(group);
        inner->addWidget(nested = new QLineEdit(group));
        layout->addWidget(group);
        // A widget without a layout is not walked: its line edit is not the form's.
        auto* bare = new QWidget(this);
        loose = new QLineEdit(bare);
        layout->addWidget(bare);
        connectAutoSave(this);
    }
    bool load() override {
        ++loads;
        return true;
    }
    bool save() override {
        ++saves;
        return true;
    }
};

// Set by the factory on each creation. Tests read it right after selecting block 1, where it is
// checked to be the form the frame shows.
TestForm* g_lastForm = nullptr;

// Registered below as the "frametest" form factory. The form gets the frame's parent widget, and
// the raw pointer is also kept in g_lastForm.
BaseModuleConfigWidget* createTestForm(BaseModule* module, QWidget* parent) {
    g_lastForm = new TestForm(module, parent);
    return g_lastForm;
}

// Runs at static initialisation, before main, so both factories know "frametest" when the window
// is built. The value is only a 0 that initTestCase names through Q_UNUSED.
const int registered = [] {
    xcustom::moduleFactory().regist(QStringLiteral("frametest"), &xcustom::createModule<TestModule>);
    xcustom::configWidgetFactory().regist(QStringLiteral("frametest"), &createTestForm);
    return 0;
}();

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void tabsFollowTheKind();
    void noteStoresEveryKeystroke();
    void autoSaveReachesEveryField();
    void codeTabShowsTheBuild();
    void graphicsWritesOnlyWhatDiffers();
    void colourNames_data();
    void colourNames();
    void buttonBoxesFollowTheBlock();
    void buttonBoxesNameTheButtons();

private:
    // Clears the scene's selection first, so exactly one block is selected and the frame follows
    // it.
    BaseModule* select(int index);

    DashboardWidget* w = nullptr;
    McWidget* frame = nullptr;
    // Replaced in init() before each test; the old QTemporaryDir is destroyed, which removes its
    // directory by default.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFrame::initTestCase() {
    // The messages and menus are checked as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    Q_UNUSED(registered);
    QDir::setCurrent(QDir::tempPath());
    w = widget();
    QVERIFY(w);
    frame = w->configWidget();
    // The kinds' templates were made before this test registered its kind: it borrows the comment's.
    vexa::m(QStringLiteral("xcustom.default.template"))
        ->append(nullptr, QStringLiteral("frametest"))
        ->copyFrom(nullptr, vexa::m(QStringLiteral("xcustom.default.template.comment")), true, true);
    w->show();
}

void TestFrame::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Page 0 gets three module entries in the order comment, frametest, io, each tagged "note of
    // <key>". select(0), select(1) and select(2) rely on that order.
    std::unique_ptr<Node> doc = document(1, 0);
    Node* modules = doc->r(QStringLiteral("pages.#0.modules"));
    for (const char* key : {"comment", "frametest", "io"}) {
        Node* entry = modules->append(nullptr, QString());
        entry->set(nullptr, QStringLiteral("key"), QLatin1String(key), true);
        entry->set(nullptr, QStringLiteral("tag"), QString(QStringLiteral("note of ") + QLatin1String(key)),
                   true);
    }
    // Nothing is selected right after opening, so the frame is expected hidden.
    QVERIFY(open(doc.get(), m_dir->filePath(QStringLiteral("cell.xml"))));
    QVERIFY(frame->isHidden());
}

BaseModule* TestFrame::select(int index) {
    w->scene(0)->clearSelection();
    BaseModule* m = block(0, index);
    m->setSelected(true);
    return m;
}

void TestFrame::tabsFollowTheKind() {
    // A kind without a form opens on Graphics.
    BaseModule* comment = select(0);
    QCOMPARE(frame->module(), comment);
    QVERIFY(!frame->isHidden());
    QVERIFY(frame->infoLabel()->isHidden());
    // The name label shows the key "comment" uppercased inside an h1.
    QCOMPARE(frame->nameLabel()->text(), QStringLiteral("<h1>COMMENT</h1>"));
    // The tag written in init() for entry 0.
    QCOMPARE(frame->tagEdit()->text(), QStringLiteral("note of comment"));
    QCOMPARE(frame->checkedTab(), frame->graphicsButton());
    QVERIFY(frame->graphicsButton()->isChecked());
    QVERIFY(qobject_cast<GraphicsWidget*>(frame->content()));
    QCOMPARE(frame->content()->objectName(), QStringLiteral("wgtContent"));
    // Pressing Configuration keeps the content, with Configuration checked.
    QWidget* graphics = frame->content();
    frame->configurationButton()->click();
    QCOMPARE(frame->content(), graphics);
    QVERIFY(frame->configurationButton()->isChecked());
    QVERIFY(!frame->graphicsButton()->isChecked());

    // A kind with a form opens on it, loaded once; the tabs switch the content and exactly one is checked.
    select(1);
    // Unlike the comment block, frametest has a registered form, so the frame opens on
    // Configuration.
    QCOMPARE(frame->checkedTab(), frame->configurationButton());
    QVERIFY(dynamic_cast<TestForm*>(frame->content()));
    QCOMPARE(g_lastForm->loads, 1);
    QVERIFY(frame->content()->testAttribute(Qt::WA_StyledBackground));
    frame->codeButton()->click();
    QVERIFY(qobject_cast<CodeWidget*>(frame->content()));
    // Counts the checked tabs across all three buttons to prove they are exclusive.
    int checked = 0;
    for (QToolButton* tab : {frame->configurationButton(), frame->codeButton(), frame->graphicsButton()})
        checked += tab->isChecked();
    QCOMPARE(checked, 1);
    QVERIFY(frame->codeButton()->isChecked());

    // No module: hidden and empty.
    w->scene(0)->clearSelection();
    // Both the scene selection and the dashboard's cur_module are cleared before the frame is
    // expected hidden with no module.
    dash()->set(nullptr, QStringLiteral("cur_module"), QVariant());
    QVERIFY(frame->isHidden());
    QVERIFY(!frame->module());
    QVERIFY(!qobject_cast<CodeWidget*>(frame->content()));
}

void TestFrame::noteStoresEveryKeystroke() {
    select(0);
    // The tag node of entry 0, which is the comment block selected above.
    Node* tag = modulesOf(0)->c(0)->c(QStringLiteral("tag"));
    QSignalSpy stored(tag, &Node::changed);
    frame->tagEdit()->clear();
    QCOMPARE(stored.count(), 0); // showing or clearing in code is no edit
    QTest::keyClicks(frame->tagEdit(), QStringLiteral("xyz"));
    // One stored change per key: "xyz" gives 3 signals.
    QCOMPARE(stored.count(), 3);
    // The first signal carries "x", the value after the first key, not the final text.
    QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("x"));
    QCOMPARE(tag->getString(), QStringLiteral("xyz"));
}

void TestFrame::autoSaveReachesEveryField() {
    select(1);
    TestForm* form = g_lastForm;
    QVERIFY(form && frame->content() == form);
    // Raised once per hooked field, so each check shows that exactly one more save happened.
    int expected = 0;
    emit form->edit->editingFinished();
    QCOMPARE(form->saves, ++expected);
    emit form->nested->editingFinished();
    QCOMPARE(form->saves, ++expected);
    emit form->combo->activated(1);
    QCOMPARE(form->saves, ++expected);
    emit form->editableCombo->lineEdit()->editingFinished();
    QCOMPARE(form->saves, ++expected);
    // A click toggles the box, which counts as an edit.
    form->check->click();
    QCOMPARE(form->saves, ++expected);
    emit form->spin->editingFinished();
    QCOMPARE(form->saves, ++expected);
    emit form->loose->editingFinished();
    QCOMPARE(form->saves, expected);
}

void TestFrame::codeTabShowsTheBuild() {
    BaseModule* m = select(1);
    // Stored before the Code tab opens, so the tab has a known script to show.
    m->setScript(QStringLiteral("old text"));
    frame->codeButton()->click();
    auto* code = qobject_cast<CodeWidget*>(frame->content());
    QVERIFY(code);
    QCOMPARE(code->textEdit()->toPlainText(), QStringLiteral("old text"));
    g_buildWorks = false;
    code->buildButton()->click();
    // A failed build shows "@ Build failed: " followed by the log, here TestModule's "no point".
    QCOMPARE(code->textEdit()->toPlainText(), QStringLiteral("@ Build failed: no point"));
    // The failed build leaves the stored script as it was.
    QCOMPARE(m->script(), QStringLiteral("old text"));
    g_buildWorks = true;
    code->buildButton()->click();
    QCOMPARE(code->textEdit()->toPlainText(), QStringLiteral("MoveJ home_j"));
    // Editing the text is not storing it.
    code->textEdit()->setPlainText(QStringLiteral("typed"));
    QCOMPARE(m->script(), QStringLiteral("MoveJ home_j"));
}

void TestFrame::graphicsWritesOnlyWhatDiffers() {
    BaseModule* m = select(2);
    frame->graphicsButton()->click();
    auto* graphics = qobject_cast<GraphicsWidget*>(frame->content());
    QVERIFY(graphics);
    // The io block's own "_p" node. Its XML before any save is the reference for "nothing
    // written".
    Node* own = modulesOf(0)->c(2)->c(QStringLiteral("_p"));
    const QString before = own->exportToXmlStr();
    // The field shows the colour in words; the stored text stays as it is read.
    QCOMPARE(graphics->backgroundButton()->value(),
             m->graphics().at(QLatin1String(GraphicsWidget::BackgroundPath)).getString());
    QCOMPARE(graphics->backgroundButton()->text(), QStringLiteral("Dark grey"));
    QCOMPARE(graphics->backgroundButton()->toolTip(), QStringLiteral("#3c3c3c"));
    // The block's own node holds nothing at the background path yet, per hasRmobj.
    QVERIFY(!own->hasRmobj(QLatin1String(GraphicsWidget::BackgroundPath)));

    graphics->saveButton()->click();
    // Saving unchanged values leaves the own node's XML identical.
    QCOMPARE(own->exportToXmlStr(), before);

    // Chosen through the colour dialog, which does not hold the window; cancelled, nothing changes.
    ColourButton* line = graphics->lineButton();
    line->click();
    QPointer<QColorDialog> chooser = line->chooser();
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    chooser->setCurrentColor(QColor(200, 0, 0));
    chooser->reject();
    QTRY_VERIFY(!chooser);
    graphics->saveButton()->click();
    QCOMPARE(own->exportToXmlStr(), before);
    line->click();
    chooser = line->chooser();
    QVERIFY(chooser);
    chooser->setCurrentColor(QColor(255, 0, 0));
    chooser->accept();
    // Accepting takes the dialog's colour; QColor(255, 0, 0) becomes "#ff0000", shown as "Red".
    QCOMPARE(line->value(), QStringLiteral("#ff0000"));
    QCOMPARE(line->text(), QStringLiteral("Red"));
    graphics->saveButton()->click();
    QCOMPARE(own->r(QLatin1String(GraphicsWidget::LinePath))->getString(), QStringLiteral("#ff0000"));
    // Only the line colour differed, so the background and text paths stay out of the own node.
    QVERIFY(!own->hasRmobj(QLatin1String(GraphicsWidget::BackgroundPath)));
    QVERIFY(!own->hasRmobj(QLatin1String(GraphicsWidget::TextPath)));
    // The save is a step of the history.
    fire(QStringLiteral("edit.undo"));
    // The node is looked up again from the document after the undo.
    QVERIFY(!modulesOf(0)->c(2)->c(QStringLiteral("_p"))->hasRmobj(QLatin1String(GraphicsWidget::LinePath)));
}

void TestFrame::colourNames_data() {
    // Each row pairs a stored value with the name the button shows. "#00ff0000" is Qt's #AARRGGBB
    // form with alpha 0, and an empty value shows "None".
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name");
    // The templates' own colours, and the ends of the scales.
    QTest::newRow("block background") << "#3c3c3c"
                                      << "Dark grey";
    QTest::newRow("block line") << "#737373"
                                << "Grey";
    QTest::newRow("block text") << "#efefef"
                                << "Light grey";
    QTest::newRow("io label") << "#45933a"
                              << "Green";
    QTest::newRow("named black") << "black"
                                 << "Black";
    QTest::newRow("white") << "#ffffff"
                           << "White";
    QTest::newRow("named orange") << "orange"
                                  << "Orange";
    QTest::newRow("red") << "#ff0000"
                         << "Red";
    QTest::newRow("red below the wrap") << "#ff0033"
                                        << "Red";
    QTest::newRow("dark red") << "#800000"
                              << "Dark red";
    QTest::newRow("light blue") << "#add8e6"
                                << "Light blue";
    QTest::newRow("blue") << "#1e64ff"
                          << "Blue";
    QTest::newRow("transparent") << "#00ff0000"
                                 << "Transparent";
    QTest::newRow("no colour") << ""
                               << "None";
}

void TestFrame::colourNames() {
    QFETCH(QString, value);
    QFETCH(QString, name);
    // Built without a parent; only setValue, text and value are exercised.
    ColourButton button;
    button.setValue(value);
    QCOMPARE(button.text(), name);
    // What is stored comes back as it was read, whatever is shown.
    QCOMPARE(button.value(), value);
}

void TestFrame::buttonBoxesFollowTheBlock() {
    // The comment block has no button, the io block one: only chbBtn0 shows.
    const QList<QPair<int, QList<bool>>> rows{{0, {false, false, false}}, {2, {true, false, false}}};
    for (const auto& row : rows) {
        select(row.first);
        frame->graphicsButton()->click();
        auto* graphics = qobject_cast<GraphicsWidget*>(frame->content());
        QVERIFY(graphics);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(!graphics->buttonBox(i)->isHidden(), row.second.at(i));
    }
    BaseModule* io = select(2);
    frame->graphicsButton()->click();
    auto* graphics = qobject_cast<GraphicsWidget*>(frame->content());
    QVERIFY(!io->buttonNode(0)->isEmptyMobj());
    const int shown = io->buttons().size();
    graphics->buttonBox(0)->setChecked(false);
    graphics->saveButton()->click();
    // The user's setting is the entry's, which the document stores.
    QCOMPARE(io->ownButtonNode(0)->c(QStringLiteral("enable"))->getBool(true), false);
    QCOMPARE(io->graphics().at(QStringLiteral("graphics.buttons.#0.enable")).getBool(true), false);
    // Disabling the box and saving removes one button from the block.
    QCOMPARE(io->buttons().size(), shown - 1);
}

void TestFrame::buttonBoxesNameTheButtons() {
    // Each box is named by the text its button shows on the block, never by its index.
    BaseModule* io = select(2);
    frame->graphicsButton()->click();
    auto* graphics = qobject_cast<GraphicsWidget*>(frame->content());
    QVERIFY(graphics);
    QVERIFY(!io->buttons().isEmpty());
    const QString shown = io->buttons().at(0)->text();
    QVERIFY(shown == QLatin1String("ON") || shown == QLatin1String("OFF"));
    // Boxes are numbered from 1: box 0 reads "Button 1: " plus the ON or OFF its button shows.
    QCOMPARE(graphics->buttonBox(0)->text(), QStringLiteral("Button 1: ") + shown);
}

QTEST_MAIN(TestFrame)
#include "tst_xcustom_frame.moc"
