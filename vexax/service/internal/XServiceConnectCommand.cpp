#include "XServiceConnectCommand.h"

#include <vexax/XService.h>

#include "ServiceSocket.h"
#include <vexa/core/ModuleManager.h>

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <memory>

namespace vx::Internal {

namespace {

/// The first outcome of a connection attempt, handed over from the connection's thread.
class Outcome {
public:
    void finish(const QString& error) {
        QMutexLocker locker(&m_lock);
        if (m_done)
            return;
        m_done = true;
        m_error = error;
        m_condition.wakeAll();
    }
    /// False when nothing came within \a timeoutMs; else \a error is the refusal (empty: connected).
    bool wait(int timeoutMs, QString* error) {
        QMutexLocker locker(&m_lock);
        if (!m_done)
            m_condition.wait(&m_lock, QDeadlineTimer(timeoutMs));
        *error = m_error;
        return m_done;
    }

private:
    QMutex m_lock;
    QWaitCondition m_condition;
    bool m_done = false;
    QString m_error;
};

/// How long the command waits for the outcome when the service has no time-out set.
constexpr int DefaultWaitMs = 1600;

} // namespace

XServiceConnectCommand::XServiceConnectCommand(XService* service)
    : vexa::BaseCommand(QStringLiteral("xservice.connect"), true, service) {}

QString XServiceConnectCommand::usage() const {
    return QStringLiteral("xservice.connect [<ip>:<port>]");
}

QString XServiceConnectCommand::description() const {
    return tr("Try to connect to xservice server");
}

bool XServiceConnectCommand::execute(vexa::ModuleObject*, const QString& text) {
    if (!text.isEmpty()) {
        const int first = text.indexOf(QLatin1Char(':'));
        const QString address = first < 0 ? text : text.left(first);
        bool ok = false;
        const int port = text.mid(text.lastIndexOf(QLatin1Char(':')) + 1).toInt(&ok, 10);
        // A port outside 1..65535 would silently wrap to another one.
        if (address.isEmpty() || !ok || port <= 0 || port > 65535) {
            emit error(tr("invalid ip or port specified"));
            return false;
        }
        vexa::ModuleObject* host = vexa::m(QStringLiteral("xservice.host"));
        host->set(this, QStringLiteral("ip"), address, true);
        host->set(this, QStringLiteral("port"), port, true);
    }
    const QString ip = vexa::m(QStringLiteral("xservice.host.ip"))->getString();
    const int port = vexa::m(QStringLiteral("xservice.host.port"))->getInt();
    emit output(tr("connect to %1:%2").arg(ip).arg(port));

    // The command waits for the attempt like a request waits for its answer, so a refusal or a time-out is
    // said here rather than only in the log.
    XService* service = xservice();
    ServiceSocket* socket = service ? service->findChild<ServiceSocket*>() : nullptr;
    const bool wait = socket && !vexa::m(QStringLiteral("xservice.connected"))->getBool();
    const bool here = socket && socket->thread() == QThread::currentThread();
    const auto outcome = std::make_shared<Outcome>();
    QMetaObject::Connection up;
    QMetaObject::Connection refused;
    if (wait && !here) {
        up = connect(socket, &ServiceSocket::connected, [outcome] { outcome->finish(QString()); });
        refused = connect(socket, &ServiceSocket::errorOccurred,
                          [outcome](const QString& text) { outcome->finish(text); });
    }
    vexa::m(QStringLiteral("xservice.trigger.connect"))->trigger(this);
    if (!wait)
        return true;
    QString refusal;
    const int timeoutMs = vexa::m(QStringLiteral("xservice.timeout"))->getInt(DefaultWaitMs);
    const int waitMs = timeoutMs > 0 ? timeoutMs : DefaultWaitMs;
    // On the connection's own thread the attempt is followed here; its outcome reaches the service too.
    const bool done = here ? socket->waitForConnected(waitMs, &refusal) || !refusal.isEmpty()
                           : outcome->wait(waitMs, &refusal);
    disconnect(up);
    disconnect(refused);
    // With retrying on, the service goes on trying by itself: say so.
    const int retryMs = vexa::m(QStringLiteral("xservice.reconnect"))->getInt(0);
    const QString retrying = retryMs > 0 ? tr("; trying again every %1 ms").arg(retryMs) : QString();
    if (!done) {
        if (retryMs <= 0) {
            // Not left half open: a success nobody waits for any more would come as a surprise.
            socket->disconnectFrom();
        }
        emit error(tr("connect to %1:%2 timed out").arg(ip).arg(port) + retrying);
        return false;
    }
    if (!refusal.isEmpty()) {
        emit error(tr("connect to %1:%2 failed: %3").arg(ip).arg(port).arg(refusal) + retrying);
        return false;
    }
    return true;
}

} // namespace vx::Internal
