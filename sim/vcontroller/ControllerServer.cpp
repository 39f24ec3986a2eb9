/*
 * Listens for TCP clients and turns each accepted socket into a ControllerSession on the one
 * shared model. Each session gets the delays and the trace setting current at that moment.
 */
#include <vexa/sim/ControllerServer.h>

#include <vexa/sim/ControllerSession.h>

#include <QTcpServer>
#include <QTcpSocket>

namespace vsim {

ControllerServer::ControllerServer(RobotModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &ControllerServer::accept);
}

bool ControllerServer::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (m_server->listen(address, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

quint16 ControllerServer::port() const {
    return m_server->serverPort();
}

void ControllerServer::accept() {
    // One newConnection signal can stand for several queued sockets, so all pending ones are
    // taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Settings changed after this point do not reach sessions that already exist.
        auto* session = new ControllerSession(socket, m_model, this);
        session->setPostureDelay(m_postureDelayMs);
        session->setAnswerDelay(m_answerDelayMs);
        session->setTraceCommands(m_traceCommands);
    }
}

} // namespace vsim
