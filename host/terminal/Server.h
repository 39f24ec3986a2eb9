#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTimer;

/*!
 * The remote terminal server: each client sends terminal lines separated by "\r"; they run in the terminal as
 * if typed, and their output comes back, every line followed by "\r", then the end marker "######\r".
 * Clients are named "socket0", "socket1", ... in the order they connect and also receive the terminal's
 * messages. A line cut by the network is joined again before it runs.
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

    /// A line that grows beyond this many bytes without "\r" runs as it is.
    static constexpr int MaxLineBytes = 32 * 1024 * 1024;

public slots:
    void registNewClient();
    void handleCommand(const QByteArray& bytes);

private:
    struct Client {
        QString name;
        QByteArray rest;         // the part after the last "\r", waiting for the rest of its line
        QTimer* flush = nullptr; // runs a last line that never gets its "\r"
    };
    /// Runs the lines of \a block for the client; with \a finish the end marker follows.
    void runBlock(QObject* handle, const QByteArray& block, bool finish);

    QTcpServer* m_server = nullptr;
    unsigned int m_counter = 0;
    QHash<QObject*, Client> m_clients;
};
