// Makes the service client known to the library's aggregate module while the library loads.

#include "XService.h"

#include <ModuleObject.h>
#include <Registrar.h>

namespace {

const zuno::Registrar registration([] {
    zuno::registerBModule<XService>(
        vexa::ModuleObject::mName(QStringLiteral("vexax"), QStringLiteral("xservice")));
});

} // namespace
