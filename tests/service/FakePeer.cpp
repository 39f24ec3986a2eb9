/*
 * Runs a loopback TCP server on a thread of its own that plays the controller in service tests.
 * The FakePeer object stays on the test's thread and reaches its Worker only through the worker's
 * mutex or through calls queued onto the worker's thread. The server, the client socket and the
 * byte buffer are touched only on the worker's thread. Incoming bytes are cut at carriage returns,
 * and each piece is parsed as JSON, recorded and handed to the current responder, whose PeerReply
 * is written back chunk by chunk. One client is kept at a time, and a newer connection replaces
 * it.
 */
#include "FakePeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

// The worker has no parent, so it can be moved to the peer's thread. The mutex guards responder,
// received, connections and receiveBufferSize, which the test thread sets and reads.
class FakePeer::Worker : public QObject {
public:
    mutable QMutex mutex;
    Responder responder;
    QList<QJsonObject> received;
    int connections = 0;
    int receiveBufferSize = 0;
    QTcpServer* server = nullptr;
    QTcpSocket* client = nullptr;
    QByteArray buffer;

    // Runs on the worker's thread and binds to port 0, so the system picks a free port, which is
    // returned to the constructor.
    quint16 listen() {
        server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost, 0);
        connect(server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending socket. The previous client, if any, is scheduled for deletion
            // and the partial message buffer is dropped, so bytes from two connections never join.
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                if (client)
                    client->deleteLater();
                client = socket;
                buffer.clear();
                {
                    QMutexLocker locker(&mutex);
                    ++connections;
                    // The size is read when a socket is accepted, so setReceiveBufferSize affects
                    // only connections accepted after the call.
                    if (receiveBufferSize > 0)
                        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                                receiveBufferSize);
                }
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        return server->serverPort();
    }

    // Handles several messages per read and keeps an unterminated tail in buffer for the next
    // read. A piece that is not a JSON object is recorded as an empty object.
    void read(QTcpSocket* socket) {
        buffer.append(socket->readAll());
        int end;
        while ((end = buffer.indexOf('\r')) >= 0) {
            const QByteArray piece = buffer.left(end);
            buffer.remove(0, end + 1);
            const QJsonObject request = QJsonDocument::fromJson(piece).object();
            Responder respond;
            {
                QMutexLocker locker(&mutex);
                received.append(request);
                // The responder is copied under the lock and called outside it, so a responder may
                // sleep without blocking setResponder or received() on the test thread.
                respond = responder;
            }
            // Without a responder an empty reply is used, so nothing is written.
            const PeerReply reply = respond ? respond(request) : PeerReply();
            write(reply.chunks, reply.gapMs);
            // Closing returns at once, so any messages still in buffer after this one get no
            // answer.
            if (reply.closeAfter && client) {
                client->flush();
                client->abort();
                return;
            }
        }
    }

    // Stops early if the client is gone. A pause also follows the last chunk: three chunks with a
    // 20 ms gap take about 60 ms, two gaps between chunks and one after.
    void write(const QList<QByteArray>& chunks, int gapMs) {
        for (int i = 0; i < chunks.size() && client; ++i) {
            if (i > 0 && gapMs > 0)
                QThread::msleep(gapMs);
            client->write(chunks.at(i));
            client->flush();
        }
        if (gapMs > 0)
            QThread::msleep(gapMs);
    }
};

// The thread is started before the blocking listen call, because a BlockingQueuedConnection to an
// object on a thread that is not running would never return. m_port receives the call's return
// value, so port() is valid once the constructor ends.
FakePeer::FakePeer()
    : m_worker(new Worker) {
    m_thread.setObjectName(QStringLiteral("fake-peer"));
    m_worker->moveToThread(&m_thread);
    // Deletes the worker, and with it the server and its accepted sockets, on the worker's own
    // thread once that thread finishes.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // The default responder answers a request carrying a "vexa" section with a handshake that
    // announces two data keys and one command. It echoes every other request.
    setResponder([](const QJsonObject& request) {
        PeerReply reply;
        if (request.contains(QStringLiteral("vexa")))
            reply.chunks.append(handshake({QStringLiteral("sys.posture"), QStringLiteral("data.var")},
                                          {QStringLiteral("project.reload")}));
        else
            reply.chunks.append(echo(request));
        return reply;
    });
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker] { return worker->listen(); }, Qt::BlockingQueuedConnection, &m_port);
}

// Aborts the client and waits for that while the thread still runs. It then stops the thread and
// waits for it, which lets the finished connection delete the worker.
FakePeer::~FakePeer() {
    abortClient(Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FakePeer::setResponder(const Responder& responder) {
    QMutexLocker locker(&m_worker->mutex);
    m_worker->responder = responder;
}

void FakePeer::setReceiveBufferSize(int bytes) {
    QMutexLocker locker(&m_worker->mutex);
    m_worker->receiveBufferSize = bytes;
}

QList<QJsonObject> FakePeer::received() const {
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->received;
}

// An id that is missing or is not a string appears as an empty string, so the list stays aligned
// with received().
QStringList FakePeer::receivedIds() const {
    QStringList ids;
    for (const QJsonObject& message : received())
        ids.append(message.value(QStringLiteral("id")).toString());
    return ids;
}

void FakePeer::clearReceived() {
    QMutexLocker locker(&m_worker->mutex);
    m_worker->received.clear();
}

int FakePeer::connections() const {
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->connections;
}

// Returns at once because the chunks are copied into the queued call. Nothing is written when no
// client is connected.
void FakePeer::send(const QList<QByteArray>& chunks, int gapMs) {
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, chunks, gapMs] { worker->write(chunks, gapMs); }, Qt::QueuedConnection);
}

void FakePeer::closeClient() {
    abortClient(Qt::QueuedConnection);
}

// With QueuedConnection the call returns before the abort happens. The destructor passes
// BlockingQueuedConnection so the socket is closed before the thread quits.
void FakePeer::abortClient(Qt::ConnectionType type) {
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker,
        [worker] {
            if (worker->client)
                worker->client->abort();
        },
        type);
}

// Compact JSON holds no raw carriage return, so the trailing one unambiguously ends the message.
QByteArray FakePeer::frame(const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\r';
}

// The handshake answer has the id "@handshake" and a "vexa" section with a version text and the
// announced data and command keys.
QByteArray FakePeer::handshake(const QStringList& data, const QStringList& commands) {
    return frame({{QStringLiteral("id"), QStringLiteral("@handshake")},
                  {QStringLiteral("vexa"),
                   QJsonObject{{QStringLiteral("version"), QStringLiteral("fake 1")},
                               {QStringLiteral("data"), QJsonArray::fromStringList(data)},
                               {QStringLiteral("command"), QJsonArray::fromStringList(commands)}}}});
}

QByteArray FakePeer::echo(const QJsonObject& request) {
    return frame(request);
}
