#include <vexa/terminal/Server.h>

#include "internal/TerminalClient.h"
#include <vexa/terminal/TerminalSession.h>

#include <vexa/core/NetManager.h>
#include <vexa/core/NetObject.h>
#include <vexa/core/QLog.h>
#include <vexa/core/VersionManager.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace {

const bool s_registered = vexa::ver().regist(QStringLiteral("vexa.server"), 2);

} // namespace

unsigned int Server::s_counter = 0;

Server::Server(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    Q_UNUSED(s_registered)
}

Server::~Server() {
    // Taken out first: deleting a client cancels its network object, whose end would otherwise edit the hash
    // being walked.
    const QHash<QObject*, Internal::TerminalClient*> clients = std::exchange(m_clients, {});
    qDeleteAll(clients);
}

bool Server::start(quint16 port, const QHostAddress& host) {
    if (m_server->isListening())
        m_server->close();
    if (!m_server->listen(host, port)) {
        vexa::logE() << QStringLiteral("<vexa.server> server starts failed at: ") << port;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &Server::registNewClient, Qt::UniqueConnection);
    return true;
}

bool Server::isListening() const {
    return m_server->isListening();
}

quint16 Server::port() const {
    return m_server->serverPort();
}

void Server::registNewClient() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Never reused, and never one that another network object holds.
        QString name;
        do
            name = QStringLiteral("socket%1").arg(s_counter++);
        while (vexa::net(name));
        vexa::logI() << QStringLiteral("<vexa.server> client ") << socket->peerAddress().toString()
                     << QStringLiteral(":") << socket->peerPort() << QStringLiteral(" connected as: ")
                     << name;
        // An interactive channel: small answers (a prompt, an end marker) go out at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        vexa::NetObject* object = vexa::net().regist(name, vexa::NetManager::Tcp, socket);
        if (!object) {
            vexa::logE() << QStringLiteral("<vexa.server> cannot serve client: ") << name;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        vexa::NetObject* handle = object->handle();
        handle->setPackageType(vexa::NetManager::Raw);
        auto* client = new Internal::TerminalClient(name, handle, MaxLineBytes, m_maxUnsent, this);
        // The brake on wrong credentials holds for the peer, not for one connection of it.
        client->session()->setPeer(socket->peerAddress().toString());
        connect(client, &Internal::TerminalClient::closed, this, &Server::forget);
        m_clients.insert(handle, client);
    }
}

void Server::handleCommand(const QByteArray& bytes) {
    Internal::TerminalClient* client = m_clients.value(sender());
    if (!client) {
        vexa::logE() << QStringLiteral("<vexa.server> no socket for: ") << static_cast<const void*>(sender());
        return;
    }
    client->feed(bytes);
}

void Server::forget(Internal::TerminalClient* client) {
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it.value() == client) {
            m_clients.erase(it);
            break;
        }
    }
    // Later: it may be running one of its own lines right now.
    client->deleteLater();
}
