#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/BModule.h>

#include <QVariant>

#include <functional>
#include <memory>

namespace vx::Internal {
class ServicePackage;
}

/*!
 * The client of the robot controller's service: module "xservice".
 *
 * One TCP connection carries JSON messages, each ended by a carriage return. Every operation builds one
 * request, sends it and blocks the calling thread until the answer has been copied into the returned node,
 * or until the time-out ("xservice.timeout", 1600 ms by default). The returned node is never null; its value
 * tells a failure:
 *   - DuplicateCode (-65536): a request with the same id is still pending, nothing was sent;
 *   - TimeoutCode (-65537): no answer in time, or the connection went down while waiting.
 * While no server is connected nothing is sent: support() is emitted once per request so a supporter can
 * answer into the target instead.
 *
 * Threads: call the operations on the thread of the tree (the GUI thread), where the connection lives too. A
 * request is written in the call that makes it, and a waiting caller reads the socket itself until its answer
 * is there, so a round trip wakes no other thread. Messages nobody waits for (watch pushes, late answers) are
 * copied into the tree on that thread, in the order they arrived. A call from another thread is sent and
 * read by the tree's thread, which wakes it: at once when that thread is idle, else at its next request or
 * when an answer it waits for comes.
 *
 * Stops: a command whose key is a stop ("project.stop", "jog.stop") is written ahead of every request that
 * still waits to be sent (behind a controller that reads slowly), behind only the message already on its way.
 *
 * Answers nobody waits for land below "proto.data" and "proto.command" at the node of their key.
 *
 * Connection: "trigger.connect" connects to "host.ip":"host.port", "trigger.disconnect" closes. Connecting
 * and the handshake run through events: nothing waits for them, and a peer that does not answer the
 * handshake within the time-out is dropped. With
 * "reconnect" above 0 (milliseconds), a refused or lost connection is tried again at that pace until a
 * disconnect is asked; the log gets one line per change of state, not one per attempt.
 */
class VEXAX_EXPORT XService : public zuno::BModule {
    Q_OBJECT
public:
    /// Whether the handshake has run on an open connection (bool).
    static constexpr char ConnectedPath[] = "xservice.connected";
    /// The controller's address: "ip" (text) and "port" (int) below it.
    static constexpr char HostPath[] = "xservice.host";
    /// Whether the connected controller answers (bool): false from the moment a request has waited
    /// NotAnsweringMs for anything to come back, true again at the first byte it sends.
    static constexpr char AnsweringPath[] = "xservice.answering";

    /// A line quiet this long gets a light request, so a controller that stopped answering is noticed
    /// even while nobody asks it anything.
    static constexpr int QuietProbeMs = 1000;
    /// How long a request may wait for anything from the controller before it counts as not answering.
    static constexpr int NotAnsweringMs = 3000;

    /// The largest message taken from the controller; a longer one is dropped with a log line, its bytes
    /// freed as they arrive (a controller's answers are small; a runaway one must not take the memory).
    static constexpr int MaxMessageBytes = 4 * 1024 * 1024;
    /// The longest key (and id) taken from the controller, in characters and in dot-separated segments: a
    /// longer one is dropped with a log line before it is split into nodes.
    static constexpr int MaxKeyLength = 1024;
    static constexpr int MaxKeySegments = 32;

    static constexpr int DuplicateCode = -65536;
    static constexpr int TimeoutCode = -65537;
    /// The controller refused a project at load; why is read at LoadErrorKey ("file:line: reason" a line).
    static constexpr int LoadRefusedCode = -12;
    static constexpr char LoadErrorKey[] = "project.error";

    explicit XService(QObject* parent = nullptr);
    ~XService() override;

    // ---- reads ----------------------------------------------------------------------------------
    /// "proto.data" at \a key, cleared, filled with the answer.
    vx::Node* get(QObject* changer, const QString& key);
    /// "proto.data" at key.subKey; an empty \a subKey is get(changer, key).
    vx::Node* get(QObject* changer, const QString& key, const QString& subKey);
    /// Into \a node (cleared); an empty \a subKey is getAt(changer, key, node, 0).
    vx::Node* getAt(QObject* changer, const QString& key, const QString& subKey, vx::Node* node);
    /// Asks for the layout of \a node down to \a depth below \a key; \a node is cleared to that depth first.
    vx::Node* getAt(QObject* changer, const QString& key, vx::Node* node, int depth);
    /// Asks for the layout of \a node down to \a depth, its top level naming the keys (id "@all").
    vx::Node* getAt(QObject* changer, vx::Node* node, int depth);

    // ---- writes ---------------------------------------------------------------------------------
    vx::Node* set(QObject* changer, const QString& key, vx::Node* value);
    vx::Node* set(QObject* changer, const QString& key, const QString& subKey, vx::Node* value);
    vx::Node* set(QObject* changer, const QString& key, const QString& subKey, const QVariant& value);
    /// Sends a copy of \a node (cleared before sending) and receives the answer into it.
    vx::Node* setAt(QObject* changer, const QString& key, const QString& subKey, vx::Node* node);
    /// Sends the layout of \a node down to \a depth (then cleared to that depth) and receives into it.
    vx::Node* setAt(QObject* changer, const QString& key, vx::Node* node, int depth);

    // ---- commands -------------------------------------------------------------------------------
    /// A fresh id per call ("#c" and the counter): the whole "c" section of the answer lands in
    /// "proto.command" at \a key.
    vx::Node* command(QObject* changer, const QString& key, vx::Node* param);
    vx::Node* command(QObject* changer, const QString& key, const QVariant& param);
    /// The key is the id: a second call while the first is pending is refused as duplicate.
    vx::Node* execCommand(QObject* changer, const QString& key, vx::Node* param);
    vx::Node* execCommand(QObject* changer, const QString& key, const QVariant& param);
    /// Sends \a node's content as the parameter (then clears it) and receives the answer into it.
    vx::Node* execCommandAt(QObject* changer, const QString& key, vx::Node* node);
    /// An internal request (id "internal"); the answer lands in "proto.vexa" at \a key.
    vx::Node* execVexa(QObject* changer, const QString& key, vx::Node* param);
    /// Subscribes to (or ends) pushes of \a key; they land in "proto.data" at \a key, which is returned.
    vx::Node* watch(QObject* changer, const QString& key, bool on);

    // ---- without waiting ------------------------------------------------------------------------
    /*!
     * Sends a read of \a key under a fresh id and returns at once; the answer lands in "proto.data" at
     * \a key when it comes, on this thread, like every answer nobody waits for. For polls that must never
     * hold the thread: a live monitor beside a hold-to-move button, whose release must reach the
     * controller at once even while the controller is slow to answer the poll. Without a server the
     * supporter answers into that node at once. False when nothing could be sent.
     */
    Q_INVOKABLE bool post(QObject* changer, const QString& key);
    /// A command under a fresh id ("#c" and the counter), without waiting; the answer lands in
    /// "proto.command" at \a key.
    bool postCommand(QObject* changer, const QString& key, vx::Node* param);

    // ---- completing through the answer ---------------------------------------------------------------
    /// What runs once an answer has landed: the node holding it (never null), whose value tells a failure as
    /// for the waiting calls (TimeoutCode when no answer came in time or the connection went down).
    using Answered = std::function<void(vx::Node* answer)>;
    /*!
     * The requests a user action makes from the window: each is sent under a fresh id and returns at once;
     * \a done runs later on this thread, once the answer has landed where the waiting call would put it (or
     * the time-out or a lost connection failed it), unless \a context is gone by then. Without a server the
     * supporter answers and \a done still runs from the event loop, never inside the call.
     */
    void getAsync(QObject* context, const QString& key, const QString& subKey, vx::Node* target,
                  const Answered& done);
    void setAsync(QObject* context, const QString& key, const QString& subKey, const QVariant& value,
                  const Answered& done);
    /// Sets \a key (\a subKey) to the whole of \a value, which stays as it is; the answer lands as for set().
    void setAsync(QObject* context, const QString& key, const QString& subKey, vx::Node* value,
                  const Answered& done);
    /// The answer lands in "proto.command" at \a key, as for execCommand.
    void commandAsync(QObject* context, const QString& key, vx::Node* param, const Answered& done);
    /// Requests sent by the calls above whose answer has not come yet.
    int asyncPending() const;

    /// "proto.data" at \a key (made when missing; "proto.data" itself for an empty key). Sends nothing.
    vx::Node* dataNode(const QString& key);
    /// The same below "proto.command".
    vx::Node* commandNode(const QString& key);

    /// Whether the handshake has run on an open connection.
    bool isConnected() const;
    /// Connected, and the controller has not left a request unanswered for NotAnsweringMs.
    bool isAnswering() const;

public slots:
    QString name() const override;
    void init() override;
    void idle() override;
    void detach() override;

    void onConnected();
    void onDisconnected();
    /// The connection's thread: frames, parses and hands over the bytes received.
    void onReceived(const QByteArray& raw);

signals:
    /// A request made while no server is connected: \a target is to receive the answer of \a package.
    void support(vx::Node* target, const vx::Node* package);
    /// A connection attempt was refused or failed (\a reason from the socket).
    void connectionFailed(const QString& reason);

private:
    struct Private;

    vx::Node* send(vx::Internal::ServicePackage& package, bool force = false);
    /// Without a connection: the in-process supporter answers, or the command fails as unanswered.
    void supportWithoutConnection(vx::Internal::ServicePackage& package);
    /// Starts connecting to "host" unless connected.
    void attemptConnection();
    /// The handshake's answer (or its failure) has come: the connection counts, or is dropped.
    void finishHandshake(vx::Node* answer);
    /// Something went out: from now on the controller owes an answer (any thread).
    void noteSent();
    /// Probes a quiet line and marks a controller that owes an answer too long as not answering.
    void checkLiveness();
    vx::Node* sendPackage(vx::Internal::ServicePackage& package);
    bool sendWithoutWaiting(vx::Internal::ServicePackage& package);
    void applyMessage(const QJsonObject& message, vx::Node* target, const QString& answerKey = QString());
    void applyArrived(const QJsonObject& message);
    /// With \a force it is sent whether or not the handshake has run (the handshake itself).
    void sendAsync(vx::Internal::ServicePackage& package, const QString& answerKey, QObject* context,
                   const Answered& done, bool force = false);
    void finishAsync(const QString& id, const QJsonObject* message);
    void drainQueued();
    void giveBackMemory();
    void clearQuietly(QObject* changer, vx::Node* node);
    void clearToDepth(QObject* changer, vx::Node* node, int depth);
    void putLayout(vx::Node* into, vx::Node* node, int depth);
    QString nextId(const char* prefix);
    /// A command request under \a id whose answer lands at the command node of \a key.
    vx::Node* sendCommand(QObject* changer, const QString& id, const QString& key, vx::Node* param);

    std::unique_ptr<Private> d;
};

/// The module registered as "xservice", or null.
VEXAX_EXPORT XService* xservice();
