/*
 * Connects a kind's configuration form to its module. A finished edit in any field of the form
 * calls autoSaveAll(), which announces the save, writes the form back into the entry and refreshes
 * the block.
 */
#include <xcustom/BaseModuleConfigWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BlockContext.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>

BaseModuleConfigWidget::BaseModuleConfigWidget(BaseModule* module, QWidget* parent)
    : QWidget(parent)
    , m_module(module) {}

BaseModuleConfigWidget::~BaseModuleConfigWidget() = default;

BlockContext* BaseModuleConfigWidget::context() const {
    // Without a module the shared empty context is returned, so callers never get null.
    return m_module ? m_module->context() : BlockContext::none();
}

void BaseModuleConfigWidget::connectAutoSave(QObject* parent) {
    if (!parent)
        return;
    // Only direct children are scanned here. A nested widget is walked only when it has a layout,
    // so the fields of a container without one are not connected.
    for (QObject* child : parent->children()) {
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            // activated fires only on the user's choice, not on programmatic index changes, so
            // load() filling the combo does not trigger a save.
            connect(combo, qOverload<int>(&QComboBox::activated), this, &BaseModuleConfigWidget::autoSaveAll);
            if (QLineEdit* edit = combo->lineEdit())
                connect(edit, &QLineEdit::editingFinished, this, &BaseModuleConfigWidget::autoSaveAll);
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            connect(check, &QCheckBox::clicked, this, &BaseModuleConfigWidget::autoSaveAll);
        } else if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            connect(edit, &QLineEdit::editingFinished, this, &BaseModuleConfigWidget::autoSaveAll);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(child)) {
            connect(spin, &QAbstractSpinBox::editingFinished, this, &BaseModuleConfigWidget::autoSaveAll);
        } else if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->layout()) {
            connectAutoSave(widget);
        }
    }
}

void BaseModuleConfigWidget::autoSaveAll() {
    // The signal comes before save() so that listeners still see the entry as it was before the
    // write.
    emit aboutToSave();
    save();
    if (m_module)
        m_module->refresh();
}
