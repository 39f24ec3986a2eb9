#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QVariant>

#include <memory>

/*!
 * A cheap reader over a stack of tree nodes: layer 0 is the primary node, the others are fallbacks
 * (shadows), typically the same path in a default or template tree. Values are read from the first layer
 * that is a real node; edits go to layer 0 only.
 *
 * Every XNode owns its own list of layers (copies never share it); the nodes belong to the tree.
 */
class VEXAX_EXPORT XNode {
public:
    XNode(vx::Node* node);
    XNode(vx::Node* node, vx::Node* shadow);
    XNode(const XNode& other);
    /// A copy of \a other with \a shadow appended as the last fallback.
    XNode(const XNode& other, vx::Node* shadow);
    XNode& operator=(const XNode& other);
    ~XNode();

    /// True when at least one layer is a real node (not the empty node).
    explicit operator bool() const;

    /// Layer 0 resolved by \a path (the empty node when missing), then every fallback that resolves to a
    /// real node.
    XNode at(const QString& path) const;

    /// Layer 0.
    vx::Node* data() const;
    /// Layer i+1: shadow(0) is the first fallback, shadow(-1) the primary; the empty node out of range.
    vx::Node* shadow(int i) const;

    /// True when no layer has a child.
    bool empty() const;
    /// True when any layer has the relative \a path.
    bool has(const QString& path) const;
    /// The largest subtree size among the layers.
    int size() const;

    /// The value of the first real layer; invalid when there is none.
    QVariant get() const;
    bool getBool(bool def = false) const;
    int getInt(int def = 0) const;
    double getDouble(double def = 0.0) const;
    QString getString(const QString& def = QString()) const;

    /// Sets the value at \a path below layer 0, creating missing nodes; returns the node set.
    vx::Node* set(QObject* changer, const QString& path, const QVariant& value);
    /// Sets the value of layer 0; returns it (the empty node when layer 0 is not real).
    vx::Node* set(QObject* changer, const QVariant& value);

private:
    struct Layers;
    std::unique_ptr<Layers> d;
};

namespace vx {

/*!
 * The node at the relative \a path below \a parent; when there is none it is created (the parent as
 * changer, missing parts split at dots). \a existed (may be null) tells whether it was there before.
 */
VEXAX_EXPORT Node* createNodeAt(Node* parent, const QString& path, bool* existed = nullptr);

} // namespace vx
