// What the plug-in makes known while it is being loaded, in one place because the order matters: it fixes
// the order of the keys in the registries, and so the order of the sub-modules and of the kinds' templates.

#include <xcustom/BaseModule.h>
#include <xcustom/DashboardModule.h>
#include <xcustom/Factories.h>
#include <xcustom/Operation.h>
#include <xcustom/XCustom.h>

#include <vexa/zuno/Registrar.h>

namespace {

/// The plug-in interface version the host checks.
constexpr int PluginApi = 11;

using xcustom::configWidgetFactory;
using xcustom::createModule;
using xcustom::moduleFactory;

/// A kind that has no item class of its own yet: its blocks are drawn from its template alone.
constexpr xcustom::ModuleCreator TemplateOnly = &createModule<BaseModule>;
/// A kind whose configuration form is still to come: its key keeps its place, the frame falls back to
/// the Graphics tab.
constexpr xcustom::ConfigWidgetCreator NoForm = nullptr;

const zuno::Registrar registration([] {
    zuno::registerBModule<Operation>("xcustom.operation");

    moduleFactory().regist(QStringLiteral("comment"), TemplateOnly);
    configWidgetFactory().regist(QStringLiteral("io"), NoForm);
    configWidgetFactory().regist(QStringLiteral("move"), NoForm);

    zuno::registerBModule<DashboardModule>("xcustom.dashboard");

    moduleFactory().regist(QStringLiteral("base"), &createModule<BaseModule>);
    moduleFactory().regist(QStringLiteral("group"), TemplateOnly);
    moduleFactory().regist(QStringLiteral("io"), TemplateOnly);
    moduleFactory().regist(QStringLiteral("move"), TemplateOnly);
    moduleFactory().regist(QStringLiteral("pallet"), TemplateOnly);
    configWidgetFactory().regist(QStringLiteral("ppset"), NoForm);
    moduleFactory().regist(QStringLiteral("ppset"), TemplateOnly);
    moduleFactory().regist(QStringLiteral("script"), TemplateOnly);
    configWidgetFactory().regist(QStringLiteral("testrun"), NoForm);
    moduleFactory().regist(QStringLiteral("testrun"), TemplateOnly);
    configWidgetFactory().regist(QStringLiteral("var"), NoForm);
    moduleFactory().regist(QStringLiteral("var"), TemplateOnly);

    zuno::registerBModule<XCustom>("xcustom");
    zuno::registerPlugin("xcustom", [] { return PluginApi; });
});

} // namespace
