#pragma once

#include <xcustom/BaseModule.h>

/// A comment line of the program; on the page a thin separator.
class XCUSTOM_EXPORT CommentModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(CommentModule)
public:
    CommentModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    bool build() override;
};
