/*
 * Serves one TCP client. Bytes read from the socket are split into messages by m_framer, and
 * m_protocol answers each one. The answer goes back as compact JSON ended by '\r', at once or
 * after a delay. m_protocol records this client's watched keys in m_watches, and a model change to
 * one of them is pushed unasked. Answers to reloads and reach checks that the model finishes later
 * are parked by key until the model signals with this session as caller. The session's own address
 * is its caller token, so a disconnect lets the model stop motion this client started.
 */
#include <vexa/sim/ControllerSession.h>

#include <vexa/sim/RobotModel.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <utility>

namespace vsim {

ControllerSession::ControllerSession(QTcpSocket* socket, RobotModel* model, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_protocol(model, this)
    , m_model(model) {
    // Parenting the socket to the session deletes it with the session. LowDelayOption sends small
    // answers without waiting to coalesce them.
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &ControllerSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &ControllerSession::onDisconnected);
    connect(model, &RobotModel::dataChanged, this, &ControllerSession::onDataChanged);
    connect(model, &RobotModel::reloadFinished, this, &ControllerSession::onReloadFinished);
    connect(model, &RobotModel::reachFinished, this, &ControllerSession::onReachFinished);
    // Bytes that arrived before readyRead was connected would otherwise wait until more data came.
    if (socket->bytesAvailable() > 0)
        onReadyRead();
}

ControllerSession::~ControllerSession() {
    // A session destroyed without a disconnect, for example along with its server, still releases
    // the motion it owned.
    m_model->ownerGone(this);
}

void ControllerSession::onDisconnected() {
    m_model->ownerGone(this);
    // deleteLater defers destruction until control leaves the socket's own signal.
    deleteLater();
}

void ControllerSession::onReadyRead() {
    int overlong = 0;
    // overlong counts the messages the framer dropped; they are reported once, after the rest are
    // handled.
    const QList<QByteArray> messages = m_framer.feed(m_socket->readAll(), &overlong);
    for (const QByteArray& message : messages) {
        handle(message);
        // write() can abort the socket when too many answer bytes go unread, and the remaining
        // messages are then dropped.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return; // cut off while answering
    }
    if (overlong > 0)
        QTextStream(stderr) << "vexa-vcontroller: message longer than " << MaxMessageBytes
                            << " bytes dropped\n";
}

void ControllerSession::handle(const QByteArray& message) {
    QString error;
    QString pending;
    // pending is filled when the answer must wait for the model, as a reload or reach check run
    // through beginReload or beginReach does.
    const QJsonObject answer = m_protocol.answer(message, &m_watches, &error, &pending);
    if (!error.isEmpty())
        QTextStream(stderr) << "vexa-vcontroller: not a JSON object: " << error << '\n';
    if (answer.isEmpty())
        return;

    // The answer carries every requested key of its sections, so it tells what was asked.
    const QJsonObject results = answer.value(QStringLiteral("c")).toObject();
    if (m_traceCommands) {
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        QTextStream out(stdout);
        for (auto it = results.begin(); it != results.end(); ++it)
            out << now << " c " << it.key() << Qt::endl;
    }

    // The client that set the robot moving owns the motion until another one does.
    for (const char* key : {"project.start", "project.next", "project.prev", "project.hold"}) {
        const QJsonValue result = results.value(QLatin1String(key));
        if (!result.isUndefined() && !(result.isDouble() && result.toDouble() < 0) && m_model->isMoving())
            m_model->setMotionOwner(this);
    }

    // The parked answer is completed by finishPending when the model reports the result.
    if (!pending.isEmpty()) {
        m_pendingAnswers.insert(pending, answer);
        return;
    }

    // The handshake goes out at once even from a slow controller: a client gives up on a peer that does not
    // greet it.
    int delayMs = answer.contains(QStringLiteral("vexa")) ? 0 : m_answerDelayMs;
    // A read of "sys.posture" waits for the longer of the two delays.
    if (answer.value(QStringLiteral("g")).toObject().contains(QStringLiteral("sys.posture")))
        delayMs = qMax(delayMs, m_postureDelayMs);
    writeAfter(answer, delayMs);
}

void ControllerSession::onDataChanged(const QString& key) {
    // Only keys this client watches are pushed to it.
    if (m_watches.contains(key))
        write(m_protocol.push(key));
}

void ControllerSession::onReloadFinished(const void* caller, int result) {
    if (caller == this)
        finishPending(QStringLiteral("project.reload"), result);
}

void ControllerSession::onReachFinished(const void* caller, const QJsonValue& result) {
    if (caller == this)
        finishPending(QStringLiteral("sys.calc.reach"), result);
}

void ControllerSession::finishPending(const QString& key, const QJsonValue& result) {
    // take() removes the parked answer, so a second signal for the same key finds nothing and
    // writes nothing.
    QJsonObject answer = m_pendingAnswers.take(key);
    if (answer.isEmpty())
        return;
    QJsonObject commands = answer.value(QStringLiteral("c")).toObject();
    commands.insert(key, result);
    answer.insert(QStringLiteral("c"), commands);
    writeAfter(answer, m_answerDelayMs);
}

void ControllerSession::writeAfter(const QJsonObject& message, int delayMs) {
    if (delayMs <= 0) {
        write(message);
        return;
    }
    // The timer is bound to this session, so delayed answers of a session that is gone are never
    // sent.
    QTimer::singleShot(delayMs, this, [this, message] { write(message); });
}

void ControllerSession::write(const QJsonObject& message) {
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\r');
    // Answers whose client has already disconnected are dropped.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(bytes);
    // A client that leaves more than MaxUnsentBytes unread is cut off instead of letting its
    // answers pile up.
    if (m_socket->bytesToWrite() > MaxUnsentBytes) {
        QTextStream(stderr) << "vexa-vcontroller: client " << m_socket->peerAddress().toString() << ':'
                            << m_socket->peerPort() << " disconnected: more than " << MaxUnsentBytes
                            << " bytes of answers unread\n";
        m_socket->abort();
    }
}

} // namespace vsim
