/*
 * Builds one service request as a node tree that the package owns, with its id stored under "id",
 * and turns that tree into the line sent to the controller. Callers fill sections through
 * section() and keyChild() and then send wire(). isStop() reads the "c" section so that a stop can
 * be sent ahead of other messages.
 */
#include "ServicePackage.h"

#include <QJsonObject>

namespace vx::Internal {

ServicePackage::ServicePackage(const QString& id, vx::Node* target, QObject* changer)
    : m_node(std::make_unique<vx::Node>(QStringLiteral("pkg")))
    , m_target(target)
    , m_changer(changer) {
    m_node->append(nullptr, QStringLiteral("id"))->set(nullptr, id);
}

ServicePackage::~ServicePackage() = default;

QString ServicePackage::id() const {
    return m_node->c(QStringLiteral("id"))->getString();
}

vx::Node* ServicePackage::section(const QString& name) {
    return m_node->append(nullptr, name);
}

vx::Node* ServicePackage::keyChild(const QString& sectionName, const QString& key, const QString& subKey) {
    vx::Node* child = section(sectionName)->append(nullptr, key);
    if (!subKey.isEmpty())
        child = child->append(nullptr, subKey);
    return child;
}

QByteArray ServicePackage::wire() const {
    // Compact JSON ends with a carriage return, which marks where one message stops on the wire.
    QByteArray bytes = m_node->exportToJsonText(true, false);
    bytes.append('\r');
    return bytes;
}

bool ServicePackage::isStop() const {
    const vx::Node* commands = m_node->c(QStringLiteral("c"));
    for (int i = 0; i < commands->cmobjCount(); ++i) {
        const QString name = commands->c(i)->name();
        // A key matches either as exactly "stop" or by a ".stop" ending, so "jog.stop" matches and
        // "nonstop" does not.
        if (name == QLatin1String("stop") || name.endsWith(QLatin1String(".stop")))
            return true;
    }
    return false;
}

} // namespace vx::Internal
