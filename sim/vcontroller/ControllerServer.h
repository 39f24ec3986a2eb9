#pragma once

#include <QHostAddress>
#include <QObject>

class QTcpServer;

namespace vsim {

class RobotModel;

/// The controller service over TCP: every accepted connection becomes a ControllerSession on the model.
class ControllerServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6666;

    explicit ControllerServer(RobotModel* model, QObject* parent = nullptr);

    /// Starts listening; false with \a error filled when the address or port cannot be taken.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 port() const;

    /// Answers to reads of "sys.posture" leave this many milliseconds late (a slow controller; 0: at once).
    /// Other requests are answered meanwhile.
    void setPostureDelay(int ms) { m_postureDelayMs = qMax(0, ms); }
    /// Every answer but the handshake's leaves this many milliseconds late (0: at once).
    void setAnswerDelay(int ms) { m_answerDelayMs = qMax(0, ms); }
    /// Prints one line per command received to standard output: the steady clock in microseconds, "c" and
    /// the key, so a client on the same machine can time its commands' arrival.
    void setTraceCommands(bool on) { m_traceCommands = on; }

private:
    void accept();

    RobotModel* m_model;
    QTcpServer* m_server;
    int m_postureDelayMs = 0;
    int m_answerDelayMs = 0;
    bool m_traceCommands = false;
};

} // namespace vsim
