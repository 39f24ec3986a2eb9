#pragma once

#include <vexa/zuno/VexaZunoGlobal.h>

#include <vexa/core/CreatorManager.h>

class QObject;
class QWidget;

namespace zuno {

class BModule;

/// Makes a module under the given parent object.
using BModuleCreator = BModule* (*)(QObject* parent);
/// Tells a plug-in's api number; the host refuses plug-ins below its own api.
using PluginCreator = int (*)();
/// Makes an interface unit under the given parent widget.
using BUnitCreatorFn = QWidget* (*)(QWidget* parent);

using BFactory = vexa::CreatorManager<BModule*, BModuleCreator>;
using PluginManager = vexa::CreatorManager<int, PluginCreator>;
using BUnitCreator = vexa::CreatorManager<QWidget*, BUnitCreatorFn>;

/*
 * The framework's registries. Each mirrors its names below its own tree node (dotted names make a path), so
 * a watcher of mobj() sees what a library registers while it loads; the first creator of a name wins.
 */
/// Module creators by module name; node "zuno.bfactory".
VEXAZUNO_EXPORT BFactory& bfactory();
/// Plug-in api functions by plug-in name; node "zuno.plugin".
VEXAZUNO_EXPORT PluginManager& pluginManager();
/// Interface unit creators by unit name; node "zuno.unit".
VEXAZUNO_EXPORT BUnitCreator& bUnitCreator();

template <typename T> BModule* createBModule(QObject* parent) {
    return new T(parent);
}

template <typename T> QWidget* createBUnit(QWidget* parent) {
    return new T(parent);
}

/// Registers T as the module named \a name; false when the name is taken (the first creator stays).
template <typename T> bool registerBModule(const QString& name) {
    return bfactory().regist(name, &createBModule<T>);
}
template <typename T> bool registerBModule(const char* name) {
    return registerBModule<T>(QString::fromUtf8(name));
}

/// Registers T as the interface unit named \a name.
template <typename T> bool registerBUnit(const QString& name) {
    return bUnitCreator().regist(name, &createBUnit<T>);
}
template <typename T> bool registerBUnit(const char* name) {
    return registerBUnit<T>(QString::fromUtf8(name));
}

/// Registers the plug-in \a name with the function that tells its api number.
VEXAZUNO_EXPORT bool registerPlugin(const QString& name, PluginCreator api);
VEXAZUNO_EXPORT bool registerPlugin(const char* name, PluginCreator api);

} // namespace zuno
