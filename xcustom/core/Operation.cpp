/*
 * A module whose only behaviour of its own is reporting the name "xcustom.operation".
 */
#include <xcustom/Operation.h>

Operation::Operation(QObject* parent)
    : zuno::BModule(parent) {}

Operation::~Operation() = default;

QString Operation::name() const {
    return QStringLiteral("xcustom.operation");
}
