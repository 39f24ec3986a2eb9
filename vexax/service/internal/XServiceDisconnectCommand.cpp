/*
 * Implements the terminal command that ends the service connection. It refuses when the
 * xservice.connected flag is off; otherwise it prints the stored host address and fires the
 * xservice.trigger.disconnect node, which leaves the closing to whatever handles that trigger.
 */
#include "XServiceDisconnectCommand.h"

#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

namespace vx::Internal {

XServiceDisconnectCommand::XServiceDisconnectCommand(XService* service)
    : vexa::BaseCommand(QStringLiteral("xservice.disconnect"), true, service) {}

QString XServiceDisconnectCommand::usage() const {
    return QStringLiteral("xservice.disconnect");
}

QString XServiceDisconnectCommand::description() const {
    return tr("Try to disconnect from xservice server");
}

bool XServiceDisconnectCommand::execute(vexa::ModuleObject*, const QString&) {
    if (!vexa::m(QStringLiteral("xservice.connected"))->getBool()) {
        emit error(tr("not connected"));
        return false;
    }
    emit output(tr("disconnect from %1:%2")
                    .arg(vexa::m(QStringLiteral("xservice.host.ip"))->getString())
                    .arg(vexa::m(QStringLiteral("xservice.host.port"))->getInt()));
    // Success means only that the trigger was fired, not that the connection is already down.
    vexa::m(QStringLiteral("xservice.trigger.disconnect"))->trigger(this);
    return true;
}

} // namespace vx::Internal
