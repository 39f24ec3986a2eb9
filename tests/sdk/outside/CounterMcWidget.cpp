/*
 * Provides the counter block's settings form, a name field and a number field that read from and
 * write to the block's param node. The constructor builds both fields, fills them through load and
 * then hands the widget to connectAutoSave. The object names edtName and spnValue are what tests
 * use to find the fields.
 */
#include "CounterMcWidget.h"

#include <xcustom/BaseModule.h>

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

CounterMcWidget::CounterMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent) {
    auto* form = new QFormLayout(this);
    m_edtName = new QLineEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(tr("Name"), m_edtName);
    m_spnValue = new QSpinBox(this);
    m_spnValue->setObjectName(QStringLiteral("spnValue"));
    // The full int range makes sure any stored value is shown as it is and not clamped by the spin
    // box.
    m_spnValue->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    form->addRow(tr("Value"), m_spnValue);
    load();
    connectAutoSave(this);
}

bool CounterMcWidget::load() {
    const vx::Node* param = module()->param();
    m_edtName->setText(param->c(QStringLiteral("name"))->getString());
    m_spnValue->setValue(param->c(QStringLiteral("value"))->getInt());
    return true;
}

bool CounterMcWidget::save() {
    vx::Node* param = module()->param();
    // The widget itself is passed as the source of both changes.
    param->set(this, QStringLiteral("name"), m_edtName->text(), true);
    param->set(this, QStringLiteral("value"), m_spnValue->value(), true);
    return true;
}
