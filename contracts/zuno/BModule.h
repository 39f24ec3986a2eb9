#pragma once

#include <vexa/zuno/VexaZunoGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace zuno {

/*!
 * A lifecycle module: a name, an optional widget, a bound tree node and an ordered list of submodules.
 *
 * The lifecycle runs setup, init, render and idle in that order, each over the whole module tree, and ends
 * with detach. A start call runs one step on a module and its submodules in this order:
 *
 *   1. the module's own step (setup(), init(), ...); the module is in the new state from here on;
 *   2. the step on each submodule, in list order, recursively;
 *   3. the module's after-step (afterSetup(), afterInit(), ...).
 *
 * So a parent's after-step sees every submodule through the step, and a module that the after-step creates
 * is brought to the parent's state with addSubmodule() and runToState(parent->moduleState()). Each module
 * runs each step at most once: a submodule already at or past the step is skipped (its own submodules are
 * still visited, so one left behind catches up). A module that missed earlier steps runs them first, so the
 * order setup < init < render < idle always holds. Submodules that the module's own step (or a submodule's
 * step) adds without runToState() are taken along by the same start call; those that the after-step adds
 * need runToState().
 *
 * startDetach() runs beforeDetach() on the module, detaches its submodules last first, then runs detach():
 * modules are torn down in the reverse of the order in which they were brought up.
 *
 * Every live module is found by its name with zuno::bModule(). Modules are detached before they are deleted.
 */
class VEXAZUNO_EXPORT BModule : public QObject {
    Q_OBJECT
public:
    /// Steps reached, in lifecycle order; Detached is final.
    enum ModuleState { None, Setup, Init, Render, Idle, Detached };
    Q_ENUM(ModuleState)

    explicit BModule(QObject* parent = nullptr);
    ~BModule() override;

    ModuleState moduleState() const { return m_state; }

    // ---- lifecycle ------------------------------------------------------------------------------
    void startSetup();
    void startInit();
    void startRender();
    void startIdle();
    void startDetach();
    /// Runs every step this module (and its submodules) still misses up to \a state, in order. False when
    /// \a state is Detached or the module is detached already.
    bool runToState(ModuleState state);

    // ---- submodules -----------------------------------------------------------------------------
    /// Appends \a module; a module without an owning parent object becomes a child object of this one, and
    /// one that belongs to another parent module moves here. False for null, this module, a submodule
    /// already listed, or an ancestor (no cycles).
    bool addSubmodule(BModule* module);
    /// Takes \a module out of the list without detaching or deleting it; false when it is not listed.
    bool removeSubmodule(BModule* module);
    QList<BModule*> submodules() const;
    /// The first submodule whose name() is \a name (with \a recursive: depth first), or null.
    BModule* findSubmodule(const QString& name, bool recursive = false) const;
    BModule* parentModule() const { return m_parentModule; }

    // ---- tree binding ---------------------------------------------------------------------------
    /// Binds the module to the node \a name below the root, made if missing. False for an empty name.
    bool bindMobj(const QString& name);
    /*!
     * Binds to \a name and fills the node from the JSON file \a templatePath. With \a overlay the template
     * is laid over what the node already holds: its values replace those at the same paths and nodes it
     * lacks stay. Without it the node becomes an exact copy of the template. A template that cannot be read
     * or imported is logged and gives false; the module stays bound.
     */
    bool bindMobjJson(const QString& name, const QString& templatePath, bool overlay = true);
    /// The bound node, or the empty node when unbound (or the node is gone).
    vexa::ModuleObject* mobj() const;

public slots:
    /// The module's name; the default is the object name.
    virtual QString name() const;
    /// The module's widget, or null when it has none.
    virtual QWidget* wgt() const;
    virtual void setup() {}
    virtual void afterSetup() {}
    virtual void init() {}
    virtual void afterInit() {}
    virtual void render() {}
    virtual void afterRender() {}
    virtual void idle() {}
    virtual void afterIdle() {}
    virtual void detach() {}
    virtual void beforeDetach() {}

private:
    void runStep(ModuleState step);
    void runOperation(ModuleState step);
    void runAfterOperation(ModuleState step);

    ModuleState m_state = None;
    QPointer<BModule> m_parentModule;
    QList<BModule*> m_submodules;
    QPointer<vexa::ModuleObject> m_mobj;
};

/// The live module whose name() is \a name (the earliest made when several share it), or null.
VEXAZUNO_EXPORT BModule* bModule(const QString& name);

} // namespace zuno
