// Makes the service client known to the library's aggregate module while the library loads.

#include <vexax/XService.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/Registrar.h>

namespace {

const zuno::Registrar registration([] {
    zuno::registerBModule<XService>(
        vexa::ModuleObject::mName(QStringLiteral("vexax"), QStringLiteral("xservice")));
});

} // namespace
