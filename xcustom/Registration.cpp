// What the plug-in makes known while it is being loaded, in one place because the order matters: it fixes
// the order of the keys in the registries, and so the order of the sub-modules and of the kinds' templates.

#include <xcustom/BaseModule.h>
#include <xcustom/CommentModule.h>
#include <xcustom/DashboardModule.h>
#include <xcustom/Factories.h>
#include <xcustom/GroupModule.h>
#include <xcustom/IoMcWidget.h>
#include <xcustom/IoModule.h>
#include <xcustom/MoveMcWidget.h>
#include <xcustom/MoveModule.h>
#include <xcustom/Operation.h>
#include <xcustom/PPSetMcWidget.h>
#include <xcustom/PPSetModule.h>
#include <xcustom/PalletModule.h>
#include <xcustom/ScriptModule.h>
#include <xcustom/TestRunMcWidget.h>
#include <xcustom/TestRunModule.h>
#include <xcustom/VarMcWidget.h>
#include <xcustom/VarModule.h>
#include <xcustom/XCustom.h>

#include <vexa/zuno/Registrar.h>

namespace {

/// The plug-in interface version the host checks.
constexpr int PluginApi = 11;

using xcustom::configWidgetFactory;
using xcustom::createConfigWidget;
using xcustom::createModule;
using xcustom::moduleFactory;

// Each registration below happens in this one sequence; moving a line changes the order of keys in
// its registry.
const zuno::Registrar registration([] {
    zuno::registerBModule<Operation>("xcustom.operation");

    // "comment" is registered ahead of the other kinds, so it comes first in the module factory's
    // key order.
    moduleFactory().regist(QStringLiteral("comment"), &createModule<CommentModule>);
    // The configuration-widget factory and the module factory are separate registries, so "io" and
    // "move" appear in both without clashing.
    configWidgetFactory().regist(QStringLiteral("io"), &createConfigWidget<IoMcWidget>);
    configWidgetFactory().regist(QStringLiteral("move"), &createConfigWidget<MoveMcWidget>);

    zuno::registerBModule<DashboardModule>("xcustom.dashboard");

    moduleFactory().regist(QStringLiteral("base"), &createModule<BaseModule>);
    moduleFactory().regist(QStringLiteral("group"), &createModule<GroupModule>);
    moduleFactory().regist(QStringLiteral("io"), &createModule<IoModule>);
    moduleFactory().regist(QStringLiteral("move"), &createModule<MoveModule>);
    moduleFactory().regist(QStringLiteral("pallet"), &createModule<PalletModule>);
    // The pallet kind also gets a program writer under the same kind name.
    xcustom::programWriters().insert(QStringLiteral("pallet"), &PalletModule::programText);
    configWidgetFactory().regist(QStringLiteral("ppset"), &createConfigWidget<PPSetMcWidget>);
    moduleFactory().regist(QStringLiteral("ppset"), &createModule<PPSetModule>);
    moduleFactory().regist(QStringLiteral("script"), &createModule<ScriptModule>);
    configWidgetFactory().regist(QStringLiteral("testrun"), &createConfigWidget<TestRunMcWidget>);
    moduleFactory().regist(QStringLiteral("testrun"), &createModule<TestRunModule>);
    configWidgetFactory().regist(QStringLiteral("var"), &createConfigWidget<VarMcWidget>);
    moduleFactory().regist(QStringLiteral("var"), &createModule<VarModule>);

    // The main module and the plug-in entry come last, after every kind they offer is known; the
    // host reads PluginApi through the lambda.
    zuno::registerBModule<XCustom>("xcustom");
    zuno::registerPlugin("xcustom", [] { return PluginApi; });
});

} // namespace
