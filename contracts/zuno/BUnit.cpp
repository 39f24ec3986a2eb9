/*
 * Base of interface units, with the helper that names the owner of an edit for log lines.
 */
#include <vexa/zuno/BUnit.h>

#include <vexa/zuno/BModule.h>
#include <vexa/zuno/Registrar.h>

namespace zuno {

BUnit::BUnit(QWidget* parent)
    : QWidget(parent) {}

QString BUnit::ownerName(const QObject* owner) {
    // A module's virtual name() comes first; null gives a placeholder.
    if (const auto* module = qobject_cast<const BModule*>(owner))
        return module->name();
    if (!owner)
        return QStringLiteral("(nobody)");
    return owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                         : owner->objectName();
}

} // namespace zuno

ZUNO_REGISTER_VERSION("vexa.zuno.unit", 2);
