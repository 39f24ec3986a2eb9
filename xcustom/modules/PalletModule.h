#pragma once

#include <xcustom/BaseModule.h>

/// A tray of parts with a calibration button; it does not build yet.
class XCUSTOM_EXPORT PalletModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(PalletModule)
public:
    PalletModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    bool build() override;
};
