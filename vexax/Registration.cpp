// What the library makes known while it is being loaded. The revisions below "vexax" add up to the base
// of the version line (see Vexax); "vexax.xservice", "vexax.xsupport" and "vexax.xsupport.morlan" are the
// controller service units.

#include <vexax/Vexax.h>
#include <vexax/XMenu.h>
#include <vexax/XNav.h>
#include <vexax/XTheme.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/Registrar.h>

namespace {

QString unit(const char* name) {
    return vexa::ModuleObject::mName(QStringLiteral("vexax"), QLatin1String(name));
}

/// The plug-in interface version the host checks.
constexpr int PluginApi = 11;

const zuno::Registrar registration([] {
    zuno::registerVersion("vexax", 1);
    zuno::registerBModule<Vexax>("vexax");
    zuno::registerPlugin("vexax", [] { return PluginApi; });

    zuno::registerVersion(unit("xmenu"), 2);
    zuno::registerBUnit<XMenu>("xmenu");

    zuno::registerVersion(unit("xnav"), 4);
    zuno::registerBModule<XNav>(unit("xnav"));

    zuno::registerVersion(unit("xservice"), 9);
    zuno::registerVersion(unit("xsupport"), 6);
    zuno::registerVersion("vexax.xsupport.morlan", 4);

    zuno::registerVersion(unit("xtheme"), 3);
    zuno::registerBModule<XTheme>(unit("xtheme"));

    zuno::registerVersion("xhelper", 4);
});

} // namespace
