/*
 * Builds tree-widget items for nodes and maps between items and nodes. Each item keeps its node as
 * a QObject pointer in NodeRole; a lookup from node to item walks the node's parent chain down
 * from the base and compares those pointers level by level. The way back from item to node goes by
 * the names in column 0, resolved child by child from the base. mobj2TreeItem() builds only to a
 * fixed depth, so lookups below that depth find nothing.
 */
#include <vexax/TreeItems.h>

#include <vexax/Nav.h>

#include <vexa/core/ModuleManager.h>

#include <QTreeWidget>
#include <QTreeWidgetItem>

using vx::Node;

namespace vx {

namespace {

constexpr int NodeRole = Qt::UserRole;

// Compared, never dereferenced: the node may be gone while the item still shows it.
const QObject* nodeOfItem(const QTreeWidgetItem* item) {
    return item->data(0, NodeRole).value<QObject*>();
}

QTreeWidgetItem* makeItem(Node* node, int depth) {
    auto* item = new QTreeWidgetItem(QStringList(node->name()));
    // Stored as a plain QObject pointer so that it can later be compared with a node without
    // dereferencing it.
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<QObject*>(node)));
    // Depth 0 stops the recursion; depth 2 gives the node, its children and its grandchildren.
    if (depth > 0) {
        for (Node* child : node->cmobjs())
            item->addChild(makeItem(child, depth - 1));
    }
    return item;
}

} // namespace

QTreeWidgetItem* mobj2TreeItem(QTreeWidget* tree, Node* node, int depth) {
    if (!node)
        return nullptr;
    QTreeWidgetItem* item = makeItem(node, depth);
    if (tree)
        tree->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* treeItemOfMobj(QTreeWidgetItem* root, Node* node, Node* base) {
    if (!root || !node || !base)
        return nullptr;
    QList<Node*> chain; // from the child of base down to node
    // When node is base itself the chain stays empty and root is returned.
    for (Node* at = node; at != base; at = at->parentMobj()) {
        // Reaching null or the empty node before base means node is not below base.
        if (!at || at->isEmptyMobj())
            return nullptr; // node is not below base
        chain.prepend(at);
    }
    QTreeWidgetItem* item = root;
    for (Node* step : qAsConst(chain)) {
        QTreeWidgetItem* next = nullptr;
        // A linear search of each level's children; the first item holding the node wins.
        for (int i = 0; i < item->childCount() && !next; ++i) {
            if (nodeOfItem(item->child(i)) == step)
                next = item->child(i);
        }
        // The node exists but its item was never built, for instance because it lies below the
        // built depth.
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

QTreeWidgetItem* treeItemOfMobj(QTreeWidget* tree, Node* node, Node* base) {
    if (!tree)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // A top-level item that shows base itself is where the walk starts.
        if (nodeOfItem(tree->topLevelItem(i)) == base)
            return treeItemOfMobj(tree->topLevelItem(i), node, base);
    }
    // Without an item for base itself, the top-level items show its children.
    return treeItemOfMobj(tree->invisibleRootItem(), node, base);
}

Node* mobjOfTreeItem(QTreeWidgetItem* item, Node* base) {
    if (!base)
        base = vexa::m(QLatin1String(vx::xnav::PageTree));
    // A null item gives the empty node, not a null pointer.
    if (!item)
        return vexa::m().emptyMobj();
    QStringList names;
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        // Only a top-level item that shows base is skipped; every other level's text, top level
        // included, is read as a child name.
        if (!at->parent() && nodeOfItem(at) == base)
            break; // the top-level item shows base itself
        names.prepend(at->text(0));
    }
    Node* node = base;
    // With base not shown, item "b" under the top-level item "a" resolves to base's child "a" and
    // then its child "b".
    for (const QString& name : qAsConst(names))
        node = node->c(name);
    return node;
}

} // namespace vx
