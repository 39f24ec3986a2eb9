#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

class QTreeWidget;
class QTreeWidgetItem;

/*!
 * Mirroring tree nodes in a tree widget: an item shows the node's name in column 0 and holds the node as
 * item data (Qt::UserRole).
 */
namespace vx {

/// An item for \a node with items for its children down to \a depth levels (0: the node alone), added at
/// the top level of \a tree (when given).
VEXAX_EXPORT QTreeWidgetItem* mobj2TreeItem(QTreeWidget* tree, vx::Node* node, int depth);
/// The item below \a root (itself included) that shows \a node, found by walking node's path from \a base;
/// null when there is none.
VEXAX_EXPORT QTreeWidgetItem* treeItemOfMobj(QTreeWidgetItem* root, vx::Node* node, vx::Node* base);
/// As above, starting at the top-level items of \a tree.
VEXAX_EXPORT QTreeWidgetItem* treeItemOfMobj(QTreeWidget* tree, vx::Node* node, vx::Node* base);
/// The node shown by \a item, resolved from \a base (null: the page tree "xnav.page").
VEXAX_EXPORT vx::Node* mobjOfTreeItem(QTreeWidgetItem* item, vx::Node* base = nullptr);

} // namespace vx
