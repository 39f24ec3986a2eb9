#pragma once

#include <xcustom/BaseModule.h>

/*!
 * One digital signal of the controller: shows its name and state, its button switches it. The state shown
 * is the controller's, read at each (re)connection; while the controller does not answer it is unknown.
 * Without a controller service at all the block shows the state the document last stored.
 */
class XCUSTOM_EXPORT IoModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(IoModule)
public:
    IoModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    void refreshState() override;
    /// The signal's state as the controller last told it: 0 or 1, -1 when not known.
    int liveState() const { return m_live; }

protected:
    void contextChanged() override;

private:
    void connectionChanged(bool reachable);
    void readLive();

    int m_live = -1;
    bool m_reachable = true;
};
