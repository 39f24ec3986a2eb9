#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

class QComboBox;
class QFormLayout;
class QSpinBox;

/// The program-pointer block's form: to main or to a routine of a file beside the document.
class XCUSTOM_EXPORT PPSetMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    PPSetMcWidget(BaseModule* module, QWidget* parent = nullptr);

    bool load() override;
    bool save() override;

private slots:
    void refreshValue(int index);

private:
    QFormLayout* m_form = nullptr;
    QComboBox* m_cmbType = nullptr;
    QComboBox* m_cmbPath = nullptr;
    QComboBox* m_cmbFunc = nullptr;
    QSpinBox* m_spbLine = nullptr;
};
