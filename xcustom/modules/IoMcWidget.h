#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

#include <vexa/core/ModuleObject.h>

#include <memory>

class QComboBox;

/// The IO block's form: the signal, from the controller's list, and its state.
class XCUSTOM_EXPORT IoMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    IoMcWidget(BaseModule* module, QWidget* parent = nullptr);
    ~IoMcWidget() override;

    bool load() override;
    bool save() override;

private slots:
    void refreshValue(int index);

private:
    void fillSignals(vx::Node* answer);

    // The controller's answers land here, apart from what the blocks show.
    std::unique_ptr<vx::Node> m_signals;
    std::unique_ptr<vx::Node> m_value;
    QComboBox* m_cmbName = nullptr;
    QComboBox* m_cmbValue = nullptr;
};
