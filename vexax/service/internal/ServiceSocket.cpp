#include "ServiceSocket.h"

#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>

#include <climits>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace vx::Internal {

ServiceSocket::ServiceSocket(QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this)) {
    setObjectName(QStringLiteral("xservice.socket"));
    connect(m_socket, &QTcpSocket::connected, this, &ServiceSocket::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ServiceSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ServiceSocket::flush);
    // Not every way down emits disconnected(); every one ends in the unconnected state.
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onDown();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer closing is an ordinary end that the state reports; a wait for an answer that ran out is
        // the caller's time-out, not the connection's.
        if (error == QAbstractSocket::RemoteHostClosedError ||
            (error == QAbstractSocket::SocketTimeoutError && isConnected()))
            return;
        emit errorOccurred(m_socket->errorString());
    });
}

ServiceSocket::~ServiceSocket() {
    m_socket->disconnect(this);
    // What was handed over still goes out; the system sends it before the close.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
}

bool ServiceSocket::connectTo(const QString& host, quint16 port) {
    const QString target = host.trimmed();
    if (isConnected() || target.isEmpty())
        return false;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_socket->connectToHost(target, port);
    return true;
}

void ServiceSocket::disconnectFrom() {
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        return;
    case QAbstractSocket::ConnectedState:
    case QAbstractSocket::ClosingState:
        m_socket->disconnectFromHost();
        return;
    default:
        m_socket->abort();
        return;
    }
}

void ServiceSocket::abort() {
    m_socket->abort();
}

bool ServiceSocket::waitForConnected(int timeoutMs, QString* error) {
    if (error)
        error->clear();
    if (isConnected())
        return true;
    if (m_socket->state() != QAbstractSocket::UnconnectedState && m_socket->waitForConnected(timeoutMs))
        return true;
    if (error && m_socket->state() == QAbstractSocket::UnconnectedState)
        *error = m_socket->errorString();
    return false;
}

bool ServiceSocket::send(const QByteArray& message, Priority priority) {
    if (!isConnected())
        return false;
    if (QThread::currentThread() != thread()) {
        bool post = false;
        {
            QMutexLocker locker(&m_foreignLock);
            (priority == Priority::Stop ? m_foreignStops : m_foreign).append(message);
            post = m_foreignWaiting.fetchAndStoreRelaxed(1) == 0;
        }
        if (post)
            QMetaObject::invokeMethod(this, &ServiceSocket::flush, Qt::QueuedConnection);
        return true;
    }
    (priority == Priority::Stop ? m_stops : m_queue).append(message);
    flush();
    return true;
}

void ServiceSocket::takeForeign() {
    if (m_foreignWaiting.loadAcquire() == 0)
        return;
    QMutexLocker locker(&m_foreignLock);
    m_stops.append(m_foreignStops);
    m_queue.append(m_foreign);
    m_foreignStops.clear();
    m_foreign.clear();
    m_foreignWaiting.storeRelaxed(0);
}

void ServiceSocket::flush() {
    takeForeign();
    // The socket's own buffer holds at most the message on its way: whatever comes later can still be put
    // behind a stop.
    while ((!m_stops.isEmpty() || !m_queue.isEmpty()) && m_socket->bytesToWrite() == 0) {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_stops.clear();
            m_queue.clear();
            return;
        }
        m_socket->write(m_stops.isEmpty() ? m_queue.takeFirst() : m_stops.takeFirst());
        m_socket->flush();
    }
}

void ServiceSocket::readArrived() {
#ifdef Q_OS_UNIX
    // Only asks the system; the socket's own wait would count an empty look as a time-out error.
    pollfd ready{int(m_socket->socketDescriptor()), POLLIN, 0};
    if (ready.fd < 0 || ::poll(&ready, 1, 0) <= 0)
        return;
#endif
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->waitForReadyRead(0);
}

bool ServiceSocket::waitForBytes(const QDeadlineTimer& deadline) {
    flush();
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 remaining = deadline.remainingTime();
    return m_socket->waitForReadyRead(remaining < 0 ? -1 : int(qMin<qint64>(remaining, INT_MAX)));
}

void ServiceSocket::onReadyRead() {
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
}

void ServiceSocket::onConnected() {
    // Requests are small lines: held back for the peer's delayed acknowledgement, a stop would come up to
    // 40 ms late.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_connected.storeRelease(1);
    emit connected();
}

void ServiceSocket::onDown() {
    if (m_connected.fetchAndStoreOrdered(0) == 0)
        return;
    {
        QMutexLocker locker(&m_foreignLock);
        m_foreignStops.clear();
        m_foreign.clear();
    }
    m_stops.clear();
    m_queue.clear();
    emit disconnected();
}

} // namespace vx::Internal
