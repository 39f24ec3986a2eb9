/*
 * A title-bar tool button that reads the controller's mode, power and program state from three
 * service keys and lets its menu write mode or power. The constructor builds a menu whose four
 * choices call change(). It also watches the three data nodes, so that any answer redraws through
 * refresh(). The connection and answering flags and a PollMs timer all lead to poll(). poll()
 * either posts reads of the three keys or, when the controller cannot be reached, clears their
 * nodes so that refresh() falls back to "state unknown".
 */
#include <vexax/ControllerStatus.h>

#include <vexax/BaseSupporter.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <vexa/core/ModuleManager.h>

#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

// State also forms the supporter key "g.sys.state" that reachable() checks when there is no
// connection.
const QString Mode = QStringLiteral("sys.mode");
const QString Power = QStringLiteral("sys.power");
const QString State = QStringLiteral("sys.state");

/// The text at \a key of the service's answers; empty when there is none (or it is a failure code).
QString answered(XService* client, const QString& key) {
    const vx::Node* node = client->dataNode(key);
    const QVariant value = node->get();
    // Any value that is not a string, such as a numeric answer, yields an empty text, which
    // refresh() counts as unknown.
    return value.type() == QVariant::String ? value.toString() : QString();
}

} // namespace

ControllerStatus::ControllerStatus(QWidget* parent)
    : QToolButton(parent)
    , m_handler(new MobjHandler(this))
    , m_timer(new QTimer(this)) {
    // This name is what XMenu's style sheet selects with "QToolButton#btnControllerState".
    setObjectName(QStringLiteral("btnControllerState"));
    // With an instant popup a click opens the menu directly; the button itself has no action.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    XService* client = xservice();
    // Without a client no menu, watch or timer is set up. poll(), refresh() and change() check for
    // the client again on their own and return early.
    if (!client) {
        hide();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuControllerState"));
    struct Choice {
        QString text, key, value, name;
    };
    const Choice choices[] = {
        {tr("Manual mode"), Mode, QStringLiteral("manual"), QStringLiteral("actManual")},
        {tr("Auto mode"), Mode, QStringLiteral("auto"), QStringLiteral("actAuto")},
        {tr("Power on"), Power, QStringLiteral("on"), QStringLiteral("actPowerOn")},
        {tr("Power off"), Power, QStringLiteral("off"), QStringLiteral("actPowerOff")}};
    for (const Choice& choice : choices) {
        // The separator goes just before "Power on", so the mode entries stand apart from the
        // power entries.
        if (choice.key == Power && choice.value == QLatin1String("on"))
            menu->addSeparator();
        QAction* action = menu->addAction(choice.text);
        action->setObjectName(choice.name);
        // Copied to locals so the lambda captures the strings by value; the choices array is gone
        // once the constructor returns.
        const QString key = choice.key;
        const QString value = choice.value;
        connect(action, &QAction::triggered, this, [this, key, value] { change(key, value); });
    }
    setMenu(menu);
    for (const QString& key : {Mode, Power, State})
        m_handler->watchChanged(client->dataNode(key), [this](vx::Node*) { refresh(); });
    for (const char* path : {XService::ConnectedPath, XService::AnsweringPath})
        m_handler->watchChanged(vexa::m(QLatin1String(path)), [this](vx::Node*) { poll(); });
    connect(m_timer, &QTimer::timeout, this, &ControllerStatus::poll);
    m_timer->start(PollMs);
    // The first reading waits for the event loop: the driver or the connection may come up after us.
    QTimer::singleShot(0, this, &ControllerStatus::poll);
    // The current node values are drawn now, so the button has a text before any answer arrives.
    refresh();
}

bool ControllerStatus::reachable() const {
    XService* client = xservice();
    if (!client)
        return false;
    // With a connection, reachability follows whether the controller answers. Without one, a
    // supporter must serve the state key.
    if (client->isConnected())
        return client->isAnswering();
    const BaseSupporter* supporter = XSupport::supporter();
    return supporter && supporter->serves(QStringLiteral("g.") + State);
}

void ControllerStatus::poll() {
    XService* client = xservice();
    if (!client)
        return;
    // Stale readings from a lost controller are cleared, and the text is redrawn here instead of
    // waiting for an answer.
    if (!reachable()) {
        for (const QString& key : {Mode, Power, State})
            client->dataNode(key)->clear(this, true, true);
        refresh();
        return;
    }
    for (const QString& key : {Mode, Power, State})
        client->post(this, key);
}

bool ControllerStatus::change(const QString& key, const QString& value) {
    XService* client = xservice();
    if (!client)
        return false;
    vx::Node* answer = client->set(this, key, QString(), QVariant(value));
    // A missing answer, a negative code (for example -1), or a controller that stopped being
    // reachable all count as a refusal.
    const bool refused = !answer || answer->getInt(0) < 0 || !reachable();
    if (refused) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Controller"),
                                    tr("The controller refused to switch %1 to %2.")
                                        .arg(key == Mode ? tr("the mode") : tr("the power"), value),
                                    QMessageBox::Ok, window());
        box->setObjectName(QStringLiteral("controllerStateMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() shows the box window-modal and returns at once; WA_DeleteOnClose frees it when it
        // is dismissed.
        box->open();
    }
    // Both outcomes read again, so the text shows what the controller really holds after the
    // attempt.
    poll();
    return !refused;
}

void ControllerStatus::refresh() {
    XService* client = xservice();
    if (!client)
        return;
    m_mode = answered(client, Mode);
    m_power = answered(client, Power);
    m_state = answered(client, State);
    // Only when all three texts are empty is the state unknown; a partly known state shows "—" for
    // the missing parts.
    if (m_mode.isEmpty() && m_power.isEmpty() && m_state.isEmpty()) {
        setText(tr("state unknown"));
        setToolTip(tr("The controller's mode, power and program state are not known."));
        return;
    }
    const QString mode = m_mode == QLatin1String("manual") ? tr("manual")
                         : m_mode == QLatin1String("auto") ? tr("auto")
                                                           : QStringLiteral("—");
    const QString power = m_power == QLatin1String("on")    ? tr("power on")
                          : m_power == QLatin1String("off") ? tr("power off")
                                                            : QStringLiteral("—");
    // For example, mode "auto", power empty and state "busy" give "auto · — · running". Any state
    // other than "busy", including an empty one, reads "stopped".
    const QString state = m_state == QLatin1String("busy") ? tr("running") : tr("stopped");
    setText(QStringLiteral("%1 · %2 · %3").arg(mode, power, state));
    setToolTip(tr("Controller mode, power and program; click to switch mode or power."));
}
