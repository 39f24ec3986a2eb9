// Makes the driver known to the host while the plug-in loads.

#include "MorlanDriver.h"

#include <vexa/zuno/Registrar.h>

namespace {

constexpr int PluginApi = 11;

const zuno::Registrar registration([] {
    zuno::registerVersion("vexa-morlan-driver", 1);
    zuno::registerBModule<MorlanDriver>("vexa-morlan-driver");
    zuno::registerPlugin("vexa-morlan-driver", [] { return PluginApi; });
});

} // namespace
