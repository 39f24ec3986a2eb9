#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

#include <vexa/core/ModuleObject.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
namespace zuno {
class DoubleSpin;
}

/// The variable block's form: the variable, its unit, the step of its buttons or a fixed value to show.
class XCUSTOM_EXPORT VarMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    VarMcWidget(BaseModule* module, QWidget* parent = nullptr);

    bool load() override;
    bool save() override;

private slots:
    void acceptVar();
    void newVar();
    void editVar();

private:
    QString currentName() const;

    vx::Node* m_vars = nullptr;
    QComboBox* m_cmbName = nullptr;
    QLineEdit* m_edtUnit = nullptr;
    QCheckBox* m_chbStep = nullptr;
    zuno::DoubleSpin* m_dspnStep = nullptr;
    QCheckBox* m_chbEquals = nullptr;
    QLineEdit* m_edtEquals = nullptr;
};
