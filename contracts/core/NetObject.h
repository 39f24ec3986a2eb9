#pragma once

#include <vexa/core/NetManager.h>

#include <QAtomicInt>

namespace vexa {

namespace Internal {
class NetWorker;
}

/*!
 * One TCP connection. The object itself lives with its creator; its socket lives on the I/O thread.
 * Every method is safe to call from any thread. Signals are emitted on the I/O thread: connect with the
 * default (automatic) connection to be called on the receiver's thread, or directly to run on the I/O thread.
 */
class VEXACORE_EXPORT NetObject : public QObject {
    Q_OBJECT
public:
    ~NetObject() override;

    QString name() const { return m_name; }
    /// The handle that carries the package type and the signals: the object itself.
    NetObject* handle() { return this; }
    int packageType() const { return m_packageType.loadRelaxed(); }
    void setPackageType(int type) { m_packageType.storeRelaxed(type); }
    bool isConnected() const { return m_connected.loadAcquire() != 0; }
    NetChannel channel() const { return m_channel; }
    /// Address and port of the peer ("" and 0 when not connected).
    QString peerText() const;
    /// Bytes handed to sendRaw() that the system has not taken yet (0 once the connection is down): a peer
    /// that stops reading makes it grow.
    qint64 unsentBytes() const { return m_unsent.loadAcquire(); }

    /// Queues \a bytes for sending; with \a wait returns after they were handed to the socket.
    /// False when not connected.
    bool sendRaw(const QByteArray& bytes, bool wait = false);
    /// Starts connecting; the outcome arrives through connected() or errorOccurred(). False when a
    /// connection is up or the address does not parse.
    bool tryConnectToHost(const QString& host, quint16 port);
    bool tryConnectToHost() { return tryConnectToHost(m_channel.host.toString(), m_channel.port); }
    /// Closes the connection (disconnected() follows when it was up).
    bool tryDisconnectFromHost();

signals:
    void rawObtained(const QByteArray& bytes);
    void connected();
    void disconnected();
    void errorOccurred(const QString& text);

private:
    friend class NetManager;
    friend class Internal::NetWorker;
    NetObject(const QString& name, const NetChannel& channel, QTcpSocket* socket, QThread* thread);

    QString m_name;
    NetChannel m_channel;
    Internal::NetWorker* m_worker = nullptr;
    QAtomicInt m_packageType{NetManager::Raw};
    QAtomicInt m_connected{0};
    QAtomicInteger<qint64> m_unsent{0};
};

} // namespace vexa
