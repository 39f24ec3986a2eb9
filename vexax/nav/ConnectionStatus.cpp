/*
 * A status label that shows the controller connection as a text, a tooltip and a coloured dot
 * painted in its left margin. The constructor watches the connected, answering, host ip and port
 * nodes and the client's "sys.state" node; each change calls refresh(). refresh() recomputes
 * m_connected and m_answering, which paintEvent() reads through dotColor(). If the connected node
 * is missing, the label hides itself and watches nothing. For the "morlan" kind, when there is no
 * connection, the in-process driver answering stands for being connected.
 */
#include <vexax/ConnectionStatus.h>

#include <vexax/BaseSupporter.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <vexa/core/ModuleManager.h>

#include <QEvent>
#include <QPainter>

namespace {

// dotColor() uses the first colour for connected and answering, the second for not connected and
// the third for connected but not answering.
const QColor Connected(0x4c, 0xaf, 0x50);
const QColor NotConnected(0xe0, 0x50, 0x50);
const QColor NotAnswering(0xf0, 0xa0, 0x30);
// The gap in pixels left of the dot and right of the text.
constexpr int Margin = 8;

} // namespace

ConnectionStatus::ConnectionStatus(QWidget* parent)
    : QLabel(parent)
    , m_handler(new MobjHandler(this)) {
    setObjectName(QStringLiteral("lblConnection"));
    placeDot();
    vx::Node* connected = vexa::m(QLatin1String(XService::ConnectedPath));
    vx::Node* host = vexa::m(QLatin1String(XService::HostPath));
    // Returning here leaves the label hidden with no watches and no refresh() call.
    if (connected->isEmptyMobj()) {
        hide();
        return;
    }
    m_handler->watchChanged(connected, [this](vx::Node*) { refresh(); });
    vx::Node* answering = vexa::m(QLatin1String(XService::AnsweringPath));
    if (!answering->isEmptyMobj())
        m_handler->watchChanged(answering, [this](vx::Node*) { refresh(); });
    // ip and port are watched only so the address in the tooltip stays current.
    for (vx::Node* part : {host->c(QStringLiteral("ip")), host->c(QStringLiteral("port"))})
        if (!part->isEmptyMobj())
            m_handler->watchChanged(part, [this](vx::Node*) { refresh(); });
    // With an in-process driver there is no connection: an answered state read shows that it is there.
    if (XService* client = xservice())
        m_handler->watchChanged(client->dataNode(QStringLiteral("sys.state")),
                                [this](vx::Node*) { refresh(); });
    // The first refresh sets the text and tooltip before any node changes.
    refresh();
}

// True only when a supporter and a client both exist, the supporter serves "g.sys.state", and the
// client's "sys.state" node holds a string.
bool ConnectionStatus::driverAnswers() {
    const BaseSupporter* supporter = XSupport::supporter();
    XService* client = xservice();
    return supporter && client && supporter->serves(QStringLiteral("g.sys.state")) &&
           client->dataNode(QStringLiteral("sys.state"))->get().type() == QVariant::String;
}

void ConnectionStatus::refresh() {
    m_connected = vexa::m(QLatin1String(XService::ConnectedPath))->getBool();
    // When there is no connection, answering counts as true, so a disconnected state never reads
    // as "not answering".
    m_answering = !m_connected || vexa::m(QLatin1String(XService::AnsweringPath))->getBool();
    const vx::Node* host = vexa::m(QLatin1String(XService::HostPath));
    const QString address = host->c(QStringLiteral("ip"))->getString() + QLatin1Char(':') +
                            host->c(QStringLiteral("port"))->getString();
    // Driver mode replaces m_connected with driverAnswers(). m_answering is already true here, so
    // the dot shows either connected or not connected.
    const bool driver =
        !m_connected && vexa::m(QStringLiteral("xsupport.type"))->getString() == QLatin1String("morlan");
    if (driver)
        m_connected = driverAnswers();
    // Nested choice: in driver mode "driver" or "no driver"; otherwise "not connected",
    // "connected" or "not answering".
    setText(driver ? (m_connected ? tr("driver") : tr("no driver"))
                   : (!m_connected  ? tr("not connected")
                      : m_answering ? tr("connected")
                                    : tr("not answering")));
    // The dot is painted by paintEvent(), so a repaint is requested for the new state.
    update();
    // The seconds come from integer division, so 2500 ms would show as 2.
    setToolTip(driver        ? tr("The controller is reached through its in-process driver.")
               : m_answering ? tr("Controller %1").arg(address)
                             : tr("Controller %1 is connected but has not answered for %2 s.")
                                   .arg(address)
                                   .arg(XService::NotAnsweringMs / 1000));
}

int ConnectionStatus::dotSide() const {
    // 55% of the font height, at least 4 px: a height of 16 gives qRound(8.8) = 9.
    return qMax(4, qRound(fontMetrics().height() * 0.55));
}

// The dot is painted in the left margin rather than written as rich text: a label with markup lays its text
// out through a whole text document.
void ConnectionStatus::placeDot() {
    // The left margin holds the gap, the dot and one space, so the label text starts just after
    // the dot.
    setContentsMargins(Margin + dotSide() + fontMetrics().horizontalAdvance(QLatin1Char(' ')), 0, Margin, 0);
}

QColor ConnectionStatus::dotColor() const {
    return !m_connected ? NotConnected : m_answering ? Connected : NotAnswering;
}

void ConnectionStatus::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // dotSide() depends on the font, so the margin has to follow a font change.
    if (event->type() == QEvent::FontChange)
        placeDot();
}

void ConnectionStatus::paintEvent(QPaintEvent* event) {
    // The label's text is painted first; the dot is drawn afterwards in the margin the text does
    // not use.
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    const int side = dotSide();
    // The dot is vertically centred: a height of 30 with a side of 9 puts it at y = 10.5.
    painter.drawEllipse(QRectF(Margin, (height() - side) / 2.0, side, side));
}
