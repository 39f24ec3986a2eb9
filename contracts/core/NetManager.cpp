#include <vexa/core/NetManager.h>

#include "internal/NetWorker.h"
#include <vexa/core/NetObject.h>
#include <vexa/core/QLog.h>

#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

namespace vexa {

namespace {

// Guards the table and the thread pointer. Constant-initialised, so it outlives the manager at exit.
QBasicMutex s_lock;

bool refuse(const QString& name, int type, bool taken) {
    if (name.isEmpty()) {
        logW() << QStringLiteral("<net> regist: empty name");
        return true;
    }
    if (taken) {
        logW() << QStringLiteral("<net> regist: name taken: %1").arg(name);
        return true;
    }
    if (type != NetManager::Tcp) {
        logW() << QStringLiteral("<net> regist %1: unknown network type %2").arg(name).arg(type);
        return true;
    }
    return false;
}

/// The I/O thread in \a thread, started with the first object (called with s_lock held).
QThread* startedThread(QThread*& thread) {
    if (!thread) {
        // Owned by the manager, which deletes it in shutdown() once it has stopped.
        thread = new QThread;
        thread->setObjectName(QStringLiteral("vexa.net.io"));
        QObject::connect(thread, &QThread::finished, thread, &Internal::NetWorker::reapThread,
                         Qt::DirectConnection);
        thread->start();
    }
    return thread;
}

} // namespace

NetManager& NetManager::instance() {
    static NetManager manager;
    return manager;
}

NetManager::NetManager() {
    setObjectName(QStringLiteral("vexa.net"));
}

NetManager::~NetManager() {
    // At exit the application object may be gone: nothing below needs its event delivery.
    shutdown();
}

NetObject* NetManager::regist(const QString& name, int type, QTcpSocket* socket) {
    if (!socket) {
        logW() << QStringLiteral("<net> regist %1: no socket").arg(name);
        return nullptr;
    }
    // Only the socket's own thread may take it from its parent and move it.
    if (socket->thread() != QThread::currentThread()) {
        logW() << QStringLiteral("<net> regist %1: the socket belongs to another thread").arg(name);
        return nullptr;
    }
    QMutexLocker locker(&s_lock);
    if (refuse(name, type, !m_objects.value(name).isNull()))
        return nullptr;
    NetChannel channel;
    channel.host = socket->peerAddress();
    channel.port = socket->peerPort();
    socket->setParent(nullptr);
    return add(name, new NetObject(name, channel, socket, startedThread(m_thread)));
}

NetObject* NetManager::regist(const QString& name, int type, const NetChannel& channel) {
    QMutexLocker locker(&s_lock);
    if (refuse(name, type, !m_objects.value(name).isNull()))
        return nullptr;
    return add(name, new NetObject(name, channel, nullptr, startedThread(m_thread)));
}

bool NetManager::cancel(const QString& name) {
    QPointer<NetObject> object;
    {
        QMutexLocker locker(&s_lock);
        object = m_objects.take(name);
    }
    if (!object)
        return false;
    // Outside the lock: releasing waits for a running delivery, whose receiver may look names up.
    Internal::NetWorker::dispose(object);
    return true;
}

NetObject* NetManager::get(const QString& name) const {
    QMutexLocker locker(&s_lock);
    return m_objects.value(name);
}

QStringList NetManager::names() const {
    QStringList result;
    {
        QMutexLocker locker(&s_lock);
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            if (!it.value().isNull())
                result.append(it.key());
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

QThread* NetManager::ioThread() const {
    QMutexLocker locker(&s_lock);
    return m_thread;
}

void NetManager::shutdown() {
    QHash<QString, QPointer<NetObject>> objects;
    QThread* thread = nullptr;
    {
        QMutexLocker locker(&s_lock);
        if (m_thread && m_thread == QThread::currentThread()) {
            logW() << QStringLiteral("<net> shutdown: not possible from the I/O thread");
            return;
        }
        objects.swap(m_objects);
        thread = m_thread;
        m_thread = nullptr;
    }
    for (const QPointer<NetObject>& object : qAsConst(objects))
        Internal::NetWorker::dispose(object);
    if (!thread)
        return;
    // The thread deletes its released workers as it finishes (NetWorker::reapThread), so the sockets close
    // on their own thread even when posted deletions are no longer delivered.
    thread->quit();
    thread->wait();
    delete thread;
}

NetObject* NetManager::add(const QString& name, NetObject* object) {
    // Called with s_lock held.
    m_objects.insert(name, object);
    return object;
}

NetManager& net() {
    return NetManager::instance();
}

NetObject* net(const QString& name) {
    return NetManager::instance().get(name);
}

} // namespace vexa
