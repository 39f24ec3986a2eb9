#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <functional>

class QTcpServer;
class QTcpSocket;

/// What the scripted peer sends back for one request.
struct PeerReply {
    QList<QByteArray> chunks; ///< written one after another, each flushed
    int gapMs = 0;            ///< pause between chunks (and before the close)
    bool closeAfter = false;  ///< drop the connection after the chunks
};

/*!
 * A scripted controller service on loopback, on a thread of its own so that it answers while the test's
 * thread is blocked in a request. Every message it receives is recorded; a responder (run on the peer's
 * thread) decides the reply. The default responder answers the handshake and echoes every other request.
 */
class FakePeer : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<PeerReply(const QJsonObject& request)>;

    FakePeer();
    ~FakePeer() override;

    quint16 port() const { return m_port; }
    void setResponder(const Responder& responder);
    /// Keeps the system's receive buffer of the next connections at about \a bytes: a peer that stops
    /// reading then holds back its client after little data instead of megabytes.
    void setReceiveBufferSize(int bytes);
    QList<QJsonObject> received() const;
    QStringList receivedIds() const;
    void clearReceived();
    int connections() const;

    /// Writes \a chunks to the client from the peer's thread.
    void send(const QList<QByteArray>& chunks, int gapMs = 0);
    /// Drops the client connection.
    void closeClient();

    /// The handshake answer with the given keys, ended by a carriage return.
    static QByteArray handshake(const QStringList& data, const QStringList& commands);
    /// The request sent back with the same id and sections.
    static QByteArray echo(const QJsonObject& request);
    static QByteArray frame(const QJsonObject& message);

private:
    /// Drops the connection on the peer's thread, waiting for it with a blocking \a type.
    void abortClient(Qt::ConnectionType type);
    class Worker;
    QThread m_thread;
    Worker* m_worker = nullptr;
    quint16 m_port = 0;
};
