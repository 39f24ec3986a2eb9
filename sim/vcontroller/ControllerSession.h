#pragma once

#include <vexa/sim/ServiceProtocol.h>

#include <vexa/core/MessageFramer.h>

#include <QHash>
#include <QObject>
#include <QSet>

class QTcpSocket;

namespace vsim {

class RobotModel;

/*!
 * One client of the controller service: reads messages ended by a carriage return, answers each, and pushes
 * the keys it watches when they change. A message that leaves more than MaxMessageBytes waiting for its
 * carriage return is dropped (one that ends within the bytes read at once is answered). A client that
 * leaves more than MaxUnsentBytes of answers unread is disconnected: its answers would otherwise pile up
 * here for as long as it stays.
 *
 * A motion started by this client's "project.start", "project.next" or "project.prev", and a jog it started
 * with "jog.start", stop when the client disconnects: whoever held the robot moving is no longer there to
 * let go. Only this client's "jog.alive" holds its jog.
 *
 * A "project.reload" is answered when the reload is done; the client's other requests are answered
 * meanwhile, each as it comes.
 */
class ControllerSession : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxMessageBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxUnsentBytes = 16 * 1024 * 1024;

    /// Takes over \a socket (connected); the session deletes itself when the peer goes.
    ControllerSession(QTcpSocket* socket, RobotModel* model, QObject* parent = nullptr);
    ~ControllerSession() override;

    void setPostureDelay(int ms) { m_postureDelayMs = ms; }
    /// Every answer but the handshake's leaves this many milliseconds late.
    void setAnswerDelay(int ms) { m_answerDelayMs = ms; }
    void setTraceCommands(bool on) { m_traceCommands = on; }

private slots:
    void onReadyRead();
    void onDataChanged(const QString& key);
    void onDisconnected();
    void onReloadFinished(const void* caller, int result);
    void onReachFinished(const void* caller, const QJsonValue& result);

private:
    void handle(const QByteArray& message);
    /// Writes \a message \a delayMs late (a slow controller), at once for 0.
    void writeAfter(const QJsonObject& message, int delayMs);
    void write(const QJsonObject& message);

    QTcpSocket* m_socket;
    ServiceProtocol m_protocol;
    vexa::MessageFramer m_framer{MaxMessageBytes, vexa::MessageFramer::LimitWaitingOnly};
    QSet<QString> m_watches;
    /// The answers that wait for this client's long work ("project.reload", "sys.calc.reach") to finish.
    QHash<QString, QJsonObject> m_pendingAnswers;
    /// Completes the answer waiting for \a key with \a result and sends it.
    void finishPending(const QString& key, const QJsonValue& result);
    RobotModel* m_model;
    int m_postureDelayMs = 0;
    int m_answerDelayMs = 0;
    bool m_traceCommands = false;
};

} // namespace vsim
