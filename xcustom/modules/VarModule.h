#pragma once

#include <xcustom/BaseModule.h>

/// One numeric variable of the document or the controller: shows it, and steps it with two buttons. A
/// controller variable is read at each (re)connection and shown as unknown while the controller does not
/// answer.
class XCUSTOM_EXPORT VarModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(VarModule)
public:
    VarModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    QString displayName() const override;
    void refreshState() override;
    /// Adds (\a up) or subtracts \a step: a document variable in the document, a controller one in the
    /// controller.
    void stepValue(const QString& name, const QVariant& step, bool up);

protected:
    void contextChanged() override;

private:
    /// Whether the block shows a variable of the controller (one the document does not declare).
    bool showsController() const;
    void connectionChanged(bool reachable);
    void readControllerValue();

    vx::Node* m_vars = nullptr;
    QString m_controllerValue; // as the controller last told it; empty when not known
    bool m_reachable = true;
};
