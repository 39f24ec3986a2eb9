#include <vexax/ConnectionStatus.h>

#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

ConnectionStatus::ConnectionStatus(QWidget* parent)
    : QLabel(parent)
    , m_handler(new MobjHandler(this)) {
    setObjectName(QStringLiteral("lblConnection"));
    setContentsMargins(8, 0, 8, 0);
    vx::Node* connected = vexa::m(QLatin1String(XService::ConnectedPath));
    vx::Node* host = vexa::m(QLatin1String(XService::HostPath));
    if (connected->isEmptyMobj()) {
        hide();
        return;
    }
    m_handler->watchChanged(connected, [this](vx::Node*) { refresh(); });
    for (vx::Node* part : {host->c(QStringLiteral("ip")), host->c(QStringLiteral("port"))})
        if (!part->isEmptyMobj())
            m_handler->watchChanged(part, [this](vx::Node*) { refresh(); });
    refresh();
}

void ConnectionStatus::refresh() {
    m_connected = vexa::m(QLatin1String(XService::ConnectedPath))->getBool();
    const vx::Node* host = vexa::m(QLatin1String(XService::HostPath));
    const QString address = host->c(QStringLiteral("ip"))->getString() + QLatin1Char(':') +
                            host->c(QStringLiteral("port"))->getString();
    const QString dot = m_connected ? QStringLiteral("#4caf50") : QStringLiteral("#e05050");
    setText(QStringLiteral("<span style=\"color:%1\">&#9679;</span> %2")
                .arg(dot, m_connected ? tr("connected") : tr("not connected")));
    setToolTip(tr("Controller %1").arg(address));
}
