#include "XServiceConnectCommand.h"

#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

namespace vx::Internal {

XServiceConnectCommand::XServiceConnectCommand(XService* service)
    : vexa::BaseCommand(QStringLiteral("xservice.connect"), true, service) {}

QString XServiceConnectCommand::usage() const {
    return QStringLiteral("xservice.connect [<ip>:<port>]");
}

QString XServiceConnectCommand::description() const {
    return tr("Try to connect to xservice server");
}

bool XServiceConnectCommand::execute(vexa::ModuleObject*, const QString& text) {
    if (!text.isEmpty()) {
        const int first = text.indexOf(QLatin1Char(':'));
        const QString address = first < 0 ? text : text.left(first);
        bool ok = false;
        const int port = text.mid(text.lastIndexOf(QLatin1Char(':')) + 1).toInt(&ok, 10);
        // A port outside 1..65535 would silently wrap to another one.
        if (address.isEmpty() || !ok || port <= 0 || port > 65535) {
            emit error(tr("invalid ip or port specified"));
            return false;
        }
        vexa::ModuleObject* host = vexa::m(QStringLiteral("xservice.host"));
        host->set(this, QStringLiteral("ip"), address, true);
        host->set(this, QStringLiteral("port"), port, true);
    }
    emit output(tr("connect to %1:%2")
                    .arg(vexa::m(QStringLiteral("xservice.host.ip"))->getString())
                    .arg(vexa::m(QStringLiteral("xservice.host.port"))->getInt()));
    vexa::m(QStringLiteral("xservice.trigger.connect"))->trigger(this);
    return true;
}

} // namespace vx::Internal
