// Makes the support adapter known to the library's aggregate module while the library loads.

#include <vexax/XSupport.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/Registrar.h>

namespace {

const zuno::Registrar registration([] {
    zuno::registerBModule<XSupport>(
        vexa::ModuleObject::mName(QStringLiteral("vexax"), QStringLiteral("xsupport")));
});

} // namespace
