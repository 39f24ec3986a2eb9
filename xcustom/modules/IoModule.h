#pragma once

#include <xcustom/BaseModule.h>

/// One digital signal of the controller: shows its name and state, its button switches it.
class XCUSTOM_EXPORT IoModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(IoModule)
public:
    IoModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    void refreshState() override;
};
