/*
 * Keeps each XNode's layers in a private vector of node pointers. A null argument is replaced by
 * the empty node, so members can call through any layer without a null check. Layer 0 is always
 * present because every constructor starts with it.
 */
#include <vexax/XNode.h>

#include <vexa/core/ModuleManager.h>

#include <QVector>

using vx::Node;

struct XNode::Layers {
    QVector<Node*> nodes;
};

namespace {

bool isReal(const Node* node) {
    return node && !node->isEmptyMobj();
}

Node* emptyNode() {
    return vexa::m().emptyMobj();
}

} // namespace

XNode::XNode(Node* node)
    : d(new Layers) {
    d->nodes.append(node ? node : emptyNode());
}

XNode::XNode(Node* node, Node* shadow)
    : XNode(node) {
    d->nodes.append(shadow ? shadow : emptyNode());
}

XNode::XNode(const XNode& other)
    : d(new Layers(*other.d)) {}

XNode::XNode(const XNode& other, Node* shadow)
    : XNode(other) {
    d->nodes.append(shadow ? shadow : emptyNode());
}

XNode& XNode::operator=(const XNode& other) {
    if (this != &other)
        d->nodes = other.d->nodes;
    return *this;
}

XNode::~XNode() = default;

XNode::operator bool() const {
    for (const Node* node : qAsConst(d->nodes)) {
        if (isReal(node))
            return true;
    }
    return false;
}

XNode XNode::at(const QString& path) const {
    // Layer 0 is kept even when the path is missing, but fallbacks that miss are dropped. With
    // fallbacks A and B and the path only in B, shadow(0) of the result is B's node.
    XNode result(d->nodes.first()->r(path));
    for (int i = 1; i < d->nodes.size(); ++i) {
        Node* found = d->nodes.at(i)->r(path);
        if (isReal(found))
            result.d->nodes.append(found);
    }
    return result;
}

Node* XNode::data() const {
    return d->nodes.first();
}

Node* XNode::shadow(int i) const {
    // shadow(-1) maps to index 0, the primary; -2 and below, like indices past the end, give the
    // empty node.
    const int index = i + 1;
    if (index < 0 || index >= d->nodes.size())
        return emptyNode();
    return d->nodes.at(index);
}

bool XNode::empty() const {
    for (const Node* node : qAsConst(d->nodes)) {
        if (node->hasCmobj(QString(), false))
            return false;
    }
    return true;
}

bool XNode::has(const QString& path) const {
    for (const Node* node : qAsConst(d->nodes)) {
        if (node->hasRmobj(path))
            return true;
    }
    return false;
}

int XNode::size() const {
    int largest = 0;
    for (const Node* node : qAsConst(d->nodes))
        largest = qMax(largest, node->size());
    return largest;
}

QVariant XNode::get() const {
    for (const Node* node : qAsConst(d->nodes)) {
        // The scan stops at the first real layer even when its value is null; later layers are not
        // consulted then.
        if (isReal(node))
            return node->get(QVariant());
    }
    return QVariant();
}

bool XNode::getBool(bool def) const {
    const QVariant value = get();
    // A null value, including the case of no real layer at all, gives def. Otherwise QVariant
    // converts, so "abc" read as an int is 0.
    return value.isNull() ? def : value.toBool();
}

int XNode::getInt(int def) const {
    const QVariant value = get();
    return value.isNull() ? def : value.toInt();
}

double XNode::getDouble(double def) const {
    const QVariant value = get();
    return value.isNull() ? def : value.toDouble();
}

QString XNode::getString(const QString& def) const {
    const QVariant value = get();
    return value.isNull() ? def : value.toString();
}

Node* XNode::set(QObject* changer, const QString& path, const QVariant& value) {
    return data()->set(changer, path, value, true);
}

Node* XNode::set(QObject* changer, const QVariant& value) {
    return data()->set(changer, value);
}

namespace vx {

Node* createNodeAt(Node* parent, const QString& path, bool* existed) {
    if (!parent)
        parent = emptyNode();
    Node* found = parent->r(path);
    const bool was = !found->isEmptyMobj();
    if (!was) {
        parent->insert(parent, path, false);
        // The path is resolved again after insert so the returned pointer is the node just
        // created.
        found = parent->r(path);
    }
    if (existed)
        *existed = was;
    return found;
}

} // namespace vx
