/*
 * Edits a move block's parameters: motion type, speed, zone, and the point and offset of waypoint
 * 0. The constructor builds the form in code, hides the controls for several waypoints, and fills
 * the point list from the dashboard's point definitions in `m_points`. `load()` copies the
 * parameters into the widgets and calls `showPoint(0)`. `save()` writes them back and calls
 * `savePoint(0)`. The posture buttons open a `RefreshPostureDialog` whose acceptance reaches
 * `acceptPosture()`, which adds or renames a combo item. "Move here" opens a `MoveToDialog` on
 * waypoint `m_index`, the index set by `showPoint()`.
 */
#include <xcustom/MoveMcWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/BlockContext.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/MotionSession.h>
#include <xcustom/MoveModule.h>
#include <xcustom/MoveToDialog.h>
#include <xcustom/RefreshPostureDialog.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/XNode.h>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using vx::Node;

namespace {

// The order matches the type combo's items (J, L, C), so a combo index maps to the stored type
// code and back.
const QStringList Types{QStringLiteral("j"), QStringLiteral("l"), QStringLiteral("c")};

QLabel* label(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Returns the widget it names, so creating, naming and assigning fit in one expression.
template <typename T> T* named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

MoveMcWidget::MoveMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent)
    , m_points(vexa::m(QStringLiteral("xcustom.dashboard.define.point"))) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_cmbType = named(new QComboBox(this), QStringLiteral("cmbType"));
    m_cmbType->addItems({tr("Move J"), tr("Move L"), tr("Move C")});
    m_cmbSpeed = named(new QComboBox(this), QStringLiteral("cmbSpeed"));
    for (int v : MotionSession::speeds())
        m_cmbSpeed->addItem(MoveModule::speedName(v));
    // Until `load()` picks the stored speed, the 17th entry of `MotionSession::speeds()` is
    // selected.
    m_cmbSpeed->setCurrentIndex(16);
    m_cmbZone = named(new QComboBox(this), QStringLiteral("cmbZone"));
    m_cmbZone->addItem(tr("fine"));
    // Item 0 is "fine", which stands for zone 0; the listed zones follow as "z1", "z5" and so on.
    for (int z : {1, 5, 10, 15, 20, 30, 40, 50, 60, 80, 100, 150, 200})
        m_cmbZone->addItem(MoveModule::zoneName(z));
    // Index 8 is the ninth item: "fine", z1, z5, z10, z15, z20, z30, z40, then z50.
    m_cmbZone->setCurrentIndex(8);
    grid->addWidget(label(this, QStringLiteral("label"), tr("Type")), 0, 0);
    grid->addWidget(m_cmbType, 0, 1, 1, 2);
    grid->addWidget(label(this, QStringLiteral("label_4"), tr("Motion")), 1, 0);
    grid->addWidget(m_cmbSpeed, 1, 1);
    grid->addWidget(m_cmbZone, 1, 2);
    auto* rdbSingle = named(new QRadioButton(tr("Single"), this), QStringLiteral("rdbSinglePoint"));
    rdbSingle->setChecked(true);
    auto* rdbMultiple = named(new QRadioButton(tr("Multiple"), this), QStringLiteral("rdbMultiplePoints"));
    auto* list = named(new QListWidget(this), QStringLiteral("listWidget"));
    grid->addWidget(label(this, QStringLiteral("label_3"), tr("Waypoints")), 2, 0);
    grid->addWidget(rdbSingle, 2, 1);
    grid->addWidget(rdbMultiple, 2, 2);
    layout->addLayout(grid);
    layout->addWidget(list);

    auto* frame = named(new QFrame(this), QStringLiteral("frame"));
    auto* frameLayout = new QGridLayout(frame);
    m_cmbPointName = named(new QComboBox(frame), QStringLiteral("cmbPointName"));
    m_cmbPointName->setEditable(true);
    auto* cmbPointDim = named(new QComboBox(frame), QStringLiteral("cmbPointDim"));
    auto* btnNewPoint = named(new QPushButton(QStringLiteral("+"), frame), QStringLiteral("btnNewPoint"));
    auto* btnRefreshPoint =
        named(new QPushButton(tr("Refresh to current"), frame), QStringLiteral("btnRefreshPoint"));
    auto* btnEditPoint = named(new QPushButton(tr("Edit manually"), frame), QStringLiteral("btnEditPoint"));
    frameLayout->addWidget(label(frame, QStringLiteral("label_5"), tr("Point")), 0, 0);
    frameLayout->addWidget(m_cmbPointName, 0, 1);
    frameLayout->addWidget(cmbPointDim, 0, 2);
    frameLayout->addWidget(btnNewPoint, 0, 3);
    frameLayout->addWidget(btnRefreshPoint, 1, 0, 1, 2);
    frameLayout->addWidget(btnEditPoint, 1, 2, 1, 2);
    layout->addWidget(frame);

    auto* offsets = named(new QWidget(this), QStringLiteral("widget"));
    auto* offsetLayout = new QVBoxLayout(offsets);
    auto* radios = new QHBoxLayout;
    m_rdbNone = named(new QRadioButton(tr("None"), offsets), QStringLiteral("rdbOffsetNone"));
    m_rdbNone->setChecked(true);
    m_rdbXyz = named(new QRadioButton(QStringLiteral("XYZ"), offsets), QStringLiteral("rdbOffsetXyz"));
    m_rdbXyzAbc =
        named(new QRadioButton(QStringLiteral("XYZ + ABC"), offsets), QStringLiteral("rdbOffsetXyzAbc"));
    radios->addWidget(label(offsets, QStringLiteral("label_6"), tr("Offset")));
    radios->addWidget(m_rdbNone);
    radios->addWidget(m_rdbXyz);
    radios->addWidget(m_rdbXyzAbc);
    offsetLayout->addLayout(radios);
    m_glOffs = new QGridLayout;
    m_glOffs->setObjectName(QStringLiteral("glOffs"));
    m_glOffs->addWidget(label(offsets, QStringLiteral("label_7"), QStringLiteral("XYZ(mm)")), 0, 0);
    m_glOffs->addWidget(label(offsets, QStringLiteral("label_11"), QStringLiteral("ABC(°)")), 1, 0);
    const QString fields = QStringLiteral("XYZABC");
    // X, Y, Z land in row 0 and A, B, C in row 1, in columns 1 to 3 beside the labels in column 0;
    // for example i = 4 gives row 1, column 2 (B). `changeOffs()` relies on this row split.
    for (int i = 0; i < 6; ++i) {
        m_offsets.append(named(new QLineEdit(offsets), QStringLiteral("edtOffset") + fields.at(i)));
        m_glOffs->addWidget(m_offsets.last(), i / 3, 1 + i % 3);
    }
    offsetLayout->addLayout(m_glOffs);
    layout->addWidget(offsets);
    auto* btnMoveHere = named(new QPushButton(tr("Move here"), this), QStringLiteral("btnMoveHere"));
    layout->addWidget(btnMoveHere);
    layout->addStretch();

    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setView(new QListView(combo));
    // The form only ever loads and saves waypoint 0, so the controls for choosing among several
    // waypoints stay hidden and disabled.
    rdbSingle->setEnabled(false);
    rdbSingle->hide();
    rdbMultiple->setEnabled(false);
    rdbMultiple->hide();
    list->hide();
    cmbPointDim->hide();

    // Each item shows the point's tag, or its node name when the tag is empty, and carries the
    // node name as its data, which `currentPointName()` returns.
    for (Node* point : m_points->cmobjs()) {
        const QString tag = point->c(QStringLiteral("tag"))->getString();
        m_cmbPointName->addItem(tag.isEmpty() ? point->name() : tag, point->name());
    }

    connect(btnNewPoint, &QPushButton::clicked, this, &MoveMcWidget::newPosture);
    connect(btnRefreshPoint, &QPushButton::clicked, this, &MoveMcWidget::refreshPosture);
    connect(btnEditPoint, &QPushButton::clicked, this, &MoveMcWidget::editPosture);
    connect(btnMoveHere, &QPushButton::clicked, this, &MoveMcWidget::moveToPosture);
    // `toggled` also fires on the `setChecked()` calls in `showPoint()`, which only re-enables the
    // fields. `clicked` fires only on a user's click, so loading the form never saves it.
    for (QRadioButton* radio : {m_rdbNone, m_rdbXyz, m_rdbXyzAbc}) {
        connect(radio, &QRadioButton::toggled, this, &MoveMcWidget::changeOffs);
        // A choice of offset is an edit like any other: it is kept at once.
        connect(radio, &QRadioButton::clicked, this, [this] {
            save();
            if (this->module())
                this->module()->refresh();
        });
    }
    // None starts checked, so every offset field and label begins disabled.
    changeOffs();
    connectAutoSave(this);
}

Node* MoveMcWidget::waypoint(int index) const {
    // Without a module, callers get the empty node, from which every read yields nothing.
    return module() ? module()->param()->r(QStringLiteral("waypoints"))->c(index) : vexa::m().emptyMobj();
}

QString MoveMcWidget::currentPointName() const {
    const int index = m_cmbPointName->currentIndex();
    // The chosen item's data is used only while the edit text still equals that item's text. For
    // example, an item "Home" holding "p3" gives "p3", while typing "p9" over it gives "p9".
    if (index >= 0 && m_cmbPointName->currentText() == m_cmbPointName->itemText(index))
        return m_cmbPointName->itemData(index).toString();
    return m_cmbPointName->currentText();
}

void MoveMcWidget::changeOffs() {
    const bool xyz = m_rdbXyz->isChecked() || m_rdbXyzAbc->isChecked();
    const bool abc = m_rdbXyzAbc->isChecked();
    // Column 0 holds the row's label, so the labels are enabled and disabled with their fields.
    for (int c = 0; c < 4; ++c) {
        if (QLayoutItem* item = m_glOffs->itemAtPosition(0, c))
            item->widget()->setEnabled(xyz);
        if (QLayoutItem* item = m_glOffs->itemAtPosition(1, c))
            item->widget()->setEnabled(abc);
    }
}

bool MoveMcWidget::load() {
    if (!module())
        return true;
    Node* p = module()->param();
    // An unknown or empty stored type gives -1, which leaves the combo with no selection.
    m_cmbType->setCurrentIndex(Types.indexOf(p->c(QStringLiteral("type"))->getString()));
    // A speed with no matching item also gives -1. `Qt::MatchFixedString` compares without regard
    // to case.
    m_cmbSpeed->setCurrentIndex(m_cmbSpeed->findText(
        MoveModule::speedName(p->r(QStringLiteral("motion.speed"))->getInt()), Qt::MatchFixedString));
    const int zone = p->r(QStringLiteral("motion.zone"))->getInt();
    // Zone 0 is mapped straight to the "fine" item at index 0.
    m_cmbZone->setCurrentIndex(
        zone == 0 ? 0 : m_cmbZone->findText(MoveModule::zoneName(zone), Qt::MatchFixedString));
    showPoint(0);
    return true;
}

void MoveMcWidget::showPoint(int index) {
    m_index = index;
    Node* w = waypoint(index);
    const QString name = w->c(QStringLiteral("name"))->getString();
    // A name that is a defined point is selected by its data; any other name, such as one no
    // longer defined, is shown as typed text.
    if (m_points->hasCmobj(name))
        m_cmbPointName->setCurrentIndex(m_cmbPointName->findData(name));
    else
        m_cmbPointName->setEditText(name);
    // Stored rotation wins and selects XYZ + ABC; translation alone selects XYZ; neither selects
    // None.
    if (w->r(QStringLiteral("offs.rot"))->isEmptyMobj() == false)
        m_rdbXyzAbc->setChecked(true);
    else if (!w->r(QStringLiteral("offs.trans"))->isEmptyMobj())
        m_rdbXyz->setChecked(true);
    else
        m_rdbNone->setChecked(true);
    // Field i reads "offs.trans.#i" for i < 3 and "offs.rot.#(i-3)" otherwise, so i = 4 reads
    // "offs.rot.#1". A missing entry shows as an empty field.
    for (int i = 0; i < 6; ++i)
        m_offsets.at(i)->setText(w->r(QStringLiteral("offs.%1.#%2")
                                          .arg(i < 3 ? QStringLiteral("trans") : QStringLiteral("rot"))
                                          .arg(i % 3))
                                     ->getString());
}

bool MoveMcWidget::save() {
    if (!module())
        return true;
    Node* p = module()->param();
    const int type = m_cmbType->currentIndex();
    // With no type selected (index -1), an empty type is stored, and `MoveModule::build()` then
    // writes no move lines.
    p->set(this, QStringLiteral("type"), type >= 0 && type < Types.size() ? Types.at(type) : QString(), true);
    // `numberOfName()` drops the first character and parses the rest, so "v100" gives 100 and
    // "fine" fails to parse and gives 0, which is the stop zone.
    p->set(this, QStringLiteral("motion.speed"), MoveModule::numberOfName(m_cmbSpeed->currentText()), true);
    p->set(this, QStringLiteral("motion.zone"), MoveModule::numberOfName(m_cmbZone->currentText()), true);
    savePoint(0);
    return true;
}

void MoveMcWidget::savePoint(int index) {
    if (!module())
        return;
    Node* waypoints = module()->param()->r(QStringLiteral("waypoints"));
    // A block without waypoints gets the list created first.
    if (waypoints->isEmptyMobj()) {
        module()->param()->insert(this, QStringLiteral("waypoints"), true);
        waypoints = module()->param()->r(QStringLiteral("waypoints"));
    }
    // Empty entries are appended until `index` exists; saving index 0 into an empty list appends
    // exactly one.
    while (waypoints->cmobjCount() <= index)
        waypoints->append(this, QString());
    Node* w = waypoints->c(index);
    w->set(this, QStringLiteral("name"), currentPointName(), true);
    // Choosing None removes the whole offset, so `showPoint()` later finds neither part and
    // selects None again.
    if (m_rdbNone->isChecked()) {
        w->remove(this, QStringLiteral("offs"));
        return;
    }
    // Writes the three field texts, as strings, into a list at `path`: from 0 takes X, Y, Z, and
    // from 3 takes A, B, C.
    auto writeList = [this, w](const QString& path, int from) {
        Node* list = vx::createNodeAt(w, path);
        list->setList(true);
        for (int i = 0; i < 3; ++i)
            list->set(this, Node::mIndex(i), m_offsets.at(from + i)->text(), true);
    };
    writeList(QStringLiteral("offs.trans"), 0);
    if (m_rdbXyzAbc->isChecked()) {
        writeList(QStringLiteral("offs.rot"), 3);
    } else {
        // XYZ alone removes any rotation left from before, so the next load shows XYZ rather than
        // XYZ + ABC.
        w->r(QStringLiteral("offs"))->remove(this, QStringLiteral("rot"));
    }
}

void MoveMcWidget::newPosture() {
    // New passes no point name. Refresh and edit pass the current one and differ only in the first
    // flag.
    auto* dialog = new RefreshPostureDialog(true, QString(), context()->service(), this);
    connect(dialog, &QDialog::accepted, this, &MoveMcWidget::acceptPosture);
    dialog->show();
}

void MoveMcWidget::refreshPosture() {
    auto* dialog = new RefreshPostureDialog(false, currentPointName(), context()->service(), this);
    connect(dialog, &QDialog::accepted, this, &MoveMcWidget::acceptPosture);
    dialog->show();
}

void MoveMcWidget::editPosture() {
    auto* dialog = new RefreshPostureDialog(true, currentPointName(), context()->service(), this);
    connect(dialog, &QDialog::accepted, this, &MoveMcWidget::acceptPosture);
    dialog->show();
}

void MoveMcWidget::moveToPosture() {
    if (!module())
        return;
    // The dialog takes the waypoint's stored name, not the combo's text, so it moves to the point
    // the document holds.
    Node* w = waypoint(m_index);
    const DashboardDocument* document = context()->document();
    auto* dialog = new MoveToDialog(module()->param(), w->c(QStringLiteral("name"))->getString(),
                                    context()->service(), document ? document->openPath() : QString(), this);
    connect(dialog, &MoveToDialog::pointerCleared, context(), &BlockContext::notify);
    dialog->setOffset(w->c(QStringLiteral("offs")));
    dialog->show();
}

void MoveMcWidget::acceptPosture() {
    // The dialog registered as `BaseUniqueDialog::current()` is preferred; the signal's sender is
    // the fallback.
    auto* dialog = qobject_cast<RefreshPostureDialog*>(BaseUniqueDialog::current());
    if (!dialog)
        dialog = qobject_cast<RefreshPostureDialog*>(sender());
    if (!dialog)
        return;
    Node* point = dialog->point();
    const QString tag = point->c(QStringLiteral("tag"))->getString();
    const QString text = tag.isEmpty() ? point->name() : tag;
    // A point from the point definitions whose child index differs from the selected item's index
    // is taken as new and appended. Otherwise the selected item is renamed to the point's tag or
    // name. This comparison assumes the combo lists the points in their definition order.
    if (point->indexInPmobj() != m_cmbPointName->currentIndex() && point->parentMobj() == m_points) {
        m_cmbPointName->addItem(text, point->name());
        m_cmbPointName->setCurrentIndex(m_cmbPointName->count() - 1);
        autoSaveAll(); // the block naming its new point is an edit of its own, which undo takes back

    } else {
        m_cmbPointName->setItemText(m_cmbPointName->currentIndex(), text);
    }
}
