#include <vexax/ConnectionStatus.h>

#include <vexax/BaseSupporter.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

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
    // With an in-process driver there is no connection: an answered state read shows that it is there.
    if (XService* client = xservice())
        m_handler->watchChanged(client->dataNode(QStringLiteral("sys.state")),
                                [this](vx::Node*) { refresh(); });
    refresh();
}

bool ConnectionStatus::driverAnswers() {
    const BaseSupporter* supporter = XSupport::supporter();
    XService* client = xservice();
    return supporter && client && supporter->serves(QStringLiteral("g.sys.state")) &&
           client->dataNode(QStringLiteral("sys.state"))->get().type() == QVariant::String;
}

void ConnectionStatus::refresh() {
    m_connected = vexa::m(QLatin1String(XService::ConnectedPath))->getBool();
    const vx::Node* host = vexa::m(QLatin1String(XService::HostPath));
    const QString address = host->c(QStringLiteral("ip"))->getString() + QLatin1Char(':') +
                            host->c(QStringLiteral("port"))->getString();
    const bool driver =
        !m_connected && vexa::m(QStringLiteral("xsupport.type"))->getString() == QLatin1String("morlan");
    if (driver)
        m_connected = driverAnswers();
    const QString dot = m_connected ? QStringLiteral("#4caf50") : QStringLiteral("#e05050");
    const QString text = driver ? (m_connected ? tr("driver") : tr("no driver"))
                                : (m_connected ? tr("connected") : tr("not connected"));
    setText(QStringLiteral("<span style=\"color:%1\">&#9679;</span> %2").arg(dot, text));
    setToolTip(driver ? tr("The controller is reached through its in-process driver.")
                      : tr("Controller %1").arg(address));
}
