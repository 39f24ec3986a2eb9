#pragma once

#include <xcustom/BaseModule.h>

/// The frame of a procedure: its blocks go where the text holds $1.
class XCUSTOM_EXPORT GroupModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(GroupModule)
public:
    GroupModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    bool build() override;
};
