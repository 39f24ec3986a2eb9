#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QObject>

class QTcpSocket;

namespace vx::Internal {

/*!
 * The service's connection to the controller, on the thread of the service (the tree's thread).
 *
 * A request is written in the call that makes it, and a caller on this thread that waits for an answer reads
 * the socket itself: between the caller and the controller there is no other thread to wake, either way.
 *
 * Messages are handed to the system whole. While it still holds bytes of an earlier one (a controller that
 * reads slowly), later messages wait here; a stop goes ahead of every message that waits, behind only the one
 * already on its way.
 *
 * Other threads may send too: their messages go out on this thread, at once when it is idle in its event
 * loop, else at its next request or while it waits for an answer; their answers are read here as well.
 */
class ServiceSocket : public QObject {
    Q_OBJECT
public:
    enum class Priority {
        Normal,
        Stop, ///< ahead of every message not yet handed to the system
    };

    explicit ServiceSocket(QObject* parent = nullptr);
    ~ServiceSocket() override;

    /// Any thread: whether the connection is up.
    bool isConnected() const { return m_connected.loadAcquire() != 0; }

    /// Starts connecting to \a host (address or name); the outcome comes through connected() or
    /// errorOccurred(). False when a connection is up or \a host is empty.
    bool connectTo(const QString& host, quint16 port);
    /// Closes the connection gracefully, or drops an attempt under way.
    void disconnectFrom();
    /// Drops the connection at once; what waits to be sent is dropped too.
    void abort();
    /*!
     * Blocks until the attempt under way is connected (true) or has failed (false, \a error says why), at
     * most \a timeoutMs; an empty \a error with false means no outcome in time.
     */
    bool waitForConnected(int timeoutMs, QString* error);

    /// Any thread: sends one whole message; false when the connection is down.
    bool send(const QByteArray& message, Priority priority = Priority::Normal);

    /// Delivers what has arrived already, without waiting (received() is emitted for it).
    void readArrived();
    /*!
     * Blocks until bytes arrive (delivered through received() before it returns), the connection goes down or
     * \a deadline passes; sends what waits meanwhile. False when nothing arrived.
     */
    bool waitForBytes(const QDeadlineTimer& deadline);

signals:
    /// Bytes read from the controller, on this thread.
    void received(const QByteArray& bytes);
    void connected();
    void disconnected();
    /// A connection attempt failed or the connection broke (not emitted when the peer closes).
    void errorOccurred(const QString& text);

private:
    /// Hands waiting messages to the system, stops first, while it holds nothing of an earlier one.
    void flush();
    void takeForeign();
    void onReadyRead();
    void onConnected();
    void onDown();

    QTcpSocket* m_socket;
    QAtomicInt m_connected{0};
    QList<QByteArray> m_stops;
    QList<QByteArray> m_queue;

    /// Messages sent from other threads, taken over by this thread.
    mutable QMutex m_foreignLock;
    QList<QByteArray> m_foreignStops;
    QList<QByteArray> m_foreign;
    QAtomicInt m_foreignWaiting{0};
};

} // namespace vx::Internal
