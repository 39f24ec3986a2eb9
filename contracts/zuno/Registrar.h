#pragma once

#include <vexa/zuno/Factory.h>

#include <vexa/core/VersionManager.h>

namespace zuno {

/*!
 * Runs a registration while a library is being loaded: a static Registrar at namespace scope calls the given
 * function during static initialisation, so the library's names are in the registries as soon as the loader
 * returns. The macros below declare one with a name of its own.
 */
class Registrar {
public:
    template <typename F> explicit Registrar(F&& registration) { registration(); }
};

/// Stores the revision of \a unit in vexa::ver(); false when the unit is known already.
inline bool registerVersion(const QString& unit, int revision) {
    return vexa::ver().regist(unit, revision);
}
inline bool registerVersion(const char* unit, int revision) {
    return registerVersion(QString::fromUtf8(unit), revision);
}

} // namespace zuno

#define ZUNO_REGISTRAR_CONCAT_(a, b) a##b
#define ZUNO_REGISTRAR_CONCAT(a, b) ZUNO_REGISTRAR_CONCAT_(a, b)
#define ZUNO_REGISTRAR_NAME ZUNO_REGISTRAR_CONCAT(zunoRegistrar_, __COUNTER__)

/// Registers the module class \a Class under \a name in bfactory().
#define ZUNO_REGISTER_BMODULE(name, Class)                                                                   \
    static const zuno::Registrar ZUNO_REGISTRAR_NAME([] { zuno::registerBModule<Class>(name); })

/// Registers the interface unit class \a Class under \a name in bUnitCreator().
#define ZUNO_REGISTER_BUNIT(name, Class)                                                                     \
    static const zuno::Registrar ZUNO_REGISTRAR_NAME([] { zuno::registerBUnit<Class>(name); })

/// Registers the plug-in \a name in pluginManager(); \a api must be a constant.
#define ZUNO_REGISTER_PLUGIN(name, api)                                                                      \
    static const zuno::Registrar ZUNO_REGISTRAR_NAME(                                                        \
        [] { zuno::registerPlugin(name, []() -> int { return (api); }); })

/// Registers the revision of a unit in vexa::ver().
#define ZUNO_REGISTER_VERSION(unit, revision)                                                                \
    static const zuno::Registrar ZUNO_REGISTRAR_NAME([] { zuno::registerVersion(unit, (revision)); })
