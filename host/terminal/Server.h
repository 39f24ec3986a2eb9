#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>

class QTcpServer;

namespace Internal {
class TerminalClient;
}

/*!
 * The remote terminal server: each client sends terminal lines separated by "\r"; they run in the client's
 * own terminal session (its own current path, root mode and wait cache, starting at the root), and their
 * output comes back to that client only, every line followed by "\r", then the end marker "######\r".
 * Clients are named "socket0", "socket1", ... in the order they connect (counted over the process, since the
 * names are those of their network objects) and also receive the messages meant for every listener. No
 * terminal window is needed.
 *
 * A client that disconnects is forgotten at once: its session, buffers and network object are freed. A
 * client that stops reading is dropped once its unsent output passes maxUnsentBytes().
 */
class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(QObject* parent = nullptr);
    ~Server() override;
    /// Listens on \a host (loopback unless the profile says otherwise) and \a port.
    bool start(quint16 port, const QHostAddress& host = QHostAddress::LocalHost);
    bool isListening() const;
    quint16 port() const;

    /// Clients connected now.
    int clientCount() const { return int(m_clients.size()); }

    /// A line that grows beyond this many bytes without "\r" runs as it is.
    static constexpr int MaxLineBytes = 32 * 1024 * 1024;
    /// Output a client may leave unread before it is dropped: twice the longest line, so that a client that
    /// reads is never dropped for the echo of its own line, while one that does not pins little memory.
    static constexpr qint64 DefaultMaxUnsentBytes = 2 * qint64(MaxLineBytes);
    qint64 maxUnsentBytes() const { return m_maxUnsent; }
    /// Applies to clients that connect afterwards.
    void setMaxUnsentBytes(qint64 bytes) { m_maxUnsent = bytes; }

public slots:
    void registNewClient();
    /// Runs bytes sent by the client whose network object is the sender.
    void handleCommand(const QByteArray& bytes);

private:
    void forget(Internal::TerminalClient* client);

    QTcpServer* m_server = nullptr;
    static unsigned int s_counter; // client names are the network objects' names: unique in the process
    qint64 m_maxUnsent = DefaultMaxUnsentBytes;
    QHash<QObject*, Internal::TerminalClient*> m_clients; // by network object; the clients are children
};
