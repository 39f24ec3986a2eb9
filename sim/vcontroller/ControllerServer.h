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

private:
    void accept();

    RobotModel* m_model;
    QTcpServer* m_server;
};

} // namespace vsim
