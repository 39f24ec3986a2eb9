#pragma once

#include <vexa/core/ModuleObject.h>

#include <QByteArray>

#include <memory>

namespace vx::Internal {

/*!
 * One request to the service: a free node "pkg" holding "id" and one section ("g", "s", "c", "w" or
 * "vexa") with one child per key, the node that is to receive the answer, and the object that asked (the
 * changer of every edit the request causes). The package owns its node.
 */
class ServicePackage {
public:
    ServicePackage(const QString& id, vx::Node* target, QObject* changer = nullptr);
    ~ServicePackage();
    ServicePackage(const ServicePackage&) = delete;
    ServicePackage& operator=(const ServicePackage&) = delete;

    QString id() const;
    vx::Node* node() const { return m_node.get(); }
    vx::Node* target() const { return m_target; }
    QObject* changer() const { return m_changer; }

    /// The section \a name, made on first use.
    vx::Node* section(const QString& name);
    /*!
     * Under the section: one child named by the whole \a key (dots included), reused when it exists, and
     * below it a child \a subKey when that is not empty. Returns the innermost of them.
     */
    vx::Node* keyChild(const QString& section, const QString& key, const QString& subKey = QString());

    /// The message on the wire: the package as compact JSON followed by one carriage return.
    QByteArray wire() const;
    /// Whether it stops the robot: a command whose key is a stop ("project.stop", "jog.stop").
    bool isStop() const;

private:
    std::unique_ptr<vx::Node> m_node;
    vx::Node* m_target;
    QObject* m_changer;
};

} // namespace vx::Internal
