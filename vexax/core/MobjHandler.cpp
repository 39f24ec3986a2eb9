/*
 * Routes node notifications to per-node functions. Each watch call stores one function per node
 * and kind and connects the node's signal to a private slot. The slot finds the function by
 * sender(), records the changer and calls it. A destroyed node leaves all tables through a single
 * connection per node.
 */
#include <vexax/MobjHandler.h>

#include <QHash>
#include <QPointer>
#include <QSet>

using vx::Node;

struct MobjHandler::Tables {
    QHash<Node*, ChildFn> added;
    QHash<Node*, ChildFn> removed;
    QHash<Node*, ChangeFn> changed;
    QSet<Node*> tracked;
    // A QPointer, so lastChanger() reads null once the changer object is destroyed.
    QPointer<QObject> lastChanger;
};

namespace {

bool watchable(const Node* node) {
    return node && !node->isEmptyMobj();
}

} // namespace

MobjHandler::MobjHandler(QObject* parent)
    : QObject(parent)
    , d(new Tables) {}

MobjHandler::~MobjHandler() = default;

void MobjHandler::track(Node* node) {
    // The tracked set keeps it to one destroyed connection per node, however many kinds are
    // watched.
    if (d->tracked.contains(node))
        return;
    d->tracked.insert(node);
    // A later node may be allocated at the same address: it must not inherit the old function.
    connect(node, &QObject::destroyed, this, [this, node] {
        d->added.remove(node);
        d->removed.remove(node);
        d->changed.remove(node);
        d->tracked.remove(node);
    });
}

void MobjHandler::watchAdded(Node* node, const ChildFn& fn) {
    // A repeat registration for the same node and kind returns before connecting, so the slot is
    // connected once and each notification calls the function once.
    if (!watchable(node) || d->added.contains(node))
        return;
    d->added.insert(node, fn);
    track(node);
    connect(node, &Node::added, this, &MobjHandler::onAdded);
}

void MobjHandler::watchRemoved(Node* node, const ChildFn& fn) {
    if (!watchable(node) || d->removed.contains(node))
        return;
    d->removed.insert(node, fn);
    track(node);
    connect(node, &Node::removed, this, &MobjHandler::onRemoved);
}

void MobjHandler::watchChanged(Node* node, const ChangeFn& fn) {
    if (!watchable(node) || d->changed.contains(node))
        return;
    d->changed.insert(node, fn);
    track(node);
    connect(node, &Node::changed, this, &MobjHandler::onChanged);
}

QObject* MobjHandler::lastChanger() const {
    return d->lastChanger.data();
}

void MobjHandler::onAdded(const QString& name, QObject* changer) {
    Node* node = qobject_cast<Node*>(sender());
    if (!node)
        return;
    // The function is copied out before it runs, so the call keeps working even if it causes the
    // node's entry to be removed.
    const ChildFn fn = d->added.value(node);
    if (!fn)
        return;
    d->lastChanger = changer;
    fn(node, name);
}

void MobjHandler::onChanged(const QVariant&, const QVariant&, QObject* changer) {
    Node* node = qobject_cast<Node*>(sender());
    if (!node)
        return;
    const ChangeFn fn = d->changed.value(node);
    if (!fn)
        return;
    d->lastChanger = changer;
    fn(node);
}

void MobjHandler::onRemoved(const QString& name, QObject* changer) {
    Node* node = qobject_cast<Node*>(sender());
    if (!node)
        return;
    const ChildFn fn = d->removed.value(node);
    if (!fn)
        return;
    d->lastChanger = changer;
    fn(node, name);
}
