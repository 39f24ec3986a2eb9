#include "NetWorker.h"

#include <vexa/core/NetObject.h>
#include <vexa/core/QLog.h>

#include <QList>
#include <QMutexLocker>
#include <QSet>
#include <QTcpSocket>
#include <QThread>

namespace vexa {
namespace Internal {

namespace {

// Guards the registry and the released flags. Constant-initialised, so it is usable while statics are
// destroyed at exit.
QBasicMutex s_registryLock;

/// Every worker not yet deleted. Never destroyed: the reaper may run after other statics are gone.
QSet<NetWorker*>& registry() {
    static auto* set = new QSet<NetWorker*>;
    return *set;
}

QString addressText(const QHostAddress& address, quint16 port) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QStringLiteral("%1:%2").arg(QHostAddress(v4).toString()).arg(port);
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

} // namespace

NetWorker::NetWorker(NetObject* object, const QString& name, const QHostAddress& bindAddress,
                     QTcpSocket* socket, QThread* thread)
    : m_name(name)
    , m_bindAddress(bindAddress)
    , m_socket(socket ? socket : new QTcpSocket(this))
    , m_started(socket == nullptr)
    , m_object(object) {
    {
        QMutexLocker locker(&s_registryLock);
        registry().insert(this);
    }
    // An adopted socket becomes our child, so moving the worker below moves it too.
    if (socket)
        socket->setParent(this);
    connect(m_socket, &QTcpSocket::connected, this, &NetWorker::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &NetWorker::onDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &NetWorker::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &NetWorker::onError);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) { unsent(-written); });
    // Not every way down emits disconnected(); the flag must still drop.
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });

    // An accepted socket is up already: sendRaw() works as soon as regist() returns.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_object->m_connected.storeRelease(1);
        setPeer(true);
    }
    moveToThread(thread);
}

NetWorker::~NetWorker() {
    {
        QMutexLocker locker(&s_registryLock);
        registry().remove(this);
    }
    m_socket->disconnect(this);
    // Bytes queued before the release still go out; the kernel sends them before the close.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
    delete m_socket;
}

void NetWorker::release() {
    detach();
    {
        QMutexLocker locker(&s_registryLock);
        m_released = true;
    }
    // Never delete directly: a slot of ours may be on the I/O thread's stack (a receiver cancelling).
    deleteLater();
}

void NetWorker::dispose(NetObject* object) {
    if (!object)
        return;
    if (NetWorker* worker = object->m_worker) {
        object->m_worker = nullptr;
        worker->release();
    }
    if (object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}

void NetWorker::reapThread() {
    QList<NetWorker*> doomed;
    {
        QMutexLocker locker(&s_registryLock);
        for (NetWorker* worker : qAsConst(registry())) {
            if (worker->m_released && worker->thread() == QThread::currentThread())
                doomed.append(worker);
        }
    }
    qDeleteAll(doomed);
}

void NetWorker::begin(NetWorker* worker) {
    // Posting under the lock: a worker found here cannot finish its destructor meanwhile, and that destructor
    // drops the posted call.
    QMutexLocker locker(&s_registryLock);
    if (registry().contains(worker))
        QMetaObject::invokeMethod(worker, &NetWorker::start, Qt::QueuedConnection);
}

void NetWorker::detach() {
    QMutexLocker locker(&m_objectLock);
    m_object = nullptr;
}

QString NetWorker::peerText() const {
    QMutexLocker locker(&m_peerLock);
    return m_peer;
}

bool NetWorker::write(const QByteArray& bytes) {
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        logW() << QStringLiteral("<net> %1: not connected, %2 bytes dropped").arg(m_name).arg(bytes.size());
        unsent(-bytes.size());
        return false;
    }
    if (bytes.isEmpty())
        return true;
    const qint64 written = m_socket->write(bytes);
    if (written != bytes.size())
        unsent(-(bytes.size() - qMax<qint64>(written, 0)));
    return written == bytes.size();
}

void NetWorker::unsent(qint64 delta) {
    QMutexLocker locker(&m_objectLock);
    if (!m_object)
        return;
    // Never below zero: a connection that went down forgets its count, and late reports may follow.
    qint64 current = m_object->m_unsent.loadAcquire();
    while (!m_object->m_unsent.testAndSetOrdered(current, qMax<qint64>(0, current + delta)))
        current = m_object->m_unsent.loadAcquire();
}

void NetWorker::connectTo(const QString& host, quint16 port) {
    const QAbstractSocket::SocketState state = m_socket->state();
    if (state == QAbstractSocket::ConnectedState)
        return;
    if (state != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    // The default channel (any address) leaves the choice of the local interface to the system.
    if (!m_bindAddress.isNull() && m_bindAddress != QHostAddress::Any) {
        // A failure is reported by the socket itself (errorOccurred).
        if (!m_socket->bind(m_bindAddress))
            return;
    }
    m_socket->connectToHost(host, port);
}

void NetWorker::disconnectFrom() {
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

void NetWorker::start() {
    if (m_started)
        return;
    m_started = true;
    // An accepted socket may hold bytes that arrived before it was adopted, or may have gone down meanwhile.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        onDisconnected();
}

void NetWorker::onConnected() {
    // Requests are small lines: held back for the peer's delayed acknowledgement, a stop would come up to
    // 40 ms late.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    setPeer(true);
    QMutexLocker locker(&m_objectLock);
    if (!m_object)
        return;
    m_object->m_connected.storeRelease(1);
    emit m_object->connected();
}

void NetWorker::onDisconnected() {
    if (!m_started)
        return;
    setPeer(false);
    QMutexLocker locker(&m_objectLock);
    if (m_object)
        m_object->m_unsent.storeRelease(0);
    if (m_object && m_object->m_connected.fetchAndStoreOrdered(0) != 0)
        emit m_object->disconnected();
}

void NetWorker::onReadyRead() {
    if (!m_started)
        return; // they wait in the socket until start()
    // Only the raw package type exists: the bytes go out exactly as read.
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    QMutexLocker locker(&m_objectLock);
    if (m_object)
        emit m_object->rawObtained(bytes);
}

void NetWorker::onError() {
    // The peer closing is an ordinary end; disconnected() reports it.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    report(m_socket->errorString());
}

void NetWorker::report(const QString& text) {
    QMutexLocker locker(&m_objectLock);
    if (!m_object)
        return;
    logW() << QStringLiteral("<net> %1: %2").arg(m_name, text);
    emit m_object->errorOccurred(text);
}

void NetWorker::setPeer(bool connected) {
    const QString text = connected ? addressText(m_socket->peerAddress(), m_socket->peerPort()) : QString();
    QMutexLocker locker(&m_peerLock);
    m_peer = text;
}

} // namespace Internal
} // namespace vexa
