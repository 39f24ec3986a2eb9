// Makes the support adapter known to the library's aggregate module while the library loads.

#include "XSupport.h"

#include <ModuleObject.h>
#include <Registrar.h>

namespace {

const zuno::Registrar registration([] {
    zuno::registerBModule<XSupport>(
        vexa::ModuleObject::mName(QStringLiteral("vexax"), QStringLiteral("xsupport")));
});

} // namespace
