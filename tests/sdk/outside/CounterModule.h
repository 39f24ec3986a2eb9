#pragma once

#include <xcustom/BaseModule.h>

/// The counter's block: its note, "<name> = <number>" below it, and a +1 button that counts up.
class CounterModule : public BaseModule {
public:
    CounterModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    QString displayName() const override;
    bool build() override;
    void refreshState() override;
};
