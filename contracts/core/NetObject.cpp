#include <vexa/core/NetObject.h>

#include "internal/NetWorker.h"
#include <vexa/core/QLog.h>

#include <QRegularExpression>
#include <QThread>

namespace vexa {

namespace {

/// An address literal, or something shaped like a host name (the lookup decides whether it exists).
bool isHostText(const QString& host) {
    if (host.isEmpty())
        return false;
    QHostAddress address;
    if (address.setAddress(host))
        return true;
    const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?"
                       "(?:\\.[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?)*\\.?$"));
    return name.match(host).hasMatch();
}

} // namespace

NetObject::NetObject(const QString& name, const NetChannel& channel, QTcpSocket* socket, QThread* thread)
    : m_name(name)
    , m_channel(channel) {
    setObjectName(name);
    // Owned through release(): the worker lives on the I/O thread and is deleted there.
    m_worker = new Internal::NetWorker(this, name, channel.bindAddress, socket, thread);
    // An accepted socket reports once our thread is back in its event loop, so whoever called regist() has
    // connected to the signals by then and gets the bytes that came first.
    if (socket) {
        Internal::NetWorker* worker = m_worker;
        QMetaObject::invokeMethod(
            this, [worker] { Internal::NetWorker::begin(worker); }, Qt::QueuedConnection);
    }
}

NetObject::~NetObject() {
    if (m_worker)
        m_worker->release();
}

QString NetObject::peerText() const {
    return m_worker ? m_worker->peerText() : QString();
}

bool NetObject::sendRaw(const QByteArray& bytes, bool wait) {
    Internal::NetWorker* worker = m_worker;
    if (!worker || !isConnected())
        return false;
    // Counted before the hand-over: the worker takes it off as the socket writes, or when it cannot.
    m_unsent.fetchAndAddOrdered(bytes.size());
    if (worker->thread() == QThread::currentThread())
        return worker->write(bytes);
    if (!wait) {
        QMetaObject::invokeMethod(
            worker, [worker, bytes] { worker->write(bytes); }, Qt::QueuedConnection);
        return true;
    }
    // Stays false when the call cannot run (the I/O thread is stopping).
    bool written = false;
    QMetaObject::invokeMethod(
        worker, [worker, &bytes] { return worker->write(bytes); }, Qt::BlockingQueuedConnection, &written);
    return written;
}

bool NetObject::tryConnectToHost(const QString& host, quint16 port) {
    Internal::NetWorker* worker = m_worker;
    if (!worker || isConnected())
        return false;
    const QString target = host.trimmed();
    if (!isHostText(target)) {
        logW() << QStringLiteral("<net> %1: not a host: \"%2\"").arg(m_name, host);
        return false;
    }
    QMetaObject::invokeMethod(
        worker, [worker, target, port] { worker->connectTo(target, port); }, Qt::QueuedConnection);
    return true;
}

bool NetObject::tryDisconnectFromHost() {
    // Also drops an attempt still under way; the result tells whether a connection was up.
    Internal::NetWorker* worker = m_worker;
    if (!worker)
        return false;
    const bool wasUp = isConnected();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->disconnectFrom(); }, Qt::QueuedConnection);
    return wasUp;
}

} // namespace vexa
