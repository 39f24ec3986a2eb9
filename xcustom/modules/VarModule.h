#pragma once

#include <xcustom/BaseModule.h>

/// One numeric variable of the document or the controller: shows it, and steps it with two buttons.
class XCUSTOM_EXPORT VarModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(VarModule)
public:
    VarModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    QString displayName() const override;
    void refreshState() override;
    /// Adds (\a up) or subtracts \a step: a document variable in the document, a controller one in the
    /// controller.
    void stepValue(const QString& name, const QVariant& step, bool up);

private:
    vx::Node* m_vars = nullptr;
    QString m_controllerValue;
};
