#pragma once

#include <xcustom/DashboardWidget.h>
#include <xcustom/XCustom.h>

#include <vexa/zuno/BModule.h>

/// Brings the dashboard plug-in through set-up and init, as the host does; its widget, or null.
inline DashboardWidget* startDashboard(XCustom& plugin) {
    plugin.startSetup();
    plugin.startInit();
    zuno::BModule* module = zuno::bModule(QStringLiteral("xcustom.dashboard"));
    return module ? qobject_cast<DashboardWidget*>(module->wgt()) : nullptr;
}
