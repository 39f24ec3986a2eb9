/*
 * Answers the service client's requests for the Morlan kind through the in-process driver's nodes
 * under "xsupport.morlan". setupTriggers() attaches one handler per trigger key under
 * "xsupport.trigger" and records that key as served. When BaseSupporter::supportXService() sets a
 * trigger, runTrigger() takes the request's key child as input and the target node as output. The
 * handler then makes one of three driver calls: a manager method call, a binary command record
 * (cmd, ext and data), or a panel key pressed and released. Each call reads its answer from the
 * shared response node right after its trigger().
 */
#include <vexax/MorlanSupporter.h>

#include "internal/MorlanRecords.h"
#include <vexax/MobjHandler.h>
#include <vexax/MorlanGrammar.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

#include <cmath>

using vx::Node;
namespace records = vx::Internal::MorlanRecords;

namespace {

const QString LogFile = QStringLiteral("./log/vexax");
const QString Morlan = QStringLiteral("xsupport.morlan");
const QString TriggerRoot = QStringLiteral("xsupport.trigger");

// About 57.2958: request angles arrive in radians and the command records carry them multiplied by
// this.
constexpr double DegreesPerRadian = 180.0 / M_PI;

/// The first \a count children of \a in as doubles.
QVector<double> childDoubles(const Node* in, int count, double scale) {
    // Child i of in, times scale, for each i below count.
    QVector<double> values;
    for (int i = 0; i < count; ++i)
        values.append(in->c(i)->getDouble() * scale);
    return values;
}

/// Writes \a values to the children "#0", "#1", ... of \a out (a list node when it has no children yet).
void setChildren(QObject* changer, Node* out, const QVector<double>& values) {
    if (!out->hasCmobj(QString()))
        out->setList(true);
    for (int i = 0; i < values.size(); ++i) {
        Node* child = out->c(i);
        // Existing children are reused in place, and a missing one is appended under its index
        // name.
        if (child->isEmptyMobj())
            child = out->append(changer, Node::mIndex(i));
        child->set(changer, values.at(i));
    }
}

/// Appends the texts of \a keys that \a list does not hold yet.
void appendMissing(QObject* changer, Node* list, const QStringList& keys) {
    // A list node that does not exist is left alone and not created.
    if (list->isEmptyMobj())
        return;
    QStringList known;
    for (const Node* entry : list->cmobjs())
        known.append(entry->getString());
    if (!list->hasCmobj(QString()))
        list->setList(true);
    for (const QString& key : keys) {
        if (known.contains(key))
            continue;
        // Each new entry takes the next index after the current count. known grows too, so a key
        // listed twice in keys is appended once.
        list->append(changer, Node::mIndex(list->cmobjCount()))->set(changer, key);
        known.append(key);
    }
}

} // namespace

// Delegates with a new grammar, which BaseSupporter's constructor takes over as a child object.
MorlanSupporter::MorlanSupporter(QObject* parent)
    : MorlanSupporter(new MorlanGrammar, parent) {}

MorlanSupporter::MorlanSupporter(BaseGrammar* grammar, QObject* parent)
    : BaseSupporter(grammar, parent)
    , m_handler(new MobjHandler(this)) {
    // Each path is resolved once, here. A missing node is kept as a null pointer, which node()
    // turns back into the empty node, as it does for a node deleted later.
    auto keep = [](const QString& path) {
        Node* node = vexa::m(path);
        return node->isEmptyMobj() ? QPointer<Node>() : QPointer<Node>(node);
    };
    m_trigger = keep(TriggerRoot);
    m_commandRequest = keep(Morlan + QLatin1String(".hmicmd.request"));
    m_commandResponse = keep(Morlan + QLatin1String(".hmicmd.response"));
    m_eventRequest = keep(Morlan + QLatin1String(".event.request"));
    m_eventResponse = keep(Morlan + QLatin1String(".event.response"));
    m_managerRequest = keep(Morlan + QLatin1String(".manager.request"));
    m_managerResponse = keep(Morlan + QLatin1String(".manager.response"));
}

MorlanSupporter::~MorlanSupporter() {
    // The watcher's functions reach into this object: they go before it does.
    delete m_handler;
    m_handler = nullptr;
}

Node* MorlanSupporter::node(const QPointer<Node>& p) const {
    return p ? p.data() : vexa::m().emptyMobj();
}

void MorlanSupporter::setupTriggers() {
    // Each factory returns a handler holding its own copy of the method, request or key.
    auto managerHandler = [this](const QString& method) -> Handler {
        return [this, method](Node* in, Node* out) { manager(method, in, out); };
    };
    auto commandHandler = [this](const CommandRequest& request) -> Handler {
        return [this, request](Node* in, Node* out) { command(request, in, out); };
    };
    auto keyHandler = [this](const QString& key) -> Handler {
        return [this, key](Node*, Node* out) { panelKey(key, out); };
    };

    CommandRequest posture;
    posture.code = Posture;
    // Posture sets neither ext nor data, so command() sends 0 and an empty array.
    posture.parse = [this](Node* out, const QByteArray& data) { records::postureToNode(this, data, out); };
    watchTrigger(QStringLiteral("g.sys.posture"), commandHandler(posture));

    CommandRequest toQuaternion;
    toQuaternion.code = RotToQuaternion;
    // The three angles go out in degrees, so (0, 0, π/2) is sent as (0, 0, 90). Four doubles come
    // back as the quaternion.
    toQuaternion.data = [](Node* in) { return records::doubles(childDoubles(in, 3, DegreesPerRadian)); };
    toQuaternion.parse = [this](Node* out, const QByteArray& data) {
        setChildren(this, out, records::readDoubles(data, 4));
    };
    watchTrigger(QStringLiteral("c.sys.calc.rot2quaternion"), commandHandler(toQuaternion));

    CommandRequest toRot;
    toRot.code = QuaternionToRot;
    toRot.data = [](Node* in) { return records::doubles(childDoubles(in, 4, 1.0)); };
    // The reverse direction: four quaternion components go out unscaled, and the three angles that
    // come back in degrees are turned into radians, 90 giving π/2.
    toRot.parse = [this](Node* out, const QByteArray& data) {
        QVector<double> angles = records::readDoubles(data, 3);
        for (double& angle : angles)
            angle /= DegreesPerRadian;
        setChildren(this, out, angles);
    };
    watchTrigger(QStringLiteral("c.sys.calc.quaternion2rot"), commandHandler(toRot));

    // Get and set requests become manager method calls, and the method name is the path under the
    // manager request node.
    watchTrigger(QStringLiteral("g.sys.toolset"), managerHandler(QStringLiteral("toolset.GetCurrent")));
    watchTrigger(QStringLiteral("s.sys.toolset"), managerHandler(QStringLiteral("toolset.SetCurrent")));
    watchTrigger(QStringLiteral("g.data.var"), managerHandler(QStringLiteral("coder.GetVar")));
    watchTrigger(QStringLiteral("s.data.var"), managerHandler(QStringLiteral("coder.SetVar")));
    watchTrigger(QStringLiteral("g.data.toolset"), managerHandler(QStringLiteral("toolset.GetToolset")));
    watchTrigger(QStringLiteral("s.data.toolset"), managerHandler(QStringLiteral("toolset.SetToolset")));
    watchTrigger(QStringLiteral("g.device.io"), managerHandler(QStringLiteral("io.GetSignalValue")));
    watchTrigger(QStringLiteral("s.device.io"), managerHandler(QStringLiteral("io.SetSignalValue")));
    watchTrigger(QStringLiteral("g.config.io_signal"), managerHandler(QStringLiteral("io.GetSignalContent")));
    watchTrigger(QStringLiteral("g.sys.state"), managerHandler(QStringLiteral("system.GetState")));
    watchTrigger(QStringLiteral("g.sys.mode"), managerHandler(QStringLiteral("system.GetMode")));
    watchTrigger(QStringLiteral("g.sys.power"), managerHandler(QStringLiteral("system.GetPower")));
    watchTrigger(QStringLiteral("s.sys.mode"), managerHandler(QStringLiteral("system.SetMode")));
    watchTrigger(QStringLiteral("s.sys.power"), managerHandler(QStringLiteral("system.SetPower")));
    watchTrigger(QStringLiteral("c.jog.start"), managerHandler(QStringLiteral("jog.Start")));
    watchTrigger(QStringLiteral("c.jog.alive"), managerHandler(QStringLiteral("jog.Alive")));
    watchTrigger(QStringLiteral("c.jog.stop"), managerHandler(QStringLiteral("jog.Stop")));
    watchTrigger(QStringLiteral("c.sys.calc.reach"), managerHandler(QStringLiteral("calc.Reach")));
    watchTrigger(QStringLiteral("g.project.pp"), managerHandler(QStringLiteral("project.GetPointer")));
    watchTrigger(QStringLiteral("g.project.error"), managerHandler(QStringLiteral("project.GetError")));
    watchTrigger(QStringLiteral("c.project.hold"), managerHandler(QStringLiteral("project.Hold")));
    watchTrigger(QStringLiteral("c.project.alive"), managerHandler(QStringLiteral("project.Alive")));

    // Program stepping, start and stop are answered by pressing and releasing the panel key of
    // that name.
    watchTrigger(QStringLiteral("c.project.next"), keyHandler(QStringLiteral("forward")));
    watchTrigger(QStringLiteral("c.project.prev"), keyHandler(QStringLiteral("back")));
    watchTrigger(QStringLiteral("c.project.start"), keyHandler(QStringLiteral("start")));
    watchTrigger(QStringLiteral("c.project.stop"), keyHandler(QStringLiteral("stop")));

    CommandRequest routine;
    routine.code = RoutinePointer;
    routine.data = [this](Node* in) {
        // The task id is read without a trigger: setting the request node is the driver's cue.
        node(m_managerRequest)->r(QStringLiteral("task.GetCurrentTaskID"))->set(in, QVariant());
        // Read straight after the set, before any other manager call can overwrite the response
        // node.
        const int taskId = node(m_managerResponse)->getInt();
        const QByteArray path = in->c(QStringLiteral("path"))->getString().toUtf8();
        const QByteArray func = in->c(QStringLiteral("func"))->getString().toUtf8();
        // This only warns: the record is built from the full texts either way.
        if (path.size() >= records::RoutineFuncOffset - records::RoutinePathOffset ||
            func.size() >= records::RoutineSize - records::RoutineFuncOffset)
            vexa::logW(LogFile) << "<morlan> routine path or name cut to fit the record: "
                                << QString::fromUtf8(path) << " " << QString::fromUtf8(func);
        return records::routine(taskId, path, func);
    };
    // The driver's error number is the controller's own code: the operator reads the same words for a
    // refused pointer or reload whichever way the request travelled.
    routine.error = [this](Node* out, int e) { out->set(this, e < 1 ? e - 1 : -e); };
    watchTrigger(QStringLiteral("c.project.pp.routine"), commandHandler(routine));

    CommandRequest reload;
    reload.code = ProjectReload;
    // ext and data both go through the manager response node. command() computes ext first, so the
    // task id is read before data asks for the project path.
    reload.ext = [this] { return currentTaskId(); };
    reload.data = [this](Node* in) {
        const QString path = in->c(QStringLiteral("path"))->getString();
        // An empty path reloads the current project.
        return (path.isEmpty() ? currentProjectPath() : path).toUtf8();
    };
    reload.error = routine.error;
    watchTrigger(QStringLiteral("c.project.reload"), commandHandler(reload));

    // Without a service there is no handshake: the served keys stand in for the announced ones.
    appendMissing(this, vexa::m(QStringLiteral("xservice.proto.vexa.data")),
                  {QStringLiteral("sys.posture"), QStringLiteral("sys.toolset"), QStringLiteral("sys.state"),
                   QStringLiteral("sys.mode"), QStringLiteral("sys.power"), QStringLiteral("data.var"),
                   QStringLiteral("data.toolset"), QStringLiteral("device.io"),
                   QStringLiteral("config.io_signal")});
    // These lists are fixed: they are appended whatever watchTrigger() found.
    appendMissing(this, vexa::m(QStringLiteral("xservice.proto.vexa.command")),
                  {QStringLiteral("sys.calc.rot2quaternion"), QStringLiteral("sys.calc.quaternion2rot"),
                   QStringLiteral("sys.calc.reach"), QStringLiteral("project.reload"),
                   QStringLiteral("project.pp.routine"), QStringLiteral("project.next"),
                   QStringLiteral("project.prev"), QStringLiteral("project.start"),
                   QStringLiteral("project.stop"), QStringLiteral("project.hold"),
                   QStringLiteral("project.alive"), QStringLiteral("jog.start"), QStringLiteral("jog.alive"),
                   QStringLiteral("jog.stop")});
}

bool MorlanSupporter::serves(const QString& triggerKey) const {
    // Holds only the keys whose trigger node existed when setupTriggers() ran.
    return m_served.contains(triggerKey);
}

int MorlanSupporter::currentTaskId() {
    // With null in and out, the request node keeps whatever an earlier call copied into it, and
    // the caller reads the answer from the response node.
    manager(QStringLiteral("task.GetCurrentTaskID"), nullptr, nullptr);
    return node(m_managerResponse)->getInt();
}

QString MorlanSupporter::currentProjectPath() {
    manager(QStringLiteral("task.GetCurrentProject"), nullptr, nullptr);
    return node(m_managerResponse)->getString();
}

void MorlanSupporter::watchTrigger(const QString& key, const Handler& handler) {
    // The key is the section followed by the key path, the same section node and key child that
    // supportXService() routes through.
    Node* trigger = node(m_trigger)->r(key);
    if (trigger->isEmptyMobj())
        return;
    m_served.insert(key);
    // The watcher lambda copies handler. The watcher belongs to m_handler, which the destructor
    // deletes first.
    m_handler->watchChanged(trigger, [this, handler](Node* changed) { runTrigger(changed, handler); });
}

void MorlanSupporter::runTrigger(Node* trigger, const Handler& handler) {
    // supportXService() sets the trigger to the request's key child and passes the target as
    // changer; these two lines recover them. Anything else, such as a changer that is not a node,
    // is logged and dropped.
    Node* in = qobject_cast<Node*>(trigger->get().value<QObject*>());
    Node* out = qobject_cast<Node*>(m_handler->lastChanger());
    if (!in || !out) {
        vexa::logE(LogFile) << "<morlan> invalid in/output for trigger " << trigger->fullName();
        return;
    }
    handler(in, out);
}

void MorlanSupporter::manager(const QString& method, Node* in, Node* out) {
    // The method's dots become the path under the request node; for example, "coder.GetVar"
    // selects its coder.GetVar child.
    Node* request = node(m_managerRequest)->r(method);
    Node* response = node(m_managerResponse);
    if (in) {
        // Copied quietly, so the single trigger() below is the one notification for this call.
        request->quiet(true);
        request->copyFrom(this, in, true, true);
        request->quiet(false);
    }
    // Cleared first, so nothing left by an earlier call is copied out as this call's answer.
    response->clear(this, true, true);
    request->trigger(this);
    if (!out)
        return;
    // The sub-key narrows the answer. For the request id "data.var.speed", only the response's
    // "speed" child is copied; with no sub-key, the whole response is copied.
    const QString subKey = currentSubKey();
    const Node* answer = subKey.isEmpty() ? response : response->r(subKey);
    // An empty answer leaves out as the service client left it.
    if (!answer->isEmptyMobj())
        out->copyFrom(this, answer, true, false);
}

void MorlanSupporter::command(const CommandRequest& request, Node* in, Node* out) {
    Node* requestNode = node(m_commandRequest);
    Node* response = node(m_commandResponse);
    // ext and data are computed before any request field is written, since both may make manager
    // calls of their own.
    const int ext = request.ext ? request.ext() : 0;
    const QByteArray data = request.data ? request.data(in) : QByteArray();
    requestNode->set(this, QStringLiteral("cmd"), request.code, true);
    requestNode->set(this, QStringLiteral("ext"), ext, true);
    requestNode->set(this, QStringLiteral("data"), data, true);
    // An answer left from an earlier request must not pass for this one's.
    response->quiet(true);
    response->set(this, false);
    response->quiet(false);
    requestNode->trigger(this);

    // When no answer arrives at all, out is set to -1.
    if (!response->getBool()) {
        out->set(this, -1);
        return;
    }
    if (response->c(QStringLiteral("cmd"))->getInt() == ErrorAnswer) {
        // Without a mapping of its own, e below 1 gives e - 1 and any other e gives -(e + 1), so 0
        // becomes -1 and 3 becomes -4.
        const int e = response->c(QStringLiteral("ext"))->getInt();
        if (request.error)
            request.error(out, e);
        else
            out->set(this, e < 1 ? e - 1 : -(e + 1));
        return;
    }
    if (request.parse)
        request.parse(out, response->c(QStringLiteral("data"))->get().toByteArray());
    else
        out->set(this, 0); // done: the caller tells a done command from one nobody answered
}

void MorlanSupporter::panelKey(const QString& key, Node* out) {
    Node* thinfilm = node(m_eventRequest)->c(QStringLiteral("thinfilm"));
    // The press is what acts; its answer is the request's.
    QVariant pressResult;
    // The same key is sent as a press and then as a release, each pass a full copy, clear and
    // trigger of the thinfilm request.
    for (const bool pressed : {true, false}) {
        // A fresh local node on each pass holds just key and pressed as the source of the copy.
        Node event(QStringLiteral("thinfilm"));
        event.set(this, QStringLiteral("key"), key, true);
        event.set(this, QStringLiteral("pressed"), pressed, true);
        thinfilm->quiet(true);
        thinfilm->copyFrom(this, &event, true, true);
        thinfilm->quiet(false);
        node(m_eventResponse)->clear(this, true, true);
        thinfilm->trigger(this);
        if (pressed)
            pressResult = node(m_eventResponse)->get();
    }
    // A press whose response held no valid value gives -1.
    if (out)
        out->set(this, pressResult.isValid() ? pressResult : QVariant(-1));
}
