#pragma once

#include <xcustom/BaseModule.h>

/// Sets the controller's program pointer to the main routine or to a routine of a file beside the document.
class XCUSTOM_EXPORT PPSetModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(PPSetModule)
public:
    PPSetModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    bool build() override;
    void refreshState() override;
};
