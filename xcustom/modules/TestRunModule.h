#pragma once

#include <xcustom/BaseModule.h>

/// Starts the loaded project for a test run once the controller is idle, in manual mode and powered; stops
/// it.
class XCUSTOM_EXPORT TestRunModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(TestRunModule)
public:
    TestRunModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    bool build() override;
    /// The stop: it gets through while the start's readings are still out.
    bool worksWhileBusy(int i) const override;

private:
    void start();
    void stop();
};
