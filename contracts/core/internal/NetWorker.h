#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QString>

class QTcpSocket;
class QThread;

namespace vexa {

class NetObject;

namespace Internal {

/*!
 * The I/O-thread side of one NetObject: owns the socket, reads it and reports through the object's signals.
 *
 * Built on the caller's thread and moved with its socket to the I/O thread; from then on every slot runs
 * there. The back pointer to the NetObject is guarded by a lock held while a signal is emitted, so the object
 * can be destroyed on its own thread at any time: detach() waits for a running emission and no later one
 * reaches it. The worker is never deleted directly: release() detaches it and deletes it on the I/O thread;
 * workers still alive when the I/O thread stops are deleted there by reapThread().
 */
class NetWorker : public QObject {
    Q_OBJECT
public:
    /// Adopts \a socket (already without parent, on the calling thread) or creates a client socket when it is
    /// null, then moves itself and the socket to \a thread. An adopted socket, up already, stays silent until
    /// begin(): its first bytes must not be emitted before the caller of regist() has connected to them.
    NetWorker(NetObject* object, const QString& name, const QHostAddress& bindAddress, QTcpSocket* socket,
              QThread* thread);
    ~NetWorker() override;

    /// Any thread: stops reporting to the object and deletes the worker on its own thread.
    void release();
    /// Any thread: releases the worker of \a object at once (its socket closes even while the object waits
    /// for its own thread), then deletes the object there.
    static void dispose(NetObject* object);
    /// Any thread: lets an adopted socket report (see the constructor); safe even when \a worker is gone.
    static void begin(NetWorker* worker);
    /// Any thread: "address:port" of the peer while connected, else "".
    QString peerText() const;

    /// I/O thread: hands \a bytes to the socket; false when it is not connected.
    bool write(const QByteArray& bytes);
    /// I/O thread: starts a connection attempt to \a host (address or name).
    void connectTo(const QString& host, quint16 port);
    /// I/O thread: closes the connection gracefully, or drops a pending attempt.
    void disconnectFrom();

    /// Deletes the released workers left on the calling thread; run on the I/O thread as it finishes, when
    /// posted deletions may no longer be delivered (at process exit the application object is gone).
    static void reapThread();

private slots:
    void start();
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void onError();

private:
    void detach();
    void report(const QString& text);
    /// Moves the object's count of unsent bytes by \a delta.
    void unsent(qint64 delta);
    void setPeer(bool connected);

    const QString m_name;
    const QHostAddress m_bindAddress;
    QTcpSocket* m_socket = nullptr;
    bool m_started = false;  // I/O thread
    bool m_released = false; // guarded by the registry lock

    /// Guards m_object and every emission through it; recursive so a receiver may cancel the object.
    mutable QRecursiveMutex m_objectLock;
    NetObject* m_object = nullptr;

    mutable QMutex m_peerLock;
    QString m_peer;
};

} // namespace Internal
} // namespace vexa
