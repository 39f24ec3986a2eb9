#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

class QComboBox;

/// The IO block's form: the signal, from the controller's list, and its state.
class XCUSTOM_EXPORT IoMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    IoMcWidget(BaseModule* module, QWidget* parent = nullptr);

    bool load() override;
    bool save() override;

private slots:
    void refreshValue(int index);

private:
    QComboBox* m_cmbName = nullptr;
    QComboBox* m_cmbValue = nullptr;
};
