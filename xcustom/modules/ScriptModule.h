#pragma once

#include <xcustom/BaseModule.h>

/// A block of literal program text.
class XCUSTOM_EXPORT ScriptModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(ScriptModule)
public:
    ScriptModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    bool build() override;
};
