/*
 * Holds each registry as a function-local static made on first call, so registrations from static
 * initialisers in other libraries find it constructed whatever the load order.
 */
#include <vexa/zuno/Factory.h>

#include <vexa/zuno/Registrar.h>

namespace zuno {

BFactory& bfactory() {
    static BFactory factory(QStringLiteral("zuno.bfactory"));
    return factory;
}

PluginManager& pluginManager() {
    static PluginManager plugins(QStringLiteral("zuno.plugin"));
    return plugins;
}

BUnitCreator& bUnitCreator() {
    static BUnitCreator units(QStringLiteral("zuno.unit"));
    return units;
}

bool registerPlugin(const QString& name, PluginCreator api) {
    return pluginManager().regist(name, api);
}

bool registerPlugin(const char* name, PluginCreator api) {
    return registerPlugin(QString::fromUtf8(name), api);
}

} // namespace zuno

ZUNO_REGISTER_VERSION("vexa.zuno.factory", 2);
