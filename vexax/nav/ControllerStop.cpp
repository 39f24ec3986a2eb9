/*
 * A title-bar Stop button that sends "project.stop" and "jog.stop" asynchronously on a press. Any
 * answer with a negative code is reported in one non-blocking warning. The button stays enabled
 * while the local reachable() holds, which it rechecks on each change of the connection and every
 * ControllerStatus::PollMs. m_pending counts the answers of the last press still outstanding, and
 * m_refused keeps the words of the first refusal; a press resets both.
 */
#include <vexax/ControllerStop.h>

#include <vexax/AnswerWords.h>
#include <vexax/BaseSupporter.h>
#include <vexax/ControllerStatus.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <vexa/core/ModuleManager.h>

#include <QMessageBox>
#include <QTimer>

namespace {

// Unlike ControllerStatus::reachable(), a connection alone is enough here: stops can still be sent
// to a controller that is not answering.
bool reachable(const XService* client) {
    if (!client)
        return false;
    if (client->isConnected())
        return true;
    const BaseSupporter* supporter = XSupport::supporter();
    return supporter && supporter->serves(QStringLiteral("c.project.stop"));
}

} // namespace

ControllerStop::ControllerStop(QWidget* parent)
    : QPushButton(tr("Stop"), parent)
    , m_handler(new MobjHandler(this)) {
    setObjectName(QStringLiteral("btnStopAll"));
    setToolTip(tr("Stops the controller's program and any motion of the robot."));
    setFocusPolicy(Qt::NoFocus);
    // The object-name selectors limit these rules to this button.
    setStyleSheet(QStringLiteral(
        "QPushButton#btnStopAll { background: #b3261e; color: white; font-weight: bold; min-width: 64px;"
        " padding: 0 10px; } QPushButton#btnStopAll:pressed { background: #7f1a14; }"
        " QPushButton#btnStopAll:disabled { background: #5a3a38; color: #a08c8a; }"));
    XService* client = xservice();
    // Without a client the click is never connected, so stopAll() is not reached from the button.
    if (!client) {
        hide();
        return;
    }
    connect(this, &QPushButton::clicked, this, &ControllerStop::stopAll);
    m_handler->watchChanged(vexa::m(QLatin1String(XService::ConnectedPath)),
                            [this](vx::Node*) { refresh(); });
    // The in-process driver comes up after the title bar and never changes the connection: it is looked
    // for at the pace the controller's state is read.
    auto* look = new QTimer(this);
    connect(look, &QTimer::timeout, this, &ControllerStop::refresh);
    look->start(ControllerStatus::PollMs);
    // The deferred check runs once the event loop starts; the direct call right after sets the
    // enabled state now.
    QTimer::singleShot(0, this, &ControllerStop::refresh);
    refresh();
}

const QStringList& ControllerStop::stopKeys() {
    static const QStringList keys{QStringLiteral("project.stop"), QStringLiteral("jog.stop")};
    return keys;
}

void ControllerStop::refresh() {
    setEnabled(reachable(xservice()));
}

void ControllerStop::stopAll() {
    XService* client = xservice();
    if (!client)
        return;
    // Reachability is taken at press time and passed with the refusal code to vx::answerWords.
    const bool canReach = reachable(client);
    // Two requests go out, so two answers are awaited.
    m_pending = stopKeys().size();
    m_refused.clear();
    for (const QString& key : stopKeys()) {
        client->commandAsync(this, key, nullptr, [this, canReach](vx::Node* answer) {
            // Only the first refusal is put into words; later ones leave m_refused as it is.
            if (answer->hasValue() && answer->getInt(0) < 0 && m_refused.isEmpty())
                m_refused = vx::answerWords(answer->getInt(), canReach);
            // The box waits for the last answer. For example, project.stop answers -3 while
            // jog.stop answers 0: the first answer leaves m_pending at 1 and returns, and the
            // second brings it to 0 and shows the box.
            if (--m_pending > 0 || m_refused.isEmpty())
                return;
            auto* box = new QMessageBox(QMessageBox::Warning, tr("Stop"),
                                        tr("The controller did not confirm the stop: %1. Use the emergency "
                                           "stop if the robot still moves.")
                                            .arg(m_refused),
                                        QMessageBox::Ok, window());
            box->setObjectName(QStringLiteral("stopMessage"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    }
}
