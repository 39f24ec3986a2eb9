#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

class QLabel;
class QSlider;

/// The test-run block's form: the speed override, kept but hidden in this version.
class XCUSTOM_EXPORT TestRunMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    TestRunMcWidget(BaseModule* module, QWidget* parent = nullptr);

    bool load() override;
    bool save() override;

private slots:
    void refreshValue(int value);

private:
    QSlider* m_sldSpeed = nullptr;
    QLabel* m_lblValue = nullptr;
};
