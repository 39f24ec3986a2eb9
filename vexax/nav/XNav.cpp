/*
 * The "xnav" module turns page keys written to its "_current" node into shown pages and keeps a
 * history for "back". init() registers the two commands and connects "_current" to
 * createBModuleCenterWidget and "back" to backToLastBMoudule. idle() writes the home page. A key
 * the centre widget holds is switched to. Any other key is built into a module by the factory, and
 * that module's widget becomes the single dynamic page; closeDynamicPage() tears it down before
 * the next one or on detach.
 */
#include <vexax/XNav.h>

#include <vexa/core/NodePaths.h>

#include "internal/XNavBackCommand.h"
#include "internal/XNavCommand.h"
#include <vexax/Nav.h>
#include <vexax/Paths.h>

#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/Factory.h>

#include <QWidget>

using vx::Node;

namespace {

const QString LogFile = QStringLiteral("./log/vexax");

// The name used in log lines: "null", then the module name, the object name, or else the class
// name.
QString changerName(const QObject* changer) {
    if (!changer)
        return QStringLiteral("null");
    if (const auto* module = qobject_cast<const zuno::BModule*>(changer))
        return module->name();
    if (!changer->objectName().isEmpty())
        return changer->objectName();
    return QString::fromLatin1(changer->metaObject()->className());
}

} // namespace

XNav::XNav(QObject* parent)
    : zuno::BModule(parent) {
    const QString name = QStringLiteral("xnav");
    bindMobjJson(name, vx::templatePath(name, QStringLiteral("vexax")), true);
}

XNav::~XNav() = default;

QStringList XNav::history() const {
    return m_history;
}

QString XNav::name() const {
    return QStringLiteral("xnav");
}

void XNav::init() {
    vexa::CommandManager* commands = vexa::command();
    commands->regist(new vx::Internal::XNavCommand(this));
    commands->regist(new vx::Internal::XNavBackCommand(this));
    connect(mobj()->c(QStringLiteral("_current")), &Node::changed, this, &XNav::createBModuleCenterWidget);
    connect(mobj()->c(QStringLiteral("back")), &Node::changed, this, &XNav::backToLastBMoudule);
}

void XNav::idle() {
    // The profile's home page takes precedence over the module's own "home".
    const QString home = vexa::m(vexa::node::profile(QStringLiteral("home")))->getString();
    if (!home.isEmpty()) {
        mobj()->set(this, QStringLiteral("_current"), home);
        return;
    }
    const QString own = mobj()->c(QStringLiteral("home"))->getString();
    if (!own.isEmpty())
        mobj()->set(this, QStringLiteral("_current"), own);
}

void XNav::detach() {
    closeDynamicPage(this);
}

void XNav::createBModuleCenterWidget(const QVariant& value, const QVariant&, QObject* changer) {
    zuno::CenterWidget* center = zuno::instantiatedCenterWidget();
    if (!center) {
        vexa::logE(LogFile) << "<xnav> No center widget!";
        return;
    }
    const QString key = value.toString();
    // Rewriting the key of the dynamic page already shown does nothing, not even in the history.
    if (m_dynamic && key == m_dynamicKey)
        return;
    // Repeats in a row are recorded once: A then A leaves [A].
    if (m_history.isEmpty() || m_history.last() != key)
        m_history.append(key);

    // "[vexa…" keys never become pages, and only the terminal key acts, but they do stay in the
    // history.
    if (key.startsWith(QLatin1String("[vexa"))) {
        if (key == QLatin1String("[vexa.terminal]"))
            vexa::m().rootMobj()->set(changer, QLatin1String(vexa::node::TerminalShow), true);
        return;
    }
    if (center->hasItem(key)) {
        center->switchTo(changer, key);
        // Switching to a page the centre widget holds closes any dynamic page.
        closeDynamicPage(changer);
        return;
    }

    const zuno::BModuleCreator creator = zuno::bfactory().get(key);
    if (!creator) {
        // An unknown key is logged and leaves the current dynamic page shown, though the key is
        // already in the history.
        vexa::logE(LogFile) << "<xnav> nav to unexsiting bmodule: " << key << " from "
                            << changerName(changer);
        return;
    }
    closeDynamicPage(changer);
    zuno::BModule* module = creator(this);
    if (!module)
        return;
    // The new module is brought to this module's own state before its widget is used.
    module->runToState(moduleState());
    if (QWidget* page = module->wgt()) {
        center->addPage(this, QLatin1String(DynamicPage), page);
        center->switchTo(this, QLatin1String(DynamicPage));
    } else {
        vexa::logW(LogFile) << "<xnav> nav to non-visible bmodule: " << key << " from "
                            << changerName(changer);
    }
    // Kept even without a widget, so the next navigation still detaches it.
    m_dynamic = module;
    m_dynamicKey = key;
}

void XNav::backToLastBMoudule(const QVariant&, const QVariant&, QObject* changer) {
    // Back needs two entries. For example, [A,B,C] drops C and takes B, leaving [A]; writing B to
    // "_current" then records it again as [A,B].
    if (m_history.size() < 2)
        return;
    m_history.removeLast();
    const QString key = m_history.takeLast();
    vx::xnav::switchTo(changer, key, true);
}

void XNav::closeDynamicPage(QObject* changer) {
    if (!m_dynamic) {
        m_dynamicKey.clear();
        return;
    }
    zuno::BModule* module = m_dynamic;
    // Guarded so that a page already deleted by its module is not deleted twice.
    QPointer<QWidget> page = module->wgt();
    if (zuno::CenterWidget* center = zuno::instantiatedCenterWidget())
        center->removeItem(changer, QLatin1String(DynamicPage), false);
    module->startDetach();
    // The module goes first, so one that deletes its own widget does so before the widget's own deferred
    // deletion; a widget nobody deletes goes with the second.
    module->deleteLater();
    if (page)
        page->deleteLater();
    m_dynamic.clear();
    m_dynamicKey.clear();
}
