#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>

#include <functional>
#include <memory>

/*!
 * Calls a function when a watched node changes, gains or loses a child, and remembers who made the change.
 *
 * At most one function per node and kind: the first registration wins. lastChanger() holds the changer of
 * the latest notification and stays set after the call, so the function (and what it calls) can read it.
 * A node that is destroyed drops out of the tables. Use it on the thread of the tree (the GUI thread).
 */
class VEXAX_EXPORT MobjHandler : public QObject {
    Q_OBJECT
public:
    using ChildFn = std::function<void(vx::Node*, const QString&)>;
    using ChangeFn = std::function<void(vx::Node*)>;

    explicit MobjHandler(QObject* parent = nullptr);
    ~MobjHandler() override;

    /// \a fn gets the node and the new child's name. Null and empty nodes are ignored.
    void watchAdded(vx::Node* node, const ChildFn& fn);
    /// \a fn gets the node and the removed child's name.
    void watchRemoved(vx::Node* node, const ChildFn& fn);
    /// \a fn gets the node, after every set (equal values included) and trigger.
    void watchChanged(vx::Node* node, const ChangeFn& fn);

    /// The changer passed with the latest notification that reached a function; null before any.
    QObject* lastChanger() const;

private slots:
    void onAdded(const QString& name, QObject* changer);
    void onChanged(const QVariant& now, const QVariant& before, QObject* changer);
    void onRemoved(const QString& name, QObject* changer);

private:
    void track(vx::Node* node);

    struct Tables;
    std::unique_ptr<Tables> d;
};
