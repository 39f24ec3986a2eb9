/*
 * Implements the dashboard item for a counter block. Clicking button 0 adds one to param.value and
 * refreshes, refreshState writes the "<name> = <value>" detail into the graphics node, and build
 * hands the program line from CounterKind to setScript, or the reason it was refused to setLog.
 */
#include "CounterModule.h"

#include "CounterKind.h"

#include <vexax/MobjHandler.h>

using vx::Node;

CounterModule::CounterModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    // Fires on every change of button 0's clicked node: the value is read, raised by one, written
    // back with mobj() as the source, and then refresh runs so the detail shows the new number.
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        Node* value = param()->c(QStringLiteral("value"));
        param()->set(mobj(), QStringLiteral("value"), value->getInt() + 1, true);
        refresh();
    });
}

QString CounterModule::displayName() const {
    return QStringLiteral("Counter");
}

bool CounterModule::build() {
    QString error;
    const QString line = CounterKind::programLine(mobj(), &error);
    // build's result is whatever setLog or setScript returns; for a refused name the tests expect
    // false and an empty script.
    return line.isEmpty() ? setLog(error) : setScript(line);
}

void CounterModule::refreshState() {
    XNode(graphics()).set(mobj(), QStringLiteral("detail"), CounterKind::detail(mobj()));
}
