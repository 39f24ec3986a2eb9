/*
 * The plug-in root module creates its sub-modules from the factory's node under its own name,
 * starts them phase by phase and hands their widgets to the centre widget. init() registers the
 * navigation page and makes the dashboard the home page. idle() asks the dashboard to reload and
 * attaches a CloseGuard to its widget.
 */
#include <xcustom/XCustom.h>

#include <xcustom/CloseGuard.h>
#include <xcustom/DashboardWidget.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/Translator.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/Factory.h>
#include <vexax/Nav.h>
#include <vexax/Paths.h>

#include <QFile>
#include <QFontDatabase>

using vx::Node;

namespace {

const QString Self = QLatin1String(xcustom::Name);

} // namespace

XCustom::XCustom(QObject* parent)
    : zuno::BModule(parent) {
    // Font files are registered only when present at these relative paths; missing ones are
    // skipped.
    for (const char* font : {"msyh.ttc", "msyhl.ttc", "msyhbd.ttc"}) {
        const QString file = QLatin1String(font);
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
    const QString language = vexa::translator().language();
    if (vexa::Translator::translates(language))
        vexa::translator().installQMTranslator(
            vx::languagePath(QStringLiteral("xcustom_%1").arg(language), vx::Qm, Self));
    bindMobjJson(Self, vx::templatePath(Self, Self), true);
}

XCustom::~XCustom() = default;

QString XCustom::name() const {
    return Self;
}

void XCustom::setup() {
    // Each child name is joined with this module's name through Node::mName, and a null result
    // from create() is skipped.
    const QStringList names = zuno::bfactory().mobj()->r(Self)->cmobjNames();
    for (const QString& child : names) {
        if (zuno::BModule* module =
                zuno::bfactory().create(Node::mName(Self, child), static_cast<QObject*>(this)))
            addSubmodule(module);
    }
    const QList<zuno::BModule*> modules = submodules();
    // Each phase runs over every sub-module before the next phase starts, so one module's init()
    // can rely on all others having finished setup().
    for (zuno::BModule* module : modules)
        module->startSetup();
    for (zuno::BModule* module : modules)
        module->startInit();
    for (zuno::BModule* module : modules)
        module->startRender();
    for (zuno::BModule* module : modules)
        module->startIdle();

    zuno::CenterWidget* center = zuno::instantiatedCenterWidget();
    for (zuno::BModule* module : modules) {
        QWidget* widget = module->wgt();
        if (widget && center)
            center->addPage(this, module->name(), widget);
    }
}

void XCustom::init() {
    Node* page = vx::xnav::registerPage(this, tr("xCustom"), QString(), QString(), -1);
    page->set(this, QStringLiteral("nav"), QStringLiteral("xcustom.dashboard"), true);
    vexa::m().rootMobj()->set(this, QStringLiteral("xnav.home"), QStringLiteral("xcustom.dashboard"), true);
}

void XCustom::idle() {
    mobj()->r(QStringLiteral("dashboard.trigger.reload"))->trigger(this);
    // The window the dashboard sits in is known once every module is placed.
    zuno::BModule* dashboard = zuno::bModule(QStringLiteral("xcustom.dashboard"));
    if (auto* widget = dashboard ? qobject_cast<DashboardWidget*>(dashboard->wgt()) : nullptr)
        if (!widget->findChild<CloseGuard*>(QString(), Qt::FindDirectChildrenOnly))
            new CloseGuard(widget);
}

void XCustom::afterIdle() {}
