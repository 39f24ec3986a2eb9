#pragma once

#include <xcustom/ProgramWriters.h>
#include <xcustom/XCustomGlobal.h>

#include <vexa/core/CreatorManager.h>

class BaseModule;
class BaseModuleConfigWidget;
class QGraphicsItem;
class QWidget;

namespace xcustom {

/// Makes the item of a module entry (the entry node, the parent graphics item).
using ModuleCreator = BaseModule* (*)(vx::Node* entry, QGraphicsItem* parent);
/// Makes the configuration form of a module item (the item, the parent widget).
using ConfigWidgetCreator = BaseModuleConfigWidget* (*)(BaseModule* module, QWidget* parent);

using ModuleFactory = vexa::CreatorManager<BaseModule*, ModuleCreator>;
using ConfigWidgetFactory = vexa::CreatorManager<BaseModuleConfigWidget*, ConfigWidgetCreator>;

/// The module kinds by key; the key node lists them in registration order. Made on first use.
XCUSTOM_EXPORT ModuleFactory& moduleFactory();
/// The configuration forms by module key; a kind without one gets the Graphics tab.
XCUSTOM_EXPORT ConfigWidgetFactory& configWidgetFactory();

template <typename T> BaseModule* createModule(vx::Node* entry, QGraphicsItem* parent) {
    return new T(entry, parent);
}

template <typename T> BaseModuleConfigWidget* createConfigWidget(BaseModule* module, QWidget* parent) {
    return new T(module, parent);
}

} // namespace xcustom
