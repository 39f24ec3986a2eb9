/*
 * Keeps the two process-wide creator registries as function-local statics, each built under its
 * own key on first call.
 */
#include <xcustom/Factories.h>

namespace xcustom {

ModuleFactory& moduleFactory() {
    static ModuleFactory factory(QStringLiteral("xcustom._creator_key.module"));
    return factory;
}

ConfigWidgetFactory& configWidgetFactory() {
    static ConfigWidgetFactory factory(QStringLiteral("xcustom._creator_key.config_widget"));
    return factory;
}

} // namespace xcustom
