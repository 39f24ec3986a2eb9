#pragma once

#include <vexa/sim/ServiceProtocol.h>

#include <QObject>
#include <QSet>

class QTcpSocket;

namespace vsim {

class RobotModel;

/*!
 * One client of the controller service: reads messages ended by a carriage return, answers each, and pushes
 * the keys it watches when they change. A message longer than MaxMessageBytes is dropped. A client that
 * leaves more than MaxUnsentBytes of answers unread is disconnected: its answers would otherwise pile up
 * here for as long as it stays.
 */
class ControllerSession : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxMessageBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxUnsentBytes = 16 * 1024 * 1024;

    /// Takes over \a socket (connected); the session deletes itself when the peer goes.
    ControllerSession(QTcpSocket* socket, RobotModel* model, QObject* parent = nullptr);

private slots:
    void onReadyRead();
    void onDataChanged(const QString& key);

private:
    void handle(const QByteArray& message);
    void write(const QJsonObject& message);

    QTcpSocket* m_socket;
    ServiceProtocol m_protocol;
    QByteArray m_buffer;
    bool m_discarding = false;
    QSet<QString> m_watches;
};

} // namespace vsim
