#pragma once

#include <vexa/core/ModuleManager.h>

#include <QHash>

namespace vexa {

/*!
 * A name-to-creator registry mirrored by a tree node: every registered name gets an (empty) node at that
 * name below the registry's node, dotted names making a path, so watchers of the node see registrations.
 * The first creator of a name wins; later ones are ignored.
 * R is what a creator makes, F the creator's type (a function pointer or std::function).
 */
template <typename R, typename F> class CreatorManager {
public:
    explicit CreatorManager(const QString& nodePath)
        : m_path(nodePath) {}

    ModuleObject* mobj() const { return m().regist(nullptr, m_path); }

    /// False when the name is empty or known already (the first registration stays).
    bool regist(const QString& name, F creator) {
        if (name.isEmpty() || m_creators.contains(name))
            return false;
        m_creators.insert(name, creator);
        mobj()->set(nullptr, name, QVariant(), true);
        return true;
    }
    bool contains(const QString& name) const { return m_creators.contains(name); }
    /// The creator, or a default-constructed F when the name is unknown.
    F get(const QString& name) const { return m_creators.value(name, F()); }
    QStringList keys() const { return m_creators.keys(); }

    /// Calls the creator of \a name with \a args; R() when there is none.
    template <typename... A> R create(const QString& name, A&&... args) const {
        const F f = get(name);
        if (!f)
            return R();
        return f(std::forward<A>(args)...);
    }

private:
    QString m_path;
    QHash<QString, F> m_creators;
};

} // namespace vexa
