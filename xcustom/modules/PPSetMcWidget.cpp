/*
 * Builds the program-pointer block's form (a type combo plus path, function and line fields) and
 * copies it to and from the block's parameters. load() reads "type" and the "routine.*" entries
 * into the fields and then shows only the rows that type uses. save() writes the fields back, and
 * connectAutoSave() lets edits reach save(). The type is stored by name through Types, so the
 * combo's items and that list must stay in the same order.
 */
#include <xcustom/PPSetMcWidget.h>

#include <xcustom/BaseModule.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QSpinBox>

using vx::Node;

namespace {

// The stored names of the types, indexed like the type combo's items: 0 is "Main", 1 "Func", 2
// "Line".
const QStringList Types{QStringLiteral("Main"), QStringLiteral("Func"), QStringLiteral("Line")};

} // namespace

PPSetMcWidget::PPSetMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent) {
    resize(293, 226);
    setWindowTitle(tr("Form"));
    m_form = new QFormLayout(this);
    m_form->setObjectName(QStringLiteral("formLayout"));
    // Adds one labelled row; refreshValue() later reaches this label again through the form's
    // labelForField().
    auto add = [this](const QString& labelName, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setObjectName(labelName);
        m_form->addRow(label, field);
    };
    m_cmbType = new QComboBox(this);
    m_cmbType->setObjectName(QStringLiteral("cmbType"));
    m_cmbType->addItems({tr("PPToMain"), tr("PPToFunc"), tr("PPToLine")});
    m_cmbPath = new QComboBox(this);
    m_cmbPath->setObjectName(QStringLiteral("cmbPath"));
    m_cmbFunc = new QComboBox(this);
    m_cmbFunc->setObjectName(QStringLiteral("cmbFunc"));
    m_spbLine = new QSpinBox(this);
    m_spbLine->setObjectName(QStringLiteral("spbLine"));
    add(QStringLiteral("lblType"), tr("Type"), m_cmbType);
    add(QStringLiteral("lblPath"), tr("Path"), m_cmbPath);
    add(QStringLiteral("lblFunc"), tr("Func"), m_cmbFunc);
    add(QStringLiteral("lblLine"), tr("Line"), m_spbLine);
    for (QComboBox* combo : {m_cmbType, m_cmbPath, m_cmbFunc})
        combo->setView(new QListView(combo));
    m_cmbType->removeItem(2); // a pointer to a line is not offered in this version
    m_cmbFunc->setEditable(true);
    m_cmbPath->setEditable(true);
    // A change of type shows or hides the rows at once, not only when the form loads.
    connect(m_cmbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PPSetMcWidget::refreshValue);
    connectAutoSave(this);
}

void PPSetMcWidget::refreshValue(int index) {
    // Hides a whole row by hiding both the field and the label the form paired with it; a field
    // without a label only hides itself.
    auto row = [this](QWidget* field, bool visible) {
        field->setVisible(visible);
        if (QWidget* label = m_form->labelForField(field))
            label->setVisible(visible);
    };
    // For example, Func (1) shows path and function and hides line, while Main (0) or no selection
    // (-1) hides all three.
    row(m_cmbPath, index == 1 || index == 2);
    row(m_cmbFunc, index == 1);
    row(m_spbLine, index == 2);
}

bool PPSetMcWidget::load() {
    if (!module())
        return true;
    Node* p = module()->param();
    // A stored type missing from Types gives indexOf() -1, which clears the combo's selection;
    // save() then writes an empty type.
    m_cmbType->setCurrentIndex(Types.indexOf(p->c(QStringLiteral("type"))->getString()));
    m_cmbPath->setEditText(p->r(QStringLiteral("routine.path"))->getString());
    m_cmbFunc->setEditText(p->r(QStringLiteral("routine.func"))->getString());
    m_spbLine->setValue(p->r(QStringLiteral("routine.line"))->getInt());
    // Called directly because setCurrentIndex() emits no change signal when the index stays the
    // same, as on a second load of the same type.
    refreshValue(m_cmbType->currentIndex());
    return true;
}

bool PPSetMcWidget::save() {
    if (!module())
        return true;
    Node* p = module()->param();
    const int type = m_cmbType->currentIndex();
    // No selection is written as an empty type instead of indexing Types with -1.
    p->set(this, QStringLiteral("type"), type >= 0 ? Types.at(type) : QString(), true);
    p->set(this, QStringLiteral("routine.path"), m_cmbPath->currentText(), true);
    p->set(this, QStringLiteral("routine.func"), m_cmbFunc->currentText(), true);
    p->set(this, QStringLiteral("routine.line"), m_spbLine->value(), true);
    return true;
}
