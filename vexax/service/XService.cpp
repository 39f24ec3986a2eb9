#include <vexax/XService.h>

#include <vexa/core/NodePaths.h>

#include "internal/PendingTable.h"
#include "internal/Reconnector.h"
#include "internal/ServicePackage.h"
#include "internal/ServiceSocket.h"
#include "internal/XServiceCommand.h"
#include "internal/XServiceConnectCommand.h"
#include "internal/XServiceDisconnectCommand.h"
#include <vexax/BaseSupporter.h>
#include <vexax/MobjHandler.h>
#include <vexax/Paths.h>
#include <vexax/XNode.h>
#include <vexax/XSupport.h>

#include <vexa/core/CommandManager.h>
#include <vexa/core/JsonReader.h>
#include <vexa/core/MessageFramer.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <malloc.h>

using vx::Node;
using vx::Internal::PendingTable;
using vx::Internal::ServicePackage;
using vx::Internal::ServiceSocket;

namespace {

const QString LogFile = QStringLiteral("./log/vexax");
const QString ServiceName = QStringLiteral("xservice");

/*!
 * Whether a command sent without a connection has nobody to answer it: the controller kind's in-process
 * supporter serves none of the package's commands (or, without one, nobody listens for support() at all).
 * Such a command fails at once, as one the controller never answered, instead of leaving its node as it was
 * (an empty or an old answer would pass for "done").
 */
bool unservedCommand(const Node* package, bool listened) {
    const Node* commands = package->c(QStringLiteral("c"));
    if (commands->isEmptyMobj())
        return false;
    const BaseSupporter* supporter = XSupport::supporter();
    if (!supporter)
        return !listened;
    for (const Node* key : commands->cmobjs()) {
        if (supporter->serves(QStringLiteral("c.") + key->name()))
            return false;
    }
    return true;
}

/*!
 * One line of the controller traffic, at debug level in the library's log file only: a cell's console must
 * not scroll a line per message (a 10 Hz posture monitor alone would bury every warning).
 */
void trace(const QString& text) {
    vexa::appendLogFile(
        LogFile, QStringLiteral("log"),
        QString::fromLatin1(vexa::logstyle::HeadDebug)
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("MM/dd hh:mm:ss.zzz"))) +
            QLatin1Char(' ') + text);
}
constexpr int DefaultTimeoutMs = 1600;
/// An answer this large leaves many freed blocks behind once it is applied.
constexpr int BigMessageBytes = 256 * 1024;
/// How much of a bad message a log line shows: enough to recognise it, never megabytes.
constexpr int LoggedRawBytes = 4096;

QString threadText() {
    return QString::number(quintptr(QThread::currentThreadId()));
}

QString loggedRaw(const QByteArray& raw) {
    if (raw.size() <= LoggedRawBytes)
        return QString::fromUtf8(raw);
    return QString::fromUtf8(raw.left(LoggedRawBytes)) + QStringLiteral("... (%1 bytes)").arg(raw.size());
}

/// The id a message answers; "@e" when it has none.
QString messageId(const QJsonObject& message) {
    const auto it = message.constFind(QLatin1String("id"));
    if (it == message.constEnd())
        return QStringLiteral("@e");
    return it->isString() ? it->toString() : it->toVariant().toString();
}

/// Whether the id takes the whole section (commands, watches and "@all") rather than the node at the id.
bool takesWholeSection(const QString& id) {
    return id.startsWith(QLatin1Char('#')) || id == QLatin1String("@all");
}

/// A stop goes ahead of every request that waits to be sent, however it is sent.
ServiceSocket::Priority priorityOf(const ServicePackage& package) {
    return package.isStop() ? ServiceSocket::Priority::Stop : ServiceSocket::Priority::Normal;
}

/*!
 * The wait of a caller on the socket's thread: it reads the socket itself until its answer is in \a pending,
 * the connection goes down or \a timeoutMs passed (false, the entry gone).
 */
bool readUntilAnswered(PendingTable& pending, ServiceSocket* socket, const QString& id, int timeoutMs,
                       PendingTable::Message* answer) {
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        switch (pending.take(id, answer)) {
        case PendingTable::State::Answered:
            return true;
        case PendingTable::State::Gone:
            return false;
        case PendingTable::State::Waiting:
            break;
        }
        if (deadline.hasExpired() || !socket || !socket->isConnected()) {
            pending.remove(id);
            return false;
        }
        socket->waitForBytes(deadline);
    }
}

} // namespace

struct XService::Private {
    /// Null before init() and after detach().
    QPointer<ServiceSocket> socket;
    MobjHandler* handler = nullptr;
    vx::Internal::Reconnector* reconnector = nullptr;
    vexa::MessageFramer framer{XService::MaxMessageBytes}; // the socket's thread
    std::atomic<bool> bigMessage{false}; // a large answer came in: its memory goes back once it is applied
    PendingTable pending;
    int timeoutMs = DefaultTimeoutMs;
    unsigned int counter = 0;
    std::atomic<bool> debug{false}; // mirrors the node for the network thread

    QPointer<Node> root;
    QPointer<Node> connected;
    QPointer<Node> answering;
    QPointer<Node> proto;
    QPointer<Node> data;
    QPointer<Node> command;
    QPointer<Node> vexa;
    QPointer<Node> debugNode;

    /// A request that completes through its answer; GUI thread only.
    struct Async {
        QPointer<QObject> context;
        bool hasContext = false;
        QPointer<Node> target;
        QObject* changer = nullptr;
        QString answerKey; // where the answer sits in its section
        Answered done;
        quint64 serial = 0; // tells this request from a later one under the same id
    };
    QHash<QString, Async> async;

    /// Liveness: the monotonic clock's reading at the last byte from the controller, and at the first
    /// request sent after it (-1: nothing owed). Requests may go out from any thread.
    QElapsedTimer clock;
    std::atomic<qint64> heardAtMs{0};
    std::atomic<qint64> owedSinceMs{-1};
    QTimer liveness;
    qint64 probedAtMs = -QuietProbeMs;
    qint64 lookedAtMs = 0;
    /// Counts the requests that complete through their answer, so an earlier one's time-out fails no later
    /// one under the same id (the handshake's).
    quint64 asyncSerial = 0;

    Node* node(const QPointer<Node>& p) const { return p ? p.data() : vexa::m().emptyMobj(); }
};

XService::XService(QObject* parent)
    : zuno::BModule(parent)
    , d(std::make_unique<Private>()) {
    bindMobjJson(ServiceName, vx::templatePath(ServiceName, QStringLiteral("vexax")), true);
    d->handler = new MobjHandler(this);
    Node* root = mobj();
    d->root = root;
    d->connected = root->c(QStringLiteral("connected"));
    root->set(this, QStringLiteral("answering"), false, true);
    d->answering = root->c(QStringLiteral("answering"));
    d->clock.start();
    d->liveness.setInterval(QuietProbeMs / 4);
    connect(&d->liveness, &QTimer::timeout, this, &XService::checkLiveness);
    d->proto = root->c(QStringLiteral("proto"));
    d->data = d->proto->c(QStringLiteral("data"));
    d->command = d->proto->c(QStringLiteral("command"));
    d->vexa = d->proto->c(QStringLiteral("vexa"));
    d->debugNode = root->c(QStringLiteral("debug"));
    d->debugNode->set(this, vexa::m(vexa::node::profile(QStringLiteral("debug")))->getBool());
    d->debug = d->debugNode->getBool();
    d->reconnector = new vx::Internal::Reconnector([this] { attemptConnection(); },
                                                   [this] {
                                                       Node* root = d->node(d->root);
                                                       return QStringLiteral("%1:%2").arg(
                                                           root->r(QStringLiteral("host.ip"))->getString(),
                                                           root->r(QStringLiteral("host.port"))->getString());
                                                   },
                                                   this);
}

XService::~XService() {
    // The watcher's functions and the socket's handlers use the private state: they go first.
    delete d->handler;
    d->handler = nullptr;
    delete d->socket;
}

QString XService::name() const {
    return ServiceName;
}

void XService::init() {
    vexa::command()->regist(new vx::Internal::XServiceCommand(this));
    vexa::command()->regist(new vx::Internal::XServiceConnectCommand(this));
    vexa::command()->regist(new vx::Internal::XServiceDisconnectCommand(this));

    if (!d->socket) {
        // The connection lives on this thread: a caller waiting here reads its answer itself, so a round trip
        // wakes no other thread.
        ServiceSocket* socket = new ServiceSocket(this);
        d->socket = socket;
        connect(socket, &ServiceSocket::received, this, &XService::onReceived);
        // A new connection starts with an empty buffer, and a lost one wakes a caller waiting on another
        // thread at once instead of at its next look.
        connect(socket, &ServiceSocket::connected, this, [this] { d->framer.reset(); });
        connect(socket, &ServiceSocket::disconnected, this, [this] {
            d->framer.reset();
            d->pending.wakeAll();
        });
        // Queued: the socket reports from inside a caller's wait too, and the handshake, the callbacks of
        // failed requests and the listeners must not run inside someone else's request.
        connect(socket, &ServiceSocket::connected, this, &XService::onConnected, Qt::QueuedConnection);
        connect(socket, &ServiceSocket::disconnected, this, &XService::onDisconnected, Qt::QueuedConnection);
        connect(
            socket, &ServiceSocket::errorOccurred, this,
            [this](const QString& reason) {
                d->reconnector->connectionFailed(reason);
                emit connectionFailed(reason);
            },
            Qt::QueuedConnection);
    }

    Node* root = d->node(d->root);
    d->handler->watchChanged(root->c(QStringLiteral("timeout")),
                             [this](Node* node) { d->timeoutMs = node->getInt(DefaultTimeoutMs); });
    d->handler->watchChanged(root->c(QStringLiteral("reconnect")),
                             [this](Node* node) { d->reconnector->setInterval(node->getInt(0)); });
    d->handler->watchChanged(root->r(QStringLiteral("trigger.connect")), [this](Node*) {
        d->reconnector->setWanted(true);
        attemptConnection();
    });
    d->handler->watchChanged(root->r(QStringLiteral("trigger.disconnect")), [this](Node*) {
        d->reconnector->setWanted(false);
        if (!d->node(d->connected)->getBool() || !d->socket)
            return;
        d->socket->disconnectFrom();
    });
    d->handler->watchChanged(d->node(d->debugNode), [this](Node* node) { d->debug = node->getBool(); });
}

void XService::idle() {}

void XService::detach() {
    d->liveness.stop();
    if (d->socket) {
        d->socket->disconnect(this);
        d->socket->abort();
        d->socket->deleteLater();
        d->socket = nullptr;
    }
    d->pending.wakeAll();
}

void XService::attemptConnection() {
    if (d->node(d->connected)->getBool() || !d->socket)
        return;
    Node* root = d->node(d->root);
    const QString host = root->r(QStringLiteral("host.ip"))->getString();
    if (host.trimmed().isEmpty()) {
        vexa::logW(LogFile) << "<xservice> no controller address";
        return;
    }
    d->socket->connectTo(host, quint16(root->r(QStringLiteral("host.port"))->getInt()));
}

bool XService::isConnected() const {
    return d->node(d->connected)->getBool();
}

// ---- connection -----------------------------------------------------------------------------------

void XService::onConnected() {
    Node* vexaNode = d->node(d->vexa);
    for (Node* child : vexaNode->cmobjs())
        clearQuietly(this, child);

    ServicePackage package(QStringLiteral("@handshake"), vexaNode, this);
    Node* section = package.section(QStringLiteral("vexa"));
    for (Node* child : vexaNode->cmobjs())
        section->append(nullptr, child->name())->copyFrom(nullptr, child, true, false);
    // Its answer completes it from the event loop: a peer that takes the connection and stays silent must
    // not hold the window for the time-out at every attempt.
    sendAsync(
        package, QString(), this, [this](Node* answer) { finishHandshake(answer); }, true);
}

void XService::finishHandshake(Node* answer) {
    // A peer that takes the connection but never answers the handshake is no controller: counting it as
    // connected would make every request wait out its time-out, and nothing would try again.
    if (answer->hasValue() && answer->getInt(0) == TimeoutCode) {
        // Either way it is tried again at the reconnect pace, like a refused connection.
        if (d->socket && d->socket->isConnected()) {
            d->socket->disconnectFrom();
            d->reconnector->connectionFailed(QStringLiteral("no answer to the handshake"));
        } else {
            d->reconnector->closedAtOnce();
        }
        return;
    }

    Node* proto = d->node(d->proto);
    for (Node* announced : d->node(d->vexa)->cmobjs()) {
        Node* keys = proto->c(announced->name());
        if (keys->isEmptyMobj() || keys == d->vexa)
            continue;
        for (Node* key : announced->cmobjs()) {
            const QString text = key->getString();
            if (!text.isEmpty())
                keys->insert(this, text);
        }
    }
    d->reconnector->connectionUp();
    d->heardAtMs = d->clock.elapsed();
    d->owedSinceMs = -1;
    d->node(d->answering)->set(this, true);
    d->lookedAtMs = d->clock.elapsed();
    d->liveness.start();
    d->node(d->connected)->set(d->socket.data(), true);
}

bool XService::isAnswering() const {
    return isConnected() && d->node(d->answering)->getBool();
}

void XService::noteSent() {
    qint64 none = -1;
    d->owedSinceMs.compare_exchange_strong(none, d->clock.elapsed());
}

void XService::checkLiveness() {
    if (!isConnected()) {
        d->liveness.stop();
        return;
    }
    // What has come but is not read yet (this thread was busy) counts: a late look must not call a
    // controller silent whose answer waits in the socket.
    const qint64 now = d->clock.elapsed();
    // A look that comes late (this thread was busy) judges nothing: what the controller sent meanwhile may
    // still wait to be read, and is read before the next look.
    const bool late = now - d->lookedAtMs > 2 * d->liveness.interval();
    d->lookedAtMs = now;
    if (late)
        return;
    const qint64 owedSince = d->owedSinceMs.load();
    const bool answering = d->node(d->answering)->getBool();
    if (answering && owedSince >= 0 && now - owedSince >= NotAnsweringMs) {
        vexa::logW(LogFile) << "<xservice> the controller has not answered for " << (now - owedSince)
                            << " ms";
        d->node(d->answering)->set(this, false);
    }
    // A silent controller keeps being asked: the first answer brings it back.
    const bool quiet = now - d->heardAtMs.load() >= QuietProbeMs;
    if (quiet && (owedSince < 0 || !answering) && now - d->probedAtMs >= QuietProbeMs) {
        d->probedAtMs = now;
        post(this, QStringLiteral("sys.state"));
    }
}

void XService::onDisconnected() {
    // Nobody is left to answer the requests in flight: their callers hear it now, not at the time-out.
    for (const QString& id : d->async.keys())
        finishAsync(id, nullptr);
    d->liveness.stop();
    d->owedSinceMs = -1;
    if (!d->node(d->connected)->getBool())
        return;
    d->reconnector->connectionDown();
    d->node(d->answering)->set(this, false);
    d->node(d->connected)->set(sender(), false);
}

// ---- send and receive ---------------------------------------------------------------------------

void XService::supportWithoutConnection(ServicePackage& package) {
    if (unservedCommand(package.node(), isSignalConnected(QMetaMethod::fromSignal(&XService::support)))) {
        if (package.target())
            package.target()->set(package.changer(), TimeoutCode);
        return;
    }
    emit support(package.target(), package.node());
}

Node* XService::send(ServicePackage& package, bool force) {
    if (!force && !d->node(d->connected)->getBool()) {
        supportWithoutConnection(package);
        return package.target();
    }
    const QString id = package.id();
    Node* target = package.target();
    QPointer<Node> alive(target);
    QPointer<ServiceSocket> socket = d->socket;
    // On the socket's thread the caller reads its answer itself; another thread is woken by this one.
    const bool here = socket && socket->thread() == QThread::currentThread();
    // What came before the request is not its answer (one that missed its own caller's time-out): it lands
    // where answers nobody waits for land.
    if (here)
        socket->readArrived();
    if (!d->pending.add(id)) {
        vexa::logW(LogFile) << "<xservice> duplicated: " << id;
        target->set(package.changer(), DuplicateCode);
        return target;
    }
    const QByteArray bytes = package.wire();
    if (d->debug)
        trace(QStringLiteral("send(%1): %2")
                  .arg(threadText(), QString::fromUtf8(bytes.left(bytes.size() - 1))));
    if (socket && socket->send(bytes, priorityOf(package)))
        noteSent();

    PendingTable::Message answer;
    const bool answered =
        here ? readUntilAnswered(d->pending, socket, id, d->timeoutMs, &answer)
             : d->pending.wait(
                   id, d->timeoutMs, [socket] { return socket && socket->isConnected(); }, &answer);
    if (!answered) {
        // A handshake cut short by the peer closing is a connection state, which the reconnector reports
        // once; a controller that closes at once, again and again, must not write a line per attempt.
        const bool lostHandshake = force && !(socket && socket->isConnected());
        if (!lostHandshake)
            vexa::logW(LogFile) << "<xservice> timeout: " << id;
        if (alive)
            target->set(package.changer(), TimeoutCode);
        return alive ? target : vexa::m().emptyMobj();
    }
    // What the peer sent before this answer lands first, so a push never overwrites a newer answer. Only
    // where the tree lives: elsewhere the drain applies them, in order.
    if (here) {
        for (const PendingTable::Message& earlier : d->pending.takeQueued(answer.seq))
            applyArrived(earlier.body);
    }
    applyMessage(answer.body, alive ? target : vexa::m().emptyMobj());
    giveBackMemory();
    return alive ? target : vexa::m().emptyMobj();
}

void XService::onReceived(const QByteArray& raw) {
    // Whatever comes back shows the controller is there; what it answers is sorted out below.
    d->heardAtMs = d->clock.elapsed();
    d->owedSinceMs = -1;
    if (!d->node(d->answering)->getBool() && isConnected())
        QMetaObject::invokeMethod(
            this, [this] { d->node(d->answering)->set(this, isConnected()); }, Qt::QueuedConnection);
    int overlong = 0;
    const QList<QByteArray> pieces = d->framer.feed(raw, &overlong);
    for (int i = 0; i < overlong; ++i)
        vexa::logE(LogFile) << "<xservice> message longer than " << d->framer.maxMessageBytes()
                            << " bytes dropped";
    for (const QByteArray& piece : pieces) {
        if (piece.size() > BigMessageBytes)
            d->bigMessage = true;
        if (d->debug)
            trace(QStringLiteral("recv(%1): %2").arg(threadText(), loggedRaw(piece)));
        QString reason;
        const QJsonValue document = vexa::JsonReader::toValue(piece, &reason);
        if (!document.isObject()) {
            if (!document.isUndefined())
                reason = QStringLiteral("not an object");
            vexa::logE(LogFile) << "<xservice> deserialize invalid json with error: " << reason
                                << ", raw: " << loggedRaw(piece);
            continue;
        }
        const QJsonObject message = document.toObject();
        const QString id = messageId(message);
        const bool hash = id.startsWith(QLatin1Char('#'));
        // A bare id releases nobody: the request it names runs into its time-out.
        if (!hash && (message.isEmpty() || (message.size() == 1 && message.contains(QLatin1String("id")))))
            continue;
        if (d->pending.offer(id, message) == PendingTable::Offer::QueuedFirst)
            QMetaObject::invokeMethod(this, &XService::drainQueued, Qt::QueuedConnection);
    }
}

void XService::drainQueued() {
    for (const PendingTable::Message& message : d->pending.takeAllQueued())
        applyArrived(message.body);
    giveBackMemory();
}

void XService::applyArrived(const QJsonObject& message) {
    const QString id = messageId(message);
    if (d->async.contains(id))
        finishAsync(id, &message);
    else
        applyMessage(message, nullptr);
}

void XService::giveBackMemory() {
    // The program keeps freed memory for reuse (the tree churns all day); the many small blocks of one large
    // answer would otherwise stay with it for good.
    if (d->bigMessage.exchange(false))
        malloc_trim(0);
}

namespace {

/// Whether \a key is short enough to be split into nodes: checked in one pass before any splitting.
bool acceptableKey(const QString& key) {
    if (key.size() > XService::MaxKeyLength)
        return false;
    int segments = 1;
    for (const QChar c : key) {
        if (c == QLatin1Char('.') && ++segments > XService::MaxKeySegments)
            return false;
    }
    return true;
}

} // namespace

void XService::applyMessage(const QJsonObject& message, Node* target, const QString& answerKey) {
    const QString id = answerKey.isEmpty() ? messageId(message) : answerKey;
    if (!acceptableKey(id)) {
        vexa::logW(LogFile) << "<xservice> message dropped: its id is longer than " << MaxKeyLength
                            << " characters or " << MaxKeySegments << " segments";
        return;
    }
    const bool whole = answerKey.isEmpty() && takesWholeSection(id);
    Node package(QStringLiteral("pkg"));
    package.importFromJson(nullptr, message, true, true, true);

    // Into the waiting request's node, or, when nobody waits, into the roots at the node of each key.
    auto deliver = [&](Node* section, Node* root) {
        if (target) {
            Node* source = whole ? section : section->r(id);
            // A refused request carries its failure code where the key proper sits (a "set" of
            // "device.io.do9" answers {"device.io": -2}): the code is the answer.
            for (QString at = id; source->isEmptyMobj() && at.contains(QLatin1Char('.'));) {
                at.truncate(at.lastIndexOf(QLatin1Char('.')));
                Node* outer = section->r(at);
                if (!outer->isEmptyMobj() && outer->cmobjCount() == 0 && outer->hasValue())
                    source = outer;
            }
            target->copyFrom(target, source, true, false);
            return;
        }
        if (whole) {
            for (Node* key : section->cmobjs()) {
                if (!acceptableKey(key->name())) {
                    vexa::logW(LogFile) << "<xservice> key dropped: longer than " << MaxKeyLength
                                        << " characters or " << MaxKeySegments << " segments";
                    continue;
                }
                vx::createNodeAt(root, key->name())->copyFrom(nullptr, key, true, false);
            }
            return;
        }
        Node* source = section->r(id);
        if (!source->isEmptyMobj())
            vx::createNodeAt(root, id)->copyFrom(nullptr, source, true, false);
    };
    for (const char* name : {"g", "s", "n"}) {
        Node* section = package.c(QLatin1String(name));
        if (!section->isEmptyMobj())
            deliver(section, d->node(d->data));
    }
    Node* commands = package.c(QStringLiteral("c"));
    if (!commands->isEmptyMobj())
        deliver(commands, d->node(d->command));
    Node* internal = package.c(QStringLiteral("vexa"));
    if (!internal->isEmptyMobj())
        d->node(d->vexa)->copyFrom(d->proto, internal, true, true);
}

// ---- request building ---------------------------------------------------------------------------

QString XService::nextId(const char* prefix) {
    return QLatin1String(prefix) + QString::number(d->counter++);
}

void XService::clearQuietly(QObject* changer, Node* node) {
    if (!node)
        return;
    const bool wasQuiet = node->isQuiet();
    node->quiet(true);
    node->clear(changer, true, true);
    node->quiet(wasQuiet);
}

void XService::clearToDepth(QObject* changer, Node* node, int depth) {
    if (!node)
        return;
    if (depth <= 0) {
        clearQuietly(changer, node);
        return;
    }
    for (Node* child : node->cmobjs())
        clearToDepth(changer, child, depth - 1);
}

void XService::putLayout(Node* into, Node* node, int depth) {
    if (depth <= 0) {
        into->copyFrom(nullptr, node, true, false);
        return;
    }
    QList<Node*> level{node};
    for (int i = 0; i < depth; ++i) {
        QList<Node*> next;
        for (Node* n : qAsConst(level))
            next.append(n->cmobjs());
        level.swap(next);
    }
    for (Node* descendant : qAsConst(level))
        into->append(nullptr, descendant->fullName(node))->copyFrom(nullptr, descendant, true, false);
}

namespace {

Node* orEmpty(Node* node) {
    return node ? node : vexa::m().emptyMobj();
}

void copyParam(Node* into, const Node* param) {
    if (param && !param->isEmptyMobj())
        into->copyFrom(nullptr, param, true, false);
}

/// A free "param" node made from \a value; null for an invalid value (no parameter).
std::unique_ptr<Node> paramNode(QObject* changer, const QVariant& value) {
    if (!value.isValid())
        return nullptr;
    auto node = std::make_unique<Node>(QStringLiteral("param"));
    node->importFromVariant(changer, value, true, true, false);
    return node;
}

} // namespace

Node* XService::get(QObject* changer, const QString& key) {
    Node* target = vx::createNodeAt(d->node(d->data), key);
    clearQuietly(changer, target);
    ServicePackage package(key, target, changer);
    package.keyChild(QStringLiteral("g"), key);
    return send(package);
}

Node* XService::get(QObject* changer, const QString& key, const QString& subKey) {
    if (subKey.isEmpty())
        return get(changer, key);
    const QString id = Node::mName(key, subKey);
    Node* target = vx::createNodeAt(d->node(d->data), id);
    clearQuietly(changer, target);
    ServicePackage package(id, target, changer);
    package.keyChild(QStringLiteral("g"), key, subKey);
    return send(package);
}

Node* XService::getAt(QObject* changer, const QString& key, const QString& subKey, Node* node) {
    if (subKey.isEmpty())
        return getAt(changer, key, node, 0);
    node = orEmpty(node);
    clearQuietly(changer, node);
    ServicePackage package(Node::mName(key, subKey), node, changer);
    package.keyChild(QStringLiteral("g"), key, subKey);
    return send(package);
}

Node* XService::getAt(QObject* changer, const QString& key, Node* node, int depth) {
    node = orEmpty(node);
    clearToDepth(changer, node, depth);
    ServicePackage package(key, node, changer);
    putLayout(package.keyChild(QStringLiteral("g"), key), node, depth);
    return send(package);
}

Node* XService::getAt(QObject* changer, Node* node, int depth) {
    node = orEmpty(node);
    clearToDepth(changer, node, depth);
    ServicePackage package(QStringLiteral("@all"), node, changer);
    putLayout(package.section(QStringLiteral("g")), node, depth);
    return send(package);
}

Node* XService::set(QObject* changer, const QString& key, Node* value) {
    Node* target = vx::createNodeAt(d->node(d->data), key);
    clearQuietly(changer, target);
    ServicePackage package(key, target, changer);
    copyParam(package.keyChild(QStringLiteral("s"), key), value);
    return send(package);
}

Node* XService::set(QObject* changer, const QString& key, const QString& subKey, Node* value) {
    if (subKey.isEmpty())
        return set(changer, key, value);
    const QString id = Node::mName(key, subKey);
    Node* target = vx::createNodeAt(d->node(d->data), id);
    clearQuietly(changer, target);
    ServicePackage package(id, target, changer);
    copyParam(package.keyChild(QStringLiteral("s"), key, subKey), value);
    return send(package);
}

Node* XService::set(QObject* changer, const QString& key, const QString& subKey, const QVariant& value) {
    const std::unique_ptr<Node> param = paramNode(changer, value);
    return set(changer, key, subKey, param.get());
}

Node* XService::setAt(QObject* changer, const QString& key, const QString& subKey, Node* node) {
    node = orEmpty(node);
    ServicePackage package(key, node, changer);
    copyParam(package.keyChild(QStringLiteral("s"), key, subKey), node);
    clearQuietly(changer, node);
    return send(package);
}

Node* XService::setAt(QObject* changer, const QString& key, Node* node, int depth) {
    node = orEmpty(node);
    ServicePackage package(key, node, changer);
    putLayout(package.keyChild(QStringLiteral("s"), key), node, depth);
    clearToDepth(changer, node, depth);
    return send(package);
}

Node* XService::sendCommand(QObject* changer, const QString& id, const QString& key, Node* param) {
    Node* target = vx::createNodeAt(d->node(d->command), key);
    clearQuietly(changer, target);
    ServicePackage package(id, target, changer);
    copyParam(package.keyChild(QStringLiteral("c"), key), param);
    return send(package);
}

Node* XService::command(QObject* changer, const QString& key, Node* param) {
    return sendCommand(changer, nextId("#c"), key, param);
}

Node* XService::command(QObject* changer, const QString& key, const QVariant& param) {
    const std::unique_ptr<Node> node = paramNode(changer, param);
    return command(changer, key, node.get());
}

Node* XService::execCommand(QObject* changer, const QString& key, Node* param) {
    return sendCommand(changer, key, key, param);
}

Node* XService::execCommand(QObject* changer, const QString& key, const QVariant& param) {
    const std::unique_ptr<Node> node = paramNode(changer, param);
    return execCommand(changer, key, node.get());
}

Node* XService::execCommandAt(QObject* changer, const QString& key, Node* node) {
    node = orEmpty(node);
    ServicePackage package(key, node, changer);
    copyParam(package.keyChild(QStringLiteral("c"), key), node);
    clearQuietly(changer, node);
    return send(package);
}

Node* XService::execVexa(QObject* changer, const QString& key, Node* param) {
    Node* target = vx::createNodeAt(d->node(d->vexa), key);
    ServicePackage package(QStringLiteral("internal"), target, changer);
    copyParam(package.keyChild(QStringLiteral("vexa"), key), param);
    return send(package);
}

Node* XService::watch(QObject* changer, const QString& key, bool on) {
    Node* target = vx::createNodeAt(d->node(d->data), key);
    ServicePackage package(nextId("#w"), target, changer);
    package.keyChild(QStringLiteral("w"), key)->set(nullptr, on);
    return send(package);
}

bool XService::sendWithoutWaiting(ServicePackage& package) {
    if (!d->node(d->connected)->getBool()) {
        supportWithoutConnection(package);
        return true;
    }
    const QByteArray bytes = package.wire();
    if (d->debug)
        trace(QStringLiteral("post(%1): %2")
                  .arg(threadText(), QString::fromUtf8(bytes.left(bytes.size() - 1))));
    // The fresh "#" id is in nobody's pending entry: the answer is queued and copied in by the drain.
    const bool sent = d->socket && d->socket->send(bytes, priorityOf(package));
    if (sent)
        noteSent();
    return sent;
}

bool XService::post(QObject* changer, const QString& key) {
    ServicePackage package(nextId("#g"), vx::createNodeAt(d->node(d->data), key), changer);
    package.keyChild(QStringLiteral("g"), key);
    return sendWithoutWaiting(package);
}

bool XService::postCommand(QObject* changer, const QString& key, Node* param) {
    ServicePackage package(nextId("#c"), vx::createNodeAt(d->node(d->command), key), changer);
    copyParam(package.keyChild(QStringLiteral("c"), key), param);
    return sendWithoutWaiting(package);
}

// ---- completing through the answer ---------------------------------------------------------------

void XService::sendAsync(ServicePackage& package, const QString& answerKey, QObject* context,
                         const Answered& done, bool force) {
    const quint64 serial = ++d->asyncSerial;
    Private::Async request{context, context != nullptr, package.target(), package.changer(), answerKey, done,
                           serial};
    if (!force && !d->node(d->connected)->getBool()) {
        supportWithoutConnection(package);
        QTimer::singleShot(0, this, [request] {
            if (request.done && (!request.hasContext || request.context))
                request.done(request.target ? request.target.data() : vexa::m().emptyMobj());
        });
        return;
    }
    const QString id = package.id();
    d->async.insert(id, request);
    const QByteArray bytes = package.wire();
    if (d->debug)
        trace(QStringLiteral("send(%1): %2")
                  .arg(threadText(), QString::fromUtf8(bytes.left(bytes.size() - 1))));
    const bool sent = d->socket && d->socket->send(bytes, priorityOf(package));
    if (sent)
        noteSent();
    QTimer::singleShot(sent ? d->timeoutMs : 0, this, [this, id, serial, force] {
        const auto it = d->async.constFind(id);
        if (it == d->async.constEnd() || it->serial != serial)
            return;
        // The handshake's time-out is the connection's state, which the reconnector reports once.
        if (!force)
            vexa::logW(LogFile) << "<xservice> timeout: " << id;
        finishAsync(id, nullptr);
    });
}

void XService::finishAsync(const QString& id, const QJsonObject* message) {
    const auto it = d->async.find(id);
    if (it == d->async.end())
        return;
    const Private::Async request = it.value();
    d->async.erase(it);
    Node* target = request.target ? request.target.data() : vexa::m().emptyMobj();
    if (message)
        applyMessage(*message, target, request.answerKey);
    else if (request.target)
        target->set(request.changer, TimeoutCode);
    if (request.done && (!request.hasContext || request.context))
        request.done(target);
}

int XService::asyncPending() const {
    return d->async.size();
}

void XService::getAsync(QObject* context, const QString& key, const QString& subKey, Node* target,
                        const Answered& done) {
    const QString id = Node::mName(key, subKey);
    if (!target)
        target = vx::createNodeAt(d->node(d->data), id);
    clearQuietly(context, target);
    ServicePackage package(nextId("#a"), target, context);
    package.keyChild(QStringLiteral("g"), key, subKey);
    sendAsync(package, id, context, done);
}

void XService::setAsync(QObject* context, const QString& key, const QString& subKey, const QVariant& value,
                        const Answered& done) {
    const QString id = Node::mName(key, subKey);
    Node* target = vx::createNodeAt(d->node(d->data), id);
    clearQuietly(context, target);
    ServicePackage package(nextId("#a"), target, context);
    const std::unique_ptr<Node> param = paramNode(context, value);
    copyParam(package.keyChild(QStringLiteral("s"), key, subKey), param.get());
    sendAsync(package, id, context, done);
}

void XService::setAsync(QObject* context, const QString& key, const QString& subKey, Node* value,
                        const Answered& done) {
    const QString id = Node::mName(key, subKey);
    Node* target = vx::createNodeAt(d->node(d->data), id);
    clearQuietly(context, target);
    ServicePackage package(nextId("#a"), target, context);
    copyParam(package.keyChild(QStringLiteral("s"), key, subKey), value);
    sendAsync(package, id, context, done);
}

void XService::commandAsync(QObject* context, const QString& key, Node* param, const Answered& done) {
    Node* target = vx::createNodeAt(d->node(d->command), key);
    clearQuietly(context, target);
    ServicePackage package(nextId("#a"), target, context);
    copyParam(package.keyChild(QStringLiteral("c"), key), param);
    sendAsync(package, key, context, done);
}

Node* XService::dataNode(const QString& key) {
    return key.isEmpty() ? d->node(d->data) : vx::createNodeAt(d->node(d->data), key);
}

Node* XService::commandNode(const QString& key) {
    return key.isEmpty() ? d->node(d->command) : vx::createNodeAt(d->node(d->command), key);
}

XService* xservice() {
    return qobject_cast<XService*>(zuno::bModule(ServiceName));
}
