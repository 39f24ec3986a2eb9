/*
 * Drives the network layer reached through net() against real loopback sockets. Objects are
 * registered by name, connected, made to send and receive raw bytes, cancelled and shut down. Each
 * object works on the layer's I/O thread, so tests wait for its effects with QTRY macros, a wait
 * condition or a blocking peer socket. Its signals are read through a Recorder whose fields only
 * change when the test thread runs its event loop. cleanup() shuts the layer down after every test
 * row, which frees names such as "client" for the next row. main() also serves as a child process
 * for the exit tests, chosen by a leading flag.
 */
#include <vexa/core/NetManager.h>
#include <vexa/core/NetObject.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWaitCondition>
#include <QtTest>

#include <memory>

using namespace vexa;

namespace {

/// What a network object reports, collected on the test thread (automatic connections queue it here).
class Recorder : public QObject {
public:
    // The connections name no type and the Recorder lives on the test thread, so a count or byte
    // lands only while that thread processes events. Checks on these fields therefore go through
    // QTRY or follow a qWait.
    explicit Recorder(NetObject* object) {
        connect(object, &NetObject::connected, this, [this] { ++connects; });
        connect(object, &NetObject::disconnected, this, [this] { ++disconnects; });
        // Chunks are appended in arrival order, so a payload delivered over several reads is
        // rebuilt here and can be compared whole.
        connect(object, &NetObject::rawObtained, this,
                [this](const QByteArray& bytes) { received += bytes; });
        connect(object, &NetObject::errorOccurred, this, [this](const QString& text) { errors << text; });
    }
    int connects = 0;
    int disconnects = 0;
    QByteArray received;
    QStringList errors;
};

/// A service on its own thread: answers each request line ending in '\r' with "re:" and the line, and only
/// once the request is complete.
class Responder : public QObject {
public:
    // Runs on the responder's thread, because ResponderThread invokes it there, so the server and
    // every socket it hands out belong to that thread. Returns 0 when listening fails, and the
    // tests see that as a zero port.
    quint16 listen() {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop takes
            // them all.
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
        return m_server->serverPort();
    }

private:
    // The per-socket buffer keeps an unfinished line across readyRead calls. Reads of "get a" and
    // then "\r" produce one reply, "re:get a\r", and only after the second read.
    void answer(QTcpSocket* socket) {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        int end;
        // One read may hold several complete lines. Each is answered in order and removed together
        // with its '\r', and any tail stays for the next read.
        while ((end = pending.indexOf('\r')) >= 0) {
            socket->write("re:" + pending.left(end) + '\r');
            pending.remove(0, end + 1);
        }
    }

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

class ResponderThread {
public:
    // The responder is moved before the thread starts, and the blocking queued call needs that
    // thread running or it would never return. When it returns, port holds listen()'s result, so
    // the port is known as soon as the constructor ends.
    ResponderThread() {
        m_responder->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_responder.get(), [this] { return m_responder->listen(); }, Qt::BlockingQueuedConnection, &port);
    }
    // The responder is destroyed on its own thread, where its server and sockets live. Only then
    // is the thread stopped and joined.
    ~ResponderThread() {
        QMetaObject::invokeMethod(
            m_responder.get(), [this] { m_responder.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port = 0;

private:
    QThread m_thread;
    // Declared after m_thread, so it is destroyed first. By then the destructor has already reset
    // it on the worker thread.
    std::unique_ptr<Responder> m_responder = std::make_unique<Responder>();
};

QByteArray pseudoRandomBytes(int size) {
    // A fixed seed yields the same bytes on every run, so a failing row repeats exactly.
    QRandomGenerator generator(20240613);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

/// \a bytes cut at pseudo-random places into \a count pieces (some may be small, none empty).
QList<QByteArray> cut(const QByteArray& bytes, int count) {
    // Cut places fall in 1 to size - 1. With 0 and size added, sorted and deduplicated, every
    // piece is non-empty, and repeated draws give fewer pieces than asked. For "\r\r\r" and count
    // 3, draws of 1 and 2 give places 0, 1, 2, 3 and three one-byte pieces. Two draws of 2 give
    // places 0, 2, 3 and only two pieces.
    QRandomGenerator generator(7);
    QList<int> places;
    for (int i = 1; i < count; ++i)
        places << 1 + int(generator.bounded(quint32(qMax(1, bytes.size() - 1))));
    places << 0 << bytes.size();
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    QList<QByteArray> pieces;
    for (int i = 0; i + 1 < places.size(); ++i)
        pieces << bytes.mid(places[i], places[i + 1] - places[i]);
    return pieces;
}

// main() compares its first argument with this flag and then runs runExitChild instead of the
// tests. exitWithoutShutdown passes the flag followed by the mode.
const char ExitChildFlag[] = "--exit-child";

/// A child process that leaves live connections to the exit clean-up: the application object is gone
/// before the network layer is torn down.
int runExitChild(const QByteArray& mode) {
    {
        // The inner block holds the child's own application with its own argument list. Closing
        // the block destroys the application, the server and the channel, while both registered
        // objects stay with net().
        int argc = 1;
        char name[] = "tst_net";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        QTcpServer server;
        // Exit codes 2, 3 and 4 tell which setup step failed; exitWithoutShutdown expects 0.
        if (!server.listen(QHostAddress::LocalHost))
            return 2;
        NetChannel channel;
        channel.port = server.serverPort();
        NetObject* client = net().regist(QStringLiteral("child.client"), NetManager::Tcp, channel);
        if (!client || !client->tryConnectToHost() || !server.waitForNewConnection(3000))
            return 3;
        // The server-side socket is adopted as a second object, so both ends of the connection are
        // registered objects at exit.
        NetObject* served =
            net().regist(QStringLiteral("child.served"), NetManager::Tcp, server.nextPendingConnection());
        QElapsedTimer timer;
        timer.start();
        // Connected state is reported from the I/O thread, so events are processed in 10 ms slices
        // for up to 3 s until the client sees it.
        while (!client->isConnected() && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!served || !client->isConnected())
            return 4;
        // Each side queues 4 << 20 = 4,194,304 bytes right before the application is destroyed.
        if (mode == "sending") {
            client->sendRaw(QByteArray(4 << 20, 'c'));
            served->sendRaw(QByteArray(4 << 20, 's'));
        }
    }
    // In this mode shutdown runs only after the application object is gone. The other modes leave
    // all teardown to process exit.
    if (mode == "late shutdown")
        net().shutdown();
    return 0;
}

} // namespace

class TestNet : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so each row starts with no registered names,
    // and the next regist starts a fresh I/O thread.
    void cleanup() { net().shutdown(); }

    void clientConnectsAndDisconnects_data();
    void clientConnectsAndDisconnects();
    void connectionAttempts_data();
    void connectionAttempts();
    void rawBytesUnchanged_data();
    void rawBytesUnchanged();
    void acceptedSocketTalks();
    void namesAreUnique();
    void cancelWhileConnected_data();
    void cancelWhileConnected();
    void sendRawWhenDisconnected_data();
    void sendRawWhenDisconnected();
    void blockedCallerGetsAnswer_data();
    void blockedCallerGetsAnswer();
    void shutdownStopsThread();
    void exitWithoutShutdown_data();
    void exitWithoutShutdown();

private:
    /// A client object "client" connected to \a server; \a peer is the server's side.
    void connectClient(QTcpServer& server, NetObject*& object, std::unique_ptr<QTcpSocket>& peer);
};

// A QVERIFY failure here returns only from this helper, so callers check
// QTest::currentTestFailed() before going on. The accepted socket is owned by peer and closes when
// the test ends.
void TestNet::connectClient(QTcpServer& server, NetObject*& object, std::unique_ptr<QTcpSocket>& peer) {
    QVERIFY(server.listen(QHostAddress::LocalHost));
    NetChannel channel;
    channel.port = server.serverPort();
    object = net().regist(QStringLiteral("client"), NetManager::Tcp, channel);
    QVERIFY(object);
    // With no arguments, the attempt uses the settings of the channel given at registration.
    QVERIFY(object->tryConnectToHost());
    QVERIFY(server.waitForNewConnection(3000));
    peer.reset(server.nextPendingConnection());
    // The server accepts before the object knows it is connected, so this waits for the I/O thread
    // to report the connection.
    QTRY_VERIFY(object->isConnected());
}

void TestNet::clientConnectsAndDisconnects_data() {
    QTest::addColumn<QString>("bindAddress");
    QTest::addColumn<bool>("peerCloses");
    QTest::newRow("default channel, closed here") << QString() << false;
    QTest::newRow("default channel, closed by the peer") << QString() << true;
    QTest::newRow("bound to the loopback address") << QStringLiteral("127.0.0.1") << false;
}

void TestNet::clientConnectsAndDisconnects() {
    QFETCH(QString, bindAddress);
    QFETCH(bool, peerCloses);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    NetChannel channel;
    if (!bindAddress.isEmpty())
        channel.bindAddress = QHostAddress(bindAddress);
    channel.port = port;
    NetObject* object = net().regist(QStringLiteral("client"), NetManager::Tcp, channel);
    QVERIFY(object);
    // handle() of a registered object is the object itself.
    QCOMPARE(object->handle(), object);
    Recorder recorder(object);
    QVERIFY(!object->isConnected());
    QCOMPARE(object->peerText(), QString());

    QVERIFY(object->tryConnectToHost());
    QVERIFY(server.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    QTRY_COMPARE(recorder.connects, 1);
    QVERIFY(object->isConnected());
    QCOMPARE(object->peerText(), QStringLiteral("127.0.0.1:%1").arg(port));
    QCOMPARE(peer->peerAddress().toIPv4Address(), QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    QVERIFY2(!object->tryConnectToHost(), "a connection is up");

    // Either side may close the connection. Both cases must end in exactly one disconnected signal
    // and an empty peerText.
    if (peerCloses)
        peer->disconnectFromHost();
    else
        QVERIFY(object->tryDisconnectFromHost());
    QTRY_COMPARE(recorder.disconnects, 1);
    QVERIFY(!object->isConnected());
    QCOMPARE(object->peerText(), QString());
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);

    // The same object connects again.
    QVERIFY(object->tryConnectToHost(QStringLiteral("127.0.0.1"), port));
    QVERIFY(server.waitForNewConnection(3000));
    // The counts show the object reconnected without a second disconnect and without any error.
    QTRY_COMPARE(recorder.connects, 2);
    QCOMPARE(recorder.disconnects, 1);
    QCOMPARE(recorder.errors, QStringList());
}

void TestNet::connectionAttempts_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("bindAddress");
    QTest::addColumn<bool>("started");
    // Rows expected false are host texts refused before any attempt, so no signal follows. Rows
    // expected true start an attempt to a port with no listener and must report exactly one error.
    // Surrounding spaces are accepted, as the padded address row shows.
    QTest::newRow("empty host") << QString() << QString() << false;
    QTest::newRow("blank host") << QStringLiteral("   ") << QString() << false;
    QTest::newRow("space inside") << QStringLiteral("no such host") << QString() << false;
    QTest::newRow("empty label") << QStringLiteral("a..b") << QString() << false;
    QTest::newRow("stray character") << QStringLiteral("host!") << QString() << false;
    QTest::newRow("address, refused") << QStringLiteral("127.0.0.1") << QString() << true;
    QTest::newRow("host name, refused") << QStringLiteral("localhost") << QString() << true;
    QTest::newRow("address with spaces, refused") << QStringLiteral(" 127.0.0.1 ") << QString() << true;
    QTest::newRow("foreign bind address")
        << QStringLiteral("127.0.0.1") << QStringLiteral("192.0.2.1") << true;
}

void TestNet::connectionAttempts() {
    QFETCH(QString, host);
    QFETCH(QString, bindAddress);
    QFETCH(bool, started);
    // A port nobody listens on.
    quint16 port = 0;
    {
        // The probe listens just long enough to get a free port. It closes when the block ends,
        // which leaves that port with no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    NetChannel channel;
    if (!bindAddress.isEmpty())
        channel.bindAddress = QHostAddress(bindAddress);
    NetObject* object = net().regist(QStringLiteral("attempt"), NetManager::Tcp, channel);
    QVERIFY(object);
    Recorder recorder(object);
    QCOMPARE(object->tryConnectToHost(host, port), started);
    if (started)
        QTRY_COMPARE(recorder.errors.size(), 1);
    else
        QTest::qWait(20);
    QCOMPARE(recorder.connects, 0);
    QCOMPARE(recorder.disconnects, 0);
    QCOMPARE(recorder.errors.size(), started ? 1 : 0);
    QVERIFY(!object->isConnected());
}

void TestNet::rawBytesUnchanged_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("pieces");
    QByteArray everyByte;
    // The 1024 bytes cycle through 0 to 255 four times.
    for (int i = 0; i < 1024; ++i)
        everyByte.append(char(i % 256));
    QTest::newRow("text line") << QByteArray("get x\r") << 1;
    QTest::newRow("every byte value, in pieces") << everyByte << 9;
    QTest::newRow("only carriage returns, one per piece") << QByteArray("\r\r\r") << 3;
    // This row uses 5 << 20 = 5,242,880 pseudo-random bytes, cut into at most 13 pieces.
    QTest::newRow("5 MB, in pieces") << pseudoRandomBytes(5 << 20) << 13;
}

void TestNet::rawBytesUnchanged() {
    QFETCH(QByteArray, payload);
    QFETCH(int, pieces);
    QTcpServer server;
    NetObject* object = nullptr;
    std::unique_ptr<QTcpSocket> peer;
    connectClient(server, object, peer);
    if (QTest::currentTestFailed())
        return;
    Recorder recorder(object);
    const QList<QByteArray> parts = cut(payload, pieces);

    // Peer to object: each piece is flushed on its own, so the object reads it in separate chunks.
    for (const QByteArray& part : parts) {
        QCOMPARE(peer->write(part), qint64(part.size()));
        // waitForBytesWritten can return false when nothing was left to write, so an empty write
        // buffer also counts as flushed.
        QVERIFY(peer->waitForBytesWritten(3000) || peer->bytesToWrite() == 0);
        QTest::qWait(1);
    }
    // Waits up to 4 s for the full size, then compares all the bytes in one check.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.received.size(), payload.size(), 4000);
    QVERIFY(recorder.received == payload);

    // Object to peer: pieces sent alternately queued and waited for arrive in order.
    bool wait = false;
    for (const QByteArray& part : parts) {
        // wait starts false and flips after each piece, so queued and waited sends alternate:
        // false, true, false, and so on.
        QVERIFY(object->sendRaw(part, wait));
        wait = !wait;
    }
    QByteArray arrived;
    // Each retry appends whatever the peer has buffered and stops once at least the payload size
    // has arrived. Equality is checked afterwards.
    QTRY_VERIFY_WITH_TIMEOUT((arrived += peer->readAll()).size() >= payload.size(), 4000);
    QVERIFY(arrived == payload);
}

void TestNet::acceptedSocketTalks() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(client.waitForConnected(3000));
    QVERIFY(server.waitForNewConnection(3000));
    QTcpSocket* accepted = server.nextPendingConnection();
    QVERIFY(accepted);

    // Bytes that arrive before the socket is adopted are not lost.
    client.write("early;");
    // Waiting until the accepted socket has buffered the bytes makes sure they are already there
    // when regist adopts it.
    QTRY_VERIFY(accepted->bytesAvailable() > 0);

    NetObject* object = net().regist(QStringLiteral("accepted"), NetManager::Tcp, accepted);
    QVERIFY(object);
    object->setPackageType(NetManager::Raw);
    QVERIFY(object->isConnected());
    QCOMPARE(object->peerText(), QStringLiteral("127.0.0.1:%1").arg(client.localPort()));
    // Adoption takes the socket away from the server as its parent and places it on the I/O
    // thread, as the next check shows. Qt can only move an object to another thread if it has no
    // parent.
    QCOMPARE(accepted->parent() == &server, false);
    QCOMPARE(accepted->thread(), net().ioThread());
    // The caller may take its time before it connects, as long as it has not returned to its event loop.
    QThread::msleep(50);
    Recorder recorder(object);

    // The buffered "early;" arrives first, and the later "ping" is appended behind it.
    QTRY_COMPARE(recorder.received, QByteArray("early;"));
    client.write("ping");
    QTRY_COMPARE(recorder.received, QByteArray("early;ping"));

    QVERIFY(object->sendRaw("pong", true));
    QVERIFY(object->sendRaw("!", false));
    QByteArray answer;
    // One waited send and one queued send reach the client in order, as "pong!".
    QTRY_COMPARE((answer += client.readAll()), QByteArray("pong!"));

    client.disconnectFromHost();
    QTRY_COMPARE(recorder.disconnects, 1);
    QVERIFY(!object->isConnected());
    // The socket was already connected when adopted, so no connected signal is emitted.
    QCOMPARE(recorder.connects, 0);
}

void TestNet::namesAreUnique() {
    // regist without a channel or a socket still creates a named object.
    NetObject* first = net().regist(QStringLiteral("same"), NetManager::Tcp);
    QVERIFY(first);
    QCOMPARE(first->name(), QStringLiteral("same"));
    // A second regist under a taken name fails and leaves the first object in place.
    QVERIFY(!net().regist(QStringLiteral("same"), NetManager::Tcp));
    QCOMPARE(net().get(QStringLiteral("same")), first);
    QCOMPARE(net(QStringLiteral("same")), first);
    QVERIFY(!net(QStringLiteral("missing")));

    // Registration fails for an unknown type value, an empty name and a null socket, and none of
    // these takes a name.
    QVERIFY2(!net().regist(QStringLiteral("other"), 2), "unknown network type");
    QVERIFY(!net().regist(QString(), NetManager::Tcp));
    QVERIFY(!net().regist(QStringLiteral("socket"), NetManager::Tcp, static_cast<QTcpSocket*>(nullptr)));
    QCOMPARE(net().names(), QStringList{QStringLiteral("same")});

    // cancel succeeds once; the second call finds nothing under the name.
    QVERIFY(net().cancel(QStringLiteral("same")));
    QVERIFY(!net().cancel(QStringLiteral("same")));
    QVERIFY(!net(QStringLiteral("same")));
    QCOMPARE(net().names(), QStringList());

    // A name is free again after a cancel, and after its object is deleted by its owner.
    NetObject* again = net().regist(QStringLiteral("same"), NetManager::Tcp);
    QVERIFY(again);
    delete again;
    QVERIFY(!net(QStringLiteral("same")));
    QVERIFY(net().regist(QStringLiteral("same"), NetManager::Tcp));
}

void TestNet::cancelWhileConnected_data() {
    QTest::addColumn<bool>("byReceiver");
    QTest::newRow("from the owner's thread") << false;
    QTest::newRow("by a direct receiver on the I/O thread") << true;
}

void TestNet::cancelWhileConnected() {
    QFETCH(bool, byReceiver);
    QTcpServer server;
    NetObject* object = nullptr;
    std::unique_ptr<QTcpSocket> peer;
    connectClient(server, object, peer);
    if (QTest::currentTestFailed())
        return;
    QPointer<NetObject> guard(object);

    // The lambda is connected directly, so it runs on the I/O thread inside the object's own
    // rawObtained emission and cancels the object from there.
    if (byReceiver) {
        connect(
            object, &NetObject::rawObtained, object, [] { net().cancel(QStringLiteral("client")); },
            Qt::DirectConnection);
        peer->write("bye");
        // The peer's bytes trigger the receiver, and the name is free once the cancel has run.
        QTRY_VERIFY(!net(QStringLiteral("client")));
    } else {
        // This send is queued right before the cancel, and its bytes must still reach the peer
        // before the connection closes.
        QVERIFY(object->sendRaw("last words"));
        QVERIFY(net().cancel(QStringLiteral("client")));
        // A cancel from the owner's thread deletes the object before it returns.
        QVERIFY(guard.isNull());
        QVERIFY(!net(QStringLiteral("client")));
    }
    QVERIFY(!net().cancel(QStringLiteral("client")));
    // In the receiver case the deletion may come later, so the test waits for it.
    QTRY_VERIFY(guard.isNull());
    QByteArray arrived;
    // The comma expression appends what the peer has read on each retry and ends the wait once the
    // peer sees the close.
    QTRY_VERIFY((arrived += peer->readAll(), peer->state() == QAbstractSocket::UnconnectedState));
    if (!byReceiver)
        QCOMPARE(arrived, QByteArray("last words"));
}

void TestNet::sendRawWhenDisconnected_data() {
    QTest::addColumn<bool>("wait");
    QTest::addColumn<bool>("wasConnected");
    QTest::newRow("never connected, queued") << false << false;
    QTest::newRow("never connected, waited") << true << false;
    QTest::newRow("after a disconnect, queued") << false << true;
    QTest::newRow("after a disconnect, waited") << true << true;
}

void TestNet::sendRawWhenDisconnected() {
    QFETCH(bool, wait);
    QFETCH(bool, wasConnected);
    QTcpServer server;
    NetObject* object = nullptr;
    std::unique_ptr<QTcpSocket> peer;
    if (wasConnected) {
        connectClient(server, object, peer);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(object->tryDisconnectFromHost());
        QTRY_VERIFY(!object->isConnected());
    } else {
        object = net().regist(QStringLiteral("client"), NetManager::Tcp);
        QVERIFY(object);
    }
    // Sending fails both before any connection and after a disconnect, whether the send is queued
    // or waited.
    QVERIFY(!object->sendRaw("hello", wait));
    QVERIFY2(!object->tryDisconnectFromHost(), "nothing is up");
}

void TestNet::blockedCallerGetsAnswer_data() {
    QTest::addColumn<bool>("wait");
    QTest::newRow("queued send") << false;
    QTest::newRow("waited send") << true;
}

void TestNet::blockedCallerGetsAnswer() {
    QFETCH(bool, wait);
    ResponderThread service;
    // A zero port means the responder could not listen.
    QVERIFY(service.port);
    NetObject* object = net().regist(QStringLiteral("service"), NetManager::Tcp);
    QVERIFY(object);
    Recorder recorder(object);
    QVERIFY(object->tryConnectToHost(QStringLiteral("127.0.0.1"), service.port));
    QTRY_VERIFY(object->isConnected());

    QMutex mutex;
    QWaitCondition arrived;
    QByteArray answer;
    QThread* deliveredOn = nullptr;
    // The direct connection runs on the I/O thread. That is how the answer reaches this thread
    // while it blocks without an event loop.
    connect(
        object, &NetObject::rawObtained, object,
        [&](const QByteArray& bytes) {
            QMutexLocker locker(&mutex);
            answer += bytes;
            deliveredOn = QThread::currentThread();
            arrived.wakeAll();
        },
        Qt::DirectConnection);
    // Declared last: cancelling waits for a running delivery, so none touches the locals once they are gone.
    const auto release = qScopeGuard([] { net().cancel(QStringLiteral("service")); });

    QByteArray expected;
    for (int i = 0; i < 20; ++i) {
        const QByteArray request = "get item." + QByteArray::number(i);
        // The mutex is taken before sending, so the receiver cannot append or wake before this
        // thread is waiting. wait() releases the mutex while it sleeps.
        QMutexLocker locker(&mutex);
        answer.clear();
        QVERIFY(object->sendRaw(request + '\r', wait));
        QElapsedTimer timer;
        timer.start();
        // Loops until the reply's closing '\r' arrives, because a wake may come per chunk or
        // spuriously. Each wait lasts at most 100 ms and the whole loop at most 2 s.
        while (!answer.endsWith('\r') && timer.elapsed() < 2000)
            arrived.wait(&mutex, 100);
        // For i = 3, the reply is "re:get item.3\r".
        QCOMPARE(answer, "re:" + request + '\r');
        QCOMPARE(deliveredOn, net().ioThread());
        // expected collects all 20 replies in order, for the queued Recorder copies checked below.
        expected += answer;
    }
    // This thread never ran its event loop meanwhile: the queued copies have not been delivered yet.
    QCOMPARE(recorder.received, QByteArray());
    // Once this thread runs its event loop, the queued copies arrive in the same order.
    QTRY_COMPARE(recorder.received, expected);
}

void TestNet::shutdownStopsThread() {
    QTcpServer server;
    NetObject* object = nullptr;
    std::unique_ptr<QTcpSocket> peer;
    connectClient(server, object, peer);
    if (QTest::currentTestFailed())
        return;
    QPointer<NetObject> guard(object);
    // The QPointer notices when the I/O thread object is deleted.
    QPointer<QThread> thread(net().ioThread());
    QVERIFY(thread && thread->isRunning());

    // shutdown deletes every object and the thread and clears the names before it returns.
    net().shutdown();
    QVERIFY(guard.isNull());
    QVERIFY(thread.isNull());
    QVERIFY(!net().ioThread());
    QCOMPARE(net().names(), QStringList());
    // The peer sees the connection close after the shutdown.
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);

    // The next object starts a new thread.
    QVERIFY(net().regist(QStringLiteral("again"), NetManager::Tcp));
    QVERIFY(net().ioThread() && net().ioThread()->isRunning());
}

void TestNet::exitWithoutShutdown_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("connected objects") << QStringLiteral("connected");
    QTest::newRow("sends still queued") << QStringLiteral("sending");
    QTest::newRow("shutdown after the application") << QStringLiteral("late shutdown");
}

void TestNet::exitWithoutShutdown() {
    QFETCH(QString, mode);
    QProcess child;
    // The same binary is started as a child with the flag and the mode, so runExitChild runs in a
    // process of its own.
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(ExitChildFlag), mode});
    // A child that hangs on exit fails the row after 10 s.
    QVERIFY(child.waitForFinished(10000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Any of these class names in stderr fails the row, and the failure message shows the whole
    // stderr.
    for (const char* warning : {"QThread", "QObject", "QSocketNotifier", "QMutex", "QMetaObject"})
        QVERIFY2(!errors.contains(QLatin1String(warning)), qPrintable(errors));
}

int main(int argc, char** argv) {
    // The child path is taken before any QCoreApplication is created here, because runExitChild
    // creates its own.
    if (argc > 2 && qstrcmp(argv[1], ExitChildFlag) == 0)
        return runExitChild(argv[2]);
    QCoreApplication app(argc, argv);
    TestNet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_net.moc"
