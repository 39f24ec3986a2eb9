/*
 * Drives each module and its submodule tree through setup, init, render and idle, then detach, and
 * keeps a process-wide list of live modules so bModule() can find one by name. The start calls all
 * funnel into runStep(), which catches up missed steps, runs the module's own operation, recurses
 * into the submodules and then runs the after-operation; runToState() calls runStep() for each
 * step up to a target. addSubmodule() and removeSubmodule() keep m_parentModule and m_submodules
 * in step, and the destructor unlinks both directions.
 */
#include <vexa/zuno/BModule.h>

#include <vexa/zuno/Registrar.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

namespace zuno {

namespace {

// Modules in the order they were made; looked up by name() on demand because name() is virtual and not yet
// the final one while a module is being constructed.
QList<BModule*>& liveModules() {
    static QList<BModule*> modules;
    return modules;
}

} // namespace

BModule::BModule(QObject* parent)
    : QObject(parent) {
    // Appended here and removed in the destructor, so bModule() sees only modules still alive, and
    // the order of appends decides which one wins when names repeat.
    liveModules().append(this);
}

BModule::~BModule() {
    liveModules().removeOne(this);
    // Unlinks both directions so no list or parent pointer is left on this module; submodules lose
    // their parent but are not deleted here.
    if (m_parentModule)
        m_parentModule->m_submodules.removeOne(this);
    for (BModule* sub : qAsConst(m_submodules))
        sub->m_parentModule = nullptr;
}

void BModule::startSetup() {
    runStep(Setup);
}

void BModule::startInit() {
    runStep(Init);
}

void BModule::startRender() {
    runStep(Render);
}

void BModule::startIdle() {
    runStep(Idle);
}

void BModule::startDetach() {
    // A second call returns here, so beforeDetach() and detach() run at most once per module.
    if (m_state == Detached)
        return;
    beforeDetach();
    // Last brought up, first torn down: a module may still lean on the ones made before it.
    const QList<BModule*> subs = m_submodules;
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        // The loop walks a copy, so a submodule removed by an earlier sibling's detach is skipped
        // rather than detached again.
        if (m_submodules.contains(*it))
            (*it)->startDetach();
    }
    detach();
    m_state = Detached;
}

bool BModule::runToState(ModuleState state) {
    // Detached is final: no step runs after it. With Idle as target this calls runStep for Setup,
    // Init, Render and Idle in turn; steps this module already took only recurse into submodules.
    if (state == Detached || m_state == Detached)
        return false;
    for (int step = Setup; step <= state; ++step)
        runStep(ModuleState(step));
    return true;
}

void BModule::runStep(ModuleState step) {
    if (m_state == Detached)
        return;
    // When false (for example state Render, step Init) only the submodules are visited, so one
    // left behind still catches up.
    const bool ownStep = m_state < step;
    if (ownStep) {
        // A module in None asked for Render recurses to Init, which recurses to Setup, so setup(),
        // init() and render() run in order, each with its own pass over the submodules and its
        // after-operation.
        if (m_state < step - 1)
            runStep(ModuleState(step - 1));
        runOperation(step);
        m_state = step;
    }
    // Walk the live list, not a copy: a step may add submodules (taken along) or remove them (skipped).
    QList<QPointer<BModule>> visited;
    for (;;) {
        BModule* next = nullptr;
        for (BModule* sub : qAsConst(m_submodules)) {
            if (!visited.contains(sub)) {
                next = sub;
                break;
            }
        }
        if (!next)
            break;
        visited.append(next);
        next->runStep(step);
    }
    // Runs only after every submodule took the step, and only when this module's own step ran in
    // this call.
    if (ownStep)
        runAfterOperation(step);
}

void BModule::runOperation(ModuleState step) {
    switch (step) {
    case Setup:
        setup();
        break;
    case Init:
        init();
        break;
    case Render:
        render();
        break;
    case Idle:
        idle();
        break;
    case None:
    case Detached:
        break;
    }
}

void BModule::runAfterOperation(ModuleState step) {
    switch (step) {
    case Setup:
        afterSetup();
        break;
    case Init:
        afterInit();
        break;
    case Render:
        afterRender();
        break;
    case Idle:
        afterIdle();
        break;
    case None:
    case Detached:
        break;
    }
}

bool BModule::addSubmodule(BModule* module) {
    if (!module || module == this || m_submodules.contains(module))
        return false;
    // Walking up the parent chain stops an ancestor from becoming a submodule, which would close a
    // cycle in the tree.
    for (const BModule* up = this; up; up = up->m_parentModule) {
        if (up == module)
            return false;
    }
    if (module->m_parentModule)
        module->m_parentModule->removeSubmodule(module);
    // QObject ownership is taken only when nobody owns the module; an existing parent object keeps
    // it.
    if (!module->parent())
        module->setParent(this);
    module->m_parentModule = this;
    m_submodules.append(module);
    return true;
}

bool BModule::removeSubmodule(BModule* module) {
    // The QObject parent is left as it is.
    if (!module || !m_submodules.removeOne(module))
        return false;
    module->m_parentModule = nullptr;
    return true;
}

QList<BModule*> BModule::submodules() const {
    return m_submodules;
}

BModule* BModule::findSubmodule(const QString& name, bool recursive) const {
    // Each submodule's subtree is searched before the next sibling, so the first match in
    // depth-first order wins.
    for (BModule* sub : m_submodules) {
        if (sub->name() == name)
            return sub;
        if (recursive) {
            if (BModule* found = sub->findSubmodule(name, true))
                return found;
        }
    }
    return nullptr;
}

bool BModule::bindMobj(const QString& name) {
    if (name.isEmpty()) {
        vexa::logE() << "<zuno> module " << this->name() << " cannot bind to a node without a name";
        return false;
    }
    m_mobj = vexa::m().regist(this, name);
    // Success means regist() gave a real node rather than the empty one.
    return !mobj()->isEmptyMobj();
}

bool BModule::bindMobjJson(const QString& name, const QString& templatePath, bool overlay) {
    if (!bindMobj(name))
        return false;
    // Read straight from the text into the tree, without a JSON value in between.
    const QByteArray text = vexa::ModuleManager::readFromBin(templatePath);
    // A failed read or import leaves the binding made by bindMobj() in place.
    if (text.isEmpty()) {
        vexa::logE() << "<zuno> cannot read the template of " << name << ": \"" << templatePath << "\"";
        return false;
    }
    if (!mobj()->importFromJsonText(this, text, true, !overlay)) {
        vexa::logE() << "<zuno> cannot fill " << name << " from the template \"" << templatePath << "\"";
        return false;
    }
    return true;
}

vexa::ModuleObject* BModule::mobj() const {
    // An unbound module, or one whose node was deleted, gets the empty node, so callers test
    // isEmptyMobj() rather than null.
    return m_mobj ? m_mobj.data() : vexa::m().emptyMobj();
}

QString BModule::name() const {
    return objectName();
}

QWidget* BModule::wgt() const {
    return nullptr;
}

BModule* bModule(const QString& name) {
    // A scan in creation order, so with duplicate names the earliest live module is returned;
    // name() is asked each time because it is virtual.
    for (BModule* module : qAsConst(liveModules())) {
        if (module->name() == name)
            return module;
    }
    return nullptr;
}

} // namespace zuno

ZUNO_REGISTER_VERSION("vexa.zuno.module", 8);
