// Uses one public header of every installed library, with the include lines the README documents, and adds
// the block kind "counter" to the dashboard.
#include "CounterKind.h"
#include "CounterMcWidget.h"
#include "CounterModule.h"

#include <xcustom/KindRegistry.h>

#include <vexax/Format.h>
#include <vexax/MobjHandler.h>
#include <vexax/Theme.h>
#include <vexax/XNode.h>
#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/Registrar.h>

namespace {

// The plug-in's own module object. On creation it writes outside.value into the root node as the
// formatted value 1.5 and attaches a MobjHandler that it owns.
class OutsideModule : public zuno::BModule {
public:
    explicit OutsideModule(QObject* parent)
        : zuno::BModule(parent) {
        setObjectName(QStringLiteral("outside"));
        vexa::m().rootMobj()->set(this, QStringLiteral("outside.value"), vx::format::toString(1.5), true);
        new MobjHandler(this);
    }
};

} // namespace

// The number registered here is the one the host reports when it creates the "outside" plug-in;
// the test expects it back.
ZUNO_REGISTER_PLUGIN("outside", 11);
// Runs when the library loads: it registers the outside module factory and the counter block kind,
// with its item, its form, its declaration writer and the template overlay laid over the common
// template.
static const zuno::Registrar ZUNO_REGISTRAR_NAME([] {
    zuno::bfactory().regist(QStringLiteral("outside"),
                            [](QObject* parent) -> zuno::BModule* { return new OutsideModule(parent); });

    xcustom::BlockKind counter;
    counter.key = QLatin1String(CounterKind::Key);
    counter.item = &xcustom::createModule<CounterModule>;
    counter.configWidget = &xcustom::createConfigWidget<CounterMcWidget>;
    counter.programWriter = &CounterKind::declaration;
    xcustom::registerKind(counter, CounterKind::overlay());
});
