/*
 * Builds the variable block's form: an editable name combo filled from the dashboard's variable
 * definitions, a unit, an optional step and an optional value to equal. Its buttons open a
 * VarDialog to define a new variable or to edit the current one. Each combo item shows a
 * variable's tag, or its name when untagged, and carries the name as item data; currentName() maps
 * the shown text back to that name. load() and save() copy the fields to and from "name", "unit",
 * "equals" and "step", and a cleared checkbox saves an empty equals or a zero step. acceptVar()
 * brings an accepted dialog's definition back into the combo.
 */
#include <xcustom/VarMcWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/BlockContext.h>
#include <xcustom/VarDialog.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/DoubleSpin.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <cmath>

using vx::Node;

VarMcWidget::VarMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent)
    , m_vars(vexa::m(QStringLiteral("xcustom.dashboard.define.var"))) {
    setWindowTitle(tr("Form"));
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    auto* nameRow = new QHBoxLayout;
    nameRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_cmbName = new QComboBox(this);
    m_cmbName->setObjectName(QStringLiteral("cmbName"));
    m_cmbName->setEditable(true);
    auto* cmbDim = new QComboBox(this);
    cmbDim->setObjectName(QStringLiteral("cmbDim"));
    auto* btnNew = new QPushButton(tr("+"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    nameRow->addWidget(m_cmbName, 1);
    nameRow->addWidget(cmbDim);
    nameRow->addWidget(btnNew);
    auto* label2 = new QLabel(tr("Name"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    form->addRow(label2, nameRow);
    m_edtUnit = new QLineEdit(this);
    m_edtUnit->setObjectName(QStringLiteral("edtUnit"));
    auto* label4 = new QLabel(tr("Unit"), this);
    label4->setObjectName(QStringLiteral("label_4"));
    form->addRow(label4, m_edtUnit);
    m_chbStep = new QCheckBox(tr("Step"), this);
    m_chbStep->setObjectName(QStringLiteral("chbStep"));
    m_dspnStep = new zuno::DoubleSpin(this);
    m_dspnStep->setObjectName(QStringLiteral("dspnStep"));
    m_dspnStep->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_dspnStep->setDecimals(6);
    m_dspnStep->setMaximum(1000000);
    form->addRow(m_chbStep, m_dspnStep);
    m_chbEquals = new QCheckBox(tr("Equals"), this);
    m_chbEquals->setObjectName(QStringLiteral("chbEquals"));
    m_edtEquals = new QLineEdit(this);
    m_edtEquals->setObjectName(QStringLiteral("edtEquals"));
    form->addRow(m_chbEquals, m_edtEquals);
    auto* editRow = new QHBoxLayout;
    editRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* btnEdit = new QPushButton(tr("Edit Definition"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setMinimumWidth(200);
    editRow->addWidget(btnEdit);
    editRow->addStretch();
    form->addRow(editRow);

    for (QComboBox* combo : {m_cmbName, cmbDim})
        combo->setView(new QListView(combo));
    cmbDim->hide();
    for (Node* var : m_vars->cmobjs()) {
        const QString tag = var->c(QStringLiteral("tag"))->getString();
        // E.g. a definition "v_speed" tagged "Speed" shows "Speed" and stores "v_speed" as its
        // item data.
        m_cmbName->addItem(tag.isEmpty() ? var->name() : tag, var->name());
    }
    connect(btnNew, &QPushButton::clicked, this, &VarMcWidget::newVar);
    connect(btnEdit, &QPushButton::clicked, this, &VarMcWidget::editVar);
    connectAutoSave(this);
}

QString VarMcWidget::currentName() const {
    const int index = m_cmbName->currentIndex();
    // Text equal to the selected item's text means that item was picked, so its stored name is
    // returned; typed text that differs is taken as a name itself, e.g. "Speed" gives "v_speed"
    // and typing "v_other" gives "v_other".
    if (index >= 0 && m_cmbName->currentText() == m_cmbName->itemText(index))
        return m_cmbName->itemData(index).toString();
    return m_cmbName->currentText();
}

bool VarMcWidget::load() {
    if (!module())
        return true;
    Node* p = module()->param();
    const QString name = p->c(QStringLiteral("name"))->getString();
    // The search matches item data, and Qt::MatchFixedString compares without case, so a stored
    // "V_SPEED" selects the "v_speed" item; a name not in the list is shown as typed text.
    const int index = m_cmbName->findData(name, Qt::UserRole, Qt::MatchFixedString);
    if (index >= 0)
        m_cmbName->setCurrentIndex(index);
    else
        m_cmbName->setEditText(name);
    m_edtUnit->setText(p->c(QStringLiteral("unit"))->getString());
    const QString equals = p->c(QStringLiteral("equals"))->getString();
    m_edtEquals->setText(equals);
    m_chbEquals->setChecked(!equals.isEmpty());
    m_dspnStep->setValue(p->c(QStringLiteral("step"))->getDouble());
    // The step counts as set only above 0.0001 in size, so a stored 0.00005 loads with the box
    // clear and the next save() writes 0.
    m_chbStep->setChecked(std::fabs(m_dspnStep->value()) > 0.0001);
    return true;
}

bool VarMcWidget::save() {
    if (!module())
        return true;
    Node* p = module()->param();
    p->set(this, QStringLiteral("name"), currentName(), true);
    p->set(this, QStringLiteral("unit"), m_edtUnit->text(), true);
    // An unchecked equals is saved empty, and load() checks the box from non-emptiness, so the
    // state survives a round trip.
    p->set(this, QStringLiteral("equals"), m_chbEquals->isChecked() ? m_edtEquals->text() : QString(), true);
    p->set(this, QStringLiteral("step"), m_chbStep->isChecked() ? m_dspnStep->value() : 0.0, true);
    return true;
}

void VarMcWidget::newVar() {
    auto* dialog = new VarDialog(true, QString(), context()->service(), this);
    // Both dialogs end in acceptVar(), which tells a new definition from an edited one by its
    // node.
    connect(dialog, &QDialog::accepted, this, &VarMcWidget::acceptVar);
    dialog->show();
}

void VarMcWidget::editVar() {
    auto* dialog = new VarDialog(false, currentName(), context()->service(), this);
    connect(dialog, &QDialog::accepted, this, &VarMcWidget::acceptVar);
    dialog->show();
}

void VarMcWidget::acceptVar() {
    // Prefers the dialog that BaseUniqueDialog reports as current and falls back to the signal's
    // sender.
    auto* dialog = qobject_cast<VarDialog*>(BaseUniqueDialog::current());
    if (!dialog)
        dialog = qobject_cast<VarDialog*>(sender());
    if (!dialog || !dialog->node())
        return;
    Node* node = dialog->node();
    const QString tag = node->c(QStringLiteral("tag"))->getString();
    const QString text = tag.isEmpty() ? node->name() : tag;
    // Combo items follow the definitions' order, as the constructor adds them, so a node under
    // m_vars at another index than the selection is a new definition: it is appended, selected and
    // saved.
    if (node->indexInPmobj() != m_cmbName->currentIndex() && node->parentMobj() == m_vars) {
        m_cmbName->addItem(text, node->name());
        m_cmbName->setCurrentIndex(m_cmbName->count() - 1);
        autoSaveAll(); // the block naming its new variable is an edit of its own, which undo takes back
    } else {
        // An edited definition keeps its item; only the shown text changes, and the block redraws
        // for its changed definition.
        m_cmbName->setItemText(m_cmbName->currentIndex(), text);
        if (module())
            module()->refresh();
    }
}
