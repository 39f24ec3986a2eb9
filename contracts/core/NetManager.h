#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class QThread;

namespace vexa {

class NetObject;

/// Where a client channel binds and what it reaches by default.
struct NetChannel {
    QHostAddress bindAddress = QHostAddress::Any;
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 0;
};

/*!
 * Named network objects. Their sockets live on one I/O thread, so a GUI-thread caller that blocks waiting
 * for an answer still receives it: rawObtained() is emitted on the I/O thread, and a direct connection runs
 * the receiver there.
 */
class VEXACORE_EXPORT NetManager : public QObject {
    Q_OBJECT
public:
    /// Network types.
    enum Type { Tcp = 1 };
    /// Package types: how received bytes are cut before rawObtained().
    enum Package { Raw = 1 };

    static NetManager& instance();

    /// Wraps an accepted socket (its parent is dropped; it moves to the I/O thread). Null when the name is
    /// taken, the type unknown or the socket null.
    NetObject* regist(const QString& name, int type, QTcpSocket* socket);
    /// A client channel, connected later with NetObject::tryConnectToHost().
    NetObject* regist(const QString& name, int type, const NetChannel& channel = NetChannel());
    /// Closes and deletes the object \a name.
    bool cancel(const QString& name);
    NetObject* get(const QString& name) const;
    QStringList names() const;
    QThread* ioThread() const;

    /// Closes every object and stops the I/O thread (also done at exit).
    void shutdown();

private:
    NetManager();
    ~NetManager() override;
    NetObject* add(const QString& name, NetObject* object);

    QThread* m_thread = nullptr;
    QHash<QString, QPointer<NetObject>> m_objects;
};

VEXACORE_EXPORT NetManager& net();
/// The object \a name, or null.
VEXACORE_EXPORT NetObject* net(const QString& name);

} // namespace vexa
