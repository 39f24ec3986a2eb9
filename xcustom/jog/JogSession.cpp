/*
 * Drives a robot jog through three controller commands. start posts the parameters without
 * waiting, a precise timer posts keep-alives during continuous jogs, and stop sends the stop
 * command and waits for its answer. Answers to start and to the keep-alive are watched as they
 * change. A negative code while jogging ends the session through endRefused, which stops it and
 * emits refused with the operator's words. m_jogging is the state every path checks; it changes
 * only through setJogging, so joggingChanged fires once per real change.
 */
#include <xcustom/JogSession.h>

#include <xcustom/ControllerAnswers.h>

#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QCoreApplication>
#include <QTimer>

using vx::Node;

namespace {

const QString StartKey = QStringLiteral("jog.start");
const QString AliveKey = QStringLiteral("jog.alive");
const QString StopKey = QStringLiteral("jog.stop");

} // namespace

JogSession::JogSession(XService* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_keepAlive(new QTimer(this))
    , m_handler(new MobjHandler(this)) {
    m_keepAlive->setObjectName(QStringLiteral("keepAlive"));
    m_keepAlive->setInterval(KeepAliveMs);
    m_keepAlive->setTimerType(Qt::PreciseTimer);
    connect(m_keepAlive, &QTimer::timeout, this, &JogSession::keepAlive);
    // Without a client there is nothing to watch; start and stop handle the missing client
    // themselves.
    if (!m_client)
        return;
    // Both answers come back without anyone waiting: a refusal must end the hold as soon as it lands.
    m_handler->watchChanged(m_client->commandNode(StartKey), [this](Node* answer) {
        const Node* result = xcustom::commandResult(answer, StartKey);
        if (m_jogging && result->hasValue() && result->getInt(0) < 0)
            endRefused(result->getInt());
    });
    m_handler->watchChanged(m_client->commandNode(AliveKey), [this](Node* answer) {
        const Node* result = xcustom::commandResult(answer, AliveKey);
        if (m_jogging && result->hasValue() && result->getInt(0) < 0)
            endRefused(result->getInt());
    });
    // Quitting while a jog runs sends the stop before the application goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_jogging)
            stop();
    });
}

JogSession::~JogSession() {
    // The panel closing or the program quitting, maybe with a button held: the robot stops first.
    if (m_jogging)
        stop();
}

QString JogSession::words(int code) {
    // Codes not listed, such as -2 or -6, fall to the default, whose text comes from codeWords.
    switch (code) {
    case -1:
        return tr("This controller cannot jog.");
    case -3:
        return tr("The controller did not accept the jog's settings.");
    case -4:
        return tr("The robot is busy: a program or another jog moves it.");
    case -5:
        return tr("The robot is at a joint limit or cannot reach further.");
    case -7:
        return tr("The power is off.");
    case -8:
        return tr("Jogging needs manual mode.");
    case -9:
        return tr("The jog stopped: the controller stopped hearing from this panel.");
    case XService::TimeoutCode:
        return tr("The controller did not answer.");
    case XService::DuplicateCode:
        return tr("The controller is still busy with the last request.");
    default:
        return tr("The controller refused to jog: %1.").arg(xcustom::codeWords(code, nullptr));
    }
}

bool JogSession::start(const QString& mode, const QVariant& axis, int dir, const QString& frame, double step,
                       int speed) {
    if (!m_client) {
        emit refused(tr("There is no controller to jog."));
        return false;
    }
    // The frame is added only for Cartesian jogs; step 0 means continuous.
    Node param(QStringLiteral("param"));
    param.set(nullptr, QStringLiteral("mode"), mode, true);
    param.set(nullptr, QStringLiteral("axis"), axis, true);
    param.set(nullptr, QStringLiteral("dir"), dir, true);
    if (mode == QLatin1String("cart"))
        param.set(nullptr, QStringLiteral("frame"), frame, true);
    param.set(nullptr, QStringLiteral("step"), step, true);
    param.set(nullptr, QStringLiteral("speed"), speed, true);

    // Old answers must not pass for this jog's.
    xcustom::clearQuietly(this, m_client->commandNode(StartKey));
    xcustom::clearQuietly(this, m_client->commandNode(AliveKey));
    // Jogging is set and the keep-alive started before the post, so an answer that arrives during
    // postCommand finds the session jogging and can end it.
    m_continuous = step == 0.0;
    setJogging(true);
    if (m_continuous)
        m_keepAlive->start();
    emit started();
    // Without a connection the in-process driver answers at once, maybe with a refusal that ended the jog.
    if (!m_client->postCommand(this, StartKey, &param)) {
        if (m_jogging)
            endRefused(XService::TimeoutCode);
        return false;
    }
    // Returns m_jogging, not true, because a refusal that came back during the post has already
    // stopped the session.
    return m_jogging;
}

void JogSession::keepAlive() {
    // The timer stops itself once the jog is over or was never continuous, for example on a tick
    // queued before stop().
    if (!m_client || !m_jogging || !m_continuous) {
        m_keepAlive->stop();
        return;
    }
    // A failed post counts as no answer; m_jogging is checked again because the post may already
    // have ended the jog.
    if (!m_client->postCommand(this, AliveKey, nullptr) && m_jogging)
        endRefused(XService::TimeoutCode);
}

void JogSession::stop() {
    // Jogging turns false before the stop is sent, so answers that arrive meanwhile no longer pass
    // the watchers' check and do not call endRefused again.
    m_keepAlive->stop();
    setJogging(false);
    if (!m_client)
        return;
    // A fresh id, waited for: the stop never queues behind a keep-alive or a posture read.
    Node* result = xcustom::commandResult(m_client->command(this, StopKey, QVariant()), StopKey);
    const int code = xcustom::answerCode(result);
    // stopped is emitted whatever the code; a negative code emits refused as well.
    emit stopped();
    if (code < 0)
        emit refused(tr("The controller did not confirm the stop (%1): use the emergency stop if the robot "
                        "still moves.")
                         .arg(words(code)));
}

void JogSession::endRefused(int code) {
    // Stops first and then emits refused, so listeners already see a session that is not jogging.
    stop();
    emit refused(words(code));
}

void JogSession::setJogging(bool jogging) {
    // An unchanged state emits no signal.
    if (m_jogging == jogging)
        return;
    m_jogging = jogging;
    emit joggingChanged(jogging);
}
