#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

class QLineEdit;
class QSpinBox;

/// The counter's form: the variable's name and the number the counter stands at.
class CounterMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    CounterMcWidget(BaseModule* module, QWidget* parent = nullptr);

    bool load() override;
    bool save() override;

private:
    QLineEdit* m_edtName = nullptr;
    QSpinBox* m_spnValue = nullptr;
};
