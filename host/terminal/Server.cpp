#include <vexa/terminal/Server.h>

#include <vexa/terminal/Terminal.h>

#include <vexa/core/NetManager.h>
#include <vexa/core/NetObject.h>
#include <vexa/core/QLog.h>
#include <vexa/core/VersionManager.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

const bool s_registered = vexa::ver().regist(QStringLiteral("vexa.server"), 2);

const QByteArray s_endMarker = QByteArrayLiteral("######\r");

/// How long a line without "\r" waits for the rest of it before it runs as the block's last line. A short
/// one is a last line sent without "\r"; a long one is still on its way and gets more time.
constexpr int LastLineWaitMs = 50;
constexpr int LongLineWaitMs = 2000;
constexpr int LongLineBytes = 64 * 1024;

} // namespace

Server::Server(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    Q_UNUSED(s_registered)
}

Server::~Server() {
    // Taken out first: closing a client destroys its handle, which would otherwise edit the hash being
    // walked.
    const QHash<QObject*, Client> clients = std::exchange(m_clients, {});
    for (const Client& client : clients)
        vexa::net().cancel(client.name);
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
        const QString name = QStringLiteral("socket%1").arg(m_counter++);
        vexa::logI() << QStringLiteral("<vexa.server> client ") << socket->localAddress().toString()
                     << QStringLiteral(":") << socket->localPort() << QStringLiteral(" connected as: ")
                     << name;
        vexa::NetObject* object = vexa::net().regist(name, vexa::NetManager::Tcp, socket);
        if (!object) {
            vexa::logE() << QStringLiteral("<vexa.server> cannot serve client: ") << name;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        vexa::NetObject* handle = object->handle();
        handle->setPackageType(vexa::NetManager::Raw);
        connect(handle, &vexa::NetObject::rawObtained, this, &Server::handleCommand);
        Client client;
        client.name = name;
        client.flush = new QTimer(this);
        client.flush->setSingleShot(true);
        connect(client.flush, &QTimer::timeout, this, [this, handle] {
            auto it = m_clients.find(handle);
            if (it == m_clients.end() || it->rest.isEmpty())
                return;
            QByteArray last;
            last.swap(it->rest);
            runBlock(handle, last, true);
        });
        // A handle that goes away (the manager shuts down) must not be looked up by a reused address.
        connect(handle, &QObject::destroyed, this, [this, handle] {
            const auto it = m_clients.find(handle);
            if (it != m_clients.end()) {
                delete it->flush;
                m_clients.erase(it);
            }
        });
        m_clients.insert(handle, client);
        if (Terminal* terminal = Terminal::instance())
            terminal->addRemoteClient(name);
    }
}

void Server::handleCommand(const QByteArray& bytes) {
    QObject* handle = sender();
    const auto it = m_clients.find(handle);
    if (it == m_clients.end()) {
        vexa::logE() << QStringLiteral("<vexa.server> no socket for: ") << static_cast<const void*>(handle);
        return;
    }
    // The network cuts where it likes: whole lines run at once, a cut line waits for the rest of it, and the
    // end marker follows when nothing of the block is left waiting.
    it->flush->stop();
    it->rest += bytes;
    const int end = it->rest.lastIndexOf('\r');
    QByteArray block;
    if (end >= 0) {
        block = it->rest.left(end + 1);
        it->rest.remove(0, end + 1);
    } else if (it->rest.size() >= MaxLineBytes) {
        block.swap(it->rest);
    }
    const bool complete = it->rest.isEmpty();
    if (!complete)
        it->flush->start(it->rest.size() > LongLineBytes ? LongLineWaitMs : LastLineWaitMs);
    if (!block.isEmpty())
        runBlock(handle, block, complete);
}

void Server::runBlock(QObject* handle, const QByteArray& block, bool finish) {
    const auto it = m_clients.constFind(handle);
    if (it == m_clients.cend())
        return;
    const QString name = it->name;
    Terminal* terminal = Terminal::instance();
    if (!terminal)
        return;
    terminal->setRemoteClient(name);
    // Everything up to the last "\r" splits into lines; the empty part after it runs as an empty line.
    const QStringList lines = QString::fromUtf8(block).split(QLatin1Char('\r'));
    for (const QString& line : lines)
        terminal->execLine(line);
    terminal->setRemoteClient(QString());
    if (!finish)
        return;
    if (vexa::NetObject* client = vexa::net(name))
        client->sendRaw(s_endMarker, false);
}
