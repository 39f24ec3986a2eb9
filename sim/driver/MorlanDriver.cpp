/*
 * Binds a simulated robot model to module nodes under one root path, so requests written to those
 * nodes are answered from the model. hook() registers the request and response nodes once and
 * connects each request's changed signal to a handler. setup() hooks and, if the model has no
 * project yet, gives it the current folder and reloads it. detach() stops jog and project and
 * drops the connections so a later hook() can run again. Command requests carry a number and a
 * binary payload, manager requests are chosen by method name, and panel-key events map to project
 * commands; each handler writes its answer to a response node.
 */
#include "MorlanDriver.h"

#include <vexa/sim/Kinematics.h>
#include <vexa/sim/RobotModel.h>

#include <vexa/core/ModuleManager.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>
#include <cstring>

using vexa::ModuleObject;

namespace {

// Every node the driver uses is this path, a dot and a relative path, e.g.
// "xsupport.morlan.hmicmd.request".
const QString Root = QStringLiteral("xsupport.morlan");

// The cmd values onCommand answers; any other value is answered with ErrorCommand and UnknownKey.
constexpr int PostureCommand = 9;
constexpr int ReloadCommand = 25;
constexpr int ErrorCommand = 30;
constexpr int RoutineCommand = 145;
constexpr int RotToQuaternionCommand = 262;
constexpr int QuaternionToRotCommand = 263;

// postureRecord layout: 6 doubles at 0, 3 doubles at 100, 4 doubles at 148, 4 int32 at 180 (ending
// at 196); all other bytes stay zero.
constexpr int PostureSize = 208;
// A routine payload holds two zero-terminated texts: the path in bytes 4 to 124 (121 bytes) and
// the function in bytes 125 to 167 (43 bytes); bytes 0 to 3 are not read.
constexpr int RoutineSize = 168;
constexpr int RoutinePathOffset = 4;
constexpr int RoutineFuncOffset = 125;
constexpr double DegreesPerRadian = 180.0 / M_PI;

// Each name gets a node "manager.request.<name>" in hook(), 17 here and 8 in DriverMethods, 25 in
// all.
const QStringList ManagerMethods{
    QStringLiteral("coder.GetVar"),           QStringLiteral("coder.SetVar"),
    QStringLiteral("io.GetIoModelName"),      QStringLiteral("io.GetSignalContent"),
    QStringLiteral("io.GetSignalValue"),      QStringLiteral("io.SetSignalValue"),
    QStringLiteral("task.GetCurrentProject"), QStringLiteral("task.GetCurrentTaskID"),
    QStringLiteral("toolset.GetCurrent"),     QStringLiteral("toolset.SetCurrent"),
    QStringLiteral("toolset.GetToolset"),     QStringLiteral("toolset.SetToolset"),
    QStringLiteral("system.GetState"),        QStringLiteral("system.GetMode"),
    QStringLiteral("system.GetPower"),        QStringLiteral("system.SetMode"),
    QStringLiteral("system.SetPower")};
/// Not in the program's request template: the driver makes their nodes itself.
const QStringList DriverMethods{QStringLiteral("jog.Start"),          QStringLiteral("jog.Alive"),
                                QStringLiteral("jog.Stop"),           QStringLiteral("calc.Reach"),
                                QStringLiteral("project.Hold"),       QStringLiteral("project.Alive"),
                                QStringLiteral("project.GetPointer"), QStringLiteral("project.GetError")};

// Writes 8 little-endian bytes at offset; the caller keeps offset + 8 within the array.
void putDouble(QByteArray& bytes, int offset, double value) {
    qToLittleEndian<double>(value, bytes.data() + offset);
}

// One double per array entry, each multiplied by scale: 3 values give 24 bytes. A non-number entry
// packs as 0.
QByteArray packDoubles(const QJsonArray& values, double scale) {
    QByteArray bytes(values.size() * int(sizeof(double)), '\0');
    for (int i = 0; i < values.size(); ++i)
        putDouble(bytes, i * int(sizeof(double)), values.at(i).toDouble() * scale);
    return bytes;
}

// Reads whole 8-byte doubles only; trailing bytes are ignored, so 28 bytes give 3 values.
QJsonArray unpackDoubles(const QByteArray& bytes, double scale) {
    QJsonArray values;
    for (int at = 0; at + int(sizeof(double)) <= bytes.size(); at += int(sizeof(double)))
        values.append(qFromLittleEndian<double>(bytes.constData() + at) * scale);
    return values;
}

/// The zero-terminated text in the \a size bytes of \a bytes at \a offset (unterminated: all of them).
QString textField(const QByteArray& bytes, int offset, int size) {
    const char* begin = bytes.constData() + offset;
    // memchr is bounded by size, so an unterminated field never reads past its own bytes; offset +
    // size must lie within bytes.
    const void* end = std::memchr(begin, '\0', size_t(size));
    const int length = end ? int(static_cast<const char*>(end) - begin) : size;
    return QString::fromUtf8(begin, length);
}

} // namespace

MorlanDriver::MorlanDriver(QObject* parent)
    : zuno::BModule(parent)
    , m_model(new vsim::RobotModel(this)) {}

MorlanDriver::~MorlanDriver() {
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
}

QString MorlanDriver::name() const {
    return QStringLiteral("vexa-morlan-driver");
}

void MorlanDriver::setup() {
    hook();
    // The controller's project is the folder the program works in (the workspace): what the dashboard
    // builds there is what a reload loads, as with the virtual controller's --project.
    if (m_model->ownProject().isEmpty()) {
        // Only when no project is set, so a second setup() keeps the one already chosen.
        m_model->setOwnProject(QDir::currentPath());
        m_model->command(QStringLiteral("project.reload"), QJsonValue());
    }
}

// Stops run before the connections go, so nothing keeps moving without its keep-alive; clearing
// m_connections lets hook() register again.
void MorlanDriver::detach() {
    // Nobody is left to send the keep-alive or the stop.
    m_model->command(QStringLiteral("jog.stop"), QJsonValue());
    m_model->command(QStringLiteral("project.stop"), QJsonValue());
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void MorlanDriver::hook() {
    // Non-empty connections mean hooked already; a second call would connect every node twice.
    if (!m_connections.isEmpty())
        return;
    auto node = [](const QString& path) { return vexa::m().regist(nullptr, Root + QLatin1Char('.') + path); };
    m_commandRequest = node(QStringLiteral("hmicmd.request"));
    m_commandResponse = node(QStringLiteral("hmicmd.response"));
    m_eventRequest = node(QStringLiteral("event.request.thinfilm"));
    m_eventResponse = node(QStringLiteral("event.response"));
    m_managerResponse = node(QStringLiteral("manager.response"));

    m_connections.append(
        connect(m_commandRequest.data(), &ModuleObject::changed, this, [this] { onCommand(); }));
    m_connections.append(
        connect(m_eventRequest.data(), &ModuleObject::changed, this, [this] { onPanelKey(); }));
    // Each lambda captures its own request node and method, so one handler serves all 25 nodes.
    for (const QString& method : ManagerMethods + DriverMethods) {
        ModuleObject* request = node(QStringLiteral("manager.request.") + method);
        m_connections.append(connect(request, &ModuleObject::changed, this,
                                     [this, request, method] { onManager(request, method); }));
    }
}

// ---- command requests -------------------------------------------------------------------------------

void MorlanDriver::answerCommand(int cmd, int ext, const QByteArray& data) {
    ModuleObject* response = m_commandResponse.data();
    if (!response)
        return;
    // The fields are written before the node's own value, so whoever reacts to that last write
    // finds cmd, ext and data already set.
    response->set(this, QStringLiteral("cmd"), cmd, true);
    response->set(this, QStringLiteral("ext"), ext, true);
    response->set(this, QStringLiteral("data"), data, true);
    response->set(this, true);
}

QByteArray MorlanDriver::postureRecord() const {
    const QJsonObject posture = m_model->data(QStringLiteral("sys.posture")).toObject();
    QByteArray record(PostureSize, '\0');
    const QJsonArray near = posture.value(QStringLiteral("near")).toArray();
    // Missing entries of near, trans, rot or conf read as 0, so an empty posture still gives a
    // full 208-byte record.
    for (int i = 0; i < 6; ++i)
        putDouble(record, i * 8, near.at(i).toDouble());
    // The virtual robot has no external axes: offset 48 stays zero.
    const QJsonArray trans = posture.value(QStringLiteral("trans")).toArray();
    // Translation is scaled by 1000 before packing: 0.25 becomes 250.
    for (int i = 0; i < 3; ++i)
        putDouble(record, 100 + i * 8, trans.at(i).toDouble() * 1000.0);
    const QJsonArray rot = posture.value(QStringLiteral("rot")).toArray();
    // rot is converted as a vector of three angles, and the quaternion is stored in w, x, y, z
    // order.
    const Eigen::Quaterniond q = vsim::eulerToQuaternion(
        Eigen::Vector3d(rot.at(0).toDouble(), rot.at(1).toDouble(), rot.at(2).toDouble()));
    const double quaternion[4] = {q.w(), q.x(), q.y(), q.z()};
    for (int i = 0; i < 4; ++i)
        putDouble(record, 148 + i * 8, quaternion[i]);
    const QJsonArray conf = posture.value(QStringLiteral("conf")).toArray();
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(conf.at(i).toInt(), record.data() + 180 + i * 4);
    return record;
}

void MorlanDriver::onCommand() {
    ModuleObject* request = m_commandRequest.data();
    if (!request)
        return;
    const int cmd = request->c(QStringLiteral("cmd"))->getInt();
    const QByteArray data = request->c(QStringLiteral("data"))->get().toByteArray();
    // An error answer carries no data and the negated code as ext: code -3 is sent as ext 3.
    auto fail = [this](int code) { answerCommand(ErrorCommand, -code, QByteArray()); };

    switch (cmd) {
    case PostureCommand:
        answerCommand(cmd, 0, postureRecord());
        return;
    case ReloadCommand: {
        QJsonObject param;
        if (!data.isEmpty())
            param.insert(QStringLiteral("path"), QString::fromUtf8(data));
        const int result = m_model->command(QStringLiteral("project.reload"), param).toInt();
        // Only a negative result is a failure; zero or positive answers with cmd, ext 0 and no
        // data.
        result < 0 ? fail(result) : answerCommand(cmd, 0, QByteArray());
        return;
    }
    case RoutineCommand: {
        // A payload of any size but exactly 168 bytes is refused before anything reaches the
        // model.
        if (data.size() != RoutineSize)
            return fail(vsim::RobotModel::InvalidParameter);
        const QJsonObject param{
            {QStringLiteral("path"),
             textField(data, RoutinePathOffset, RoutineFuncOffset - RoutinePathOffset)},
            {QStringLiteral("func"), textField(data, RoutineFuncOffset, RoutineSize - RoutineFuncOffset)}};
        const int result = m_model->command(QStringLiteral("project.pp.routine"), param).toInt();
        result < 0 ? fail(result) : answerCommand(cmd, 0, QByteArray());
        return;
    }
    case RotToQuaternionCommand:
    case QuaternionToRotCommand: {
        const bool toQuaternion = cmd == RotToQuaternionCommand;
        // 24 bytes (three angles) for rotation to quaternion, 32 bytes (four components) the other
        // way.
        if (data.size() != (toQuaternion ? 3 : 4) * int(sizeof(double)))
            return fail(vsim::RobotModel::InvalidParameter);
        // Angles arrive in degrees and go to the model in radians: 90 becomes about 1.5708;
        // quaternions pass unscaled.
        const QJsonArray given = unpackDoubles(data, toQuaternion ? 1.0 / DegreesPerRadian : 1.0);
        const QJsonValue result = m_model->command(toQuaternion ? QStringLiteral("sys.calc.rot2quaternion")
                                                                : QStringLiteral("sys.calc.quaternion2rot"),
                                                   given);
        // A non-array result is the model's code; one that is not a number falls back to
        // InvalidParameter.
        if (!result.isArray())
            return fail(result.toInt(vsim::RobotModel::InvalidParameter));
        // Angles coming back are turned to degrees again; quaternion output is packed as it is.
        answerCommand(cmd, 0, packDoubles(result.toArray(), toQuaternion ? 1.0 : DegreesPerRadian));
        return;
    }
    default:
        fail(vsim::RobotModel::UnknownKey);
    }
}

// ---- manager requests -------------------------------------------------------------------------------

void MorlanDriver::onManager(ModuleObject* request, const QString& method) {
    ModuleObject* response = m_managerResponse.data();
    if (!response)
        return;
    // manage() returns undefined when it has filled the response itself (the write paths); any
    // other value is imported here.
    const QJsonValue answer = manage(method, request, response);
    if (!answer.isUndefined())
        response->importFromJson(this, answer, true, true);
}

/// The answer to write, or undefined when \a response has been written already.
QJsonValue MorlanDriver::manage(const QString& method, ModuleObject* request, ModuleObject* response) {
    // The names asked for are the request's children, or else its own non-empty string as a single
    // name; none means everything.
    QStringList names = request->cmobjNames();
    if (names.isEmpty() && !request->getString().isEmpty())
        names.append(request->getString());

    // With names, each one maps to its value, or to NotFound when absent: asking for "a" and "zz"
    // where only "a" exists gives {a: value, zz: NotFound}.
    auto pick = [&names](const QJsonObject& all) -> QJsonValue {
        if (names.isEmpty())
            return all;
        QJsonObject picked;
        for (const QString& name : qAsConst(names))
            picked.insert(name,
                          all.contains(name) ? all.value(name) : QJsonValue(vsim::RobotModel::NotFound));
        return picked;
    };
    // Each changed child is set alone and its code kept per key; the response's own value is the
    // first code that is not Ok, e.g. Ok, NotFound, InvalidParameter gives NotFound. No changes
    // gives InvalidParameter.
    auto write = [this, request, response](const QString& key) -> QJsonValue {
        const QJsonObject changes = request->exportToJson(true).toObject();
        QJsonObject results;
        int first = vsim::RobotModel::Ok;
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            const int code = m_model->setData(key, QJsonObject{{it.key(), it.value()}});
            results.insert(it.key(), code);
            if (first == vsim::RobotModel::Ok)
                first = code;
        }
        if (changes.isEmpty())
            first = vsim::RobotModel::InvalidParameter;
        response->importFromJson(this, results, true, true);
        response->set(this, first);
        return QJsonValue(QJsonValue::Undefined);
    };

    if (method == QLatin1String("coder.GetVar"))
        return pick(m_model->data(QStringLiteral("data.var")).toObject());
    // Setting a toolset writes the same variable store as coder.SetVar.
    if (method == QLatin1String("coder.SetVar") || method == QLatin1String("toolset.SetToolset"))
        return write(QStringLiteral("data.var"));
    if (method == QLatin1String("io.GetSignalValue"))
        return pick(m_model->data(QStringLiteral("device.io")).toObject());
    if (method == QLatin1String("io.SetSignalValue"))
        return write(QStringLiteral("device.io"));
    // A fixed name, not read from the model.
    if (method == QLatin1String("io.GetIoModelName"))
        return QStringLiteral("vio-8");
    // Every IO key is listed, as DI when it starts with "di" and as DO otherwise.
    if (method == QLatin1String("io.GetSignalContent")) {
        QJsonObject content;
        const QJsonObject io = m_model->data(QStringLiteral("device.io")).toObject();
        for (auto it = io.begin(); it != io.end(); ++it)
            content.insert(it.key(), it.key().startsWith(QLatin1String("di")) ? QStringLiteral("DI")
                                                                              : QStringLiteral("DO"));
        return pick(content);
    }
    if (method == QLatin1String("task.GetCurrentProject")) {
        // The loaded project's folder, or the driver's own project while none is loaded.
        const QString folder = m_model->project().folder();
        return folder.isEmpty() ? m_model->ownProject() : folder;
    }
    if (method == QLatin1String("task.GetCurrentTaskID"))
        return TaskId;
    if (method == QLatin1String("toolset.GetCurrent"))
        return m_model->data(QStringLiteral("sys.toolset"));
    if (method == QLatin1String("toolset.SetCurrent")) {
        // The toolset name comes from a "key" child when there is one, else from the request's own
        // string.
        const QString key = request->hasCmobj(QStringLiteral("key"))
                                ? request->c(QStringLiteral("key"))->getString()
                                : request->getString();
        return m_model->setData(QStringLiteral("sys.toolset"), key);
    }
    if (method == QLatin1String("toolset.GetToolset")) {
        // tool0 is always listed; project variables of type "tool" are added, and one named tool0
        // replaces the built-in entry.
        QJsonObject tools{
            {QStringLiteral("tool0"), QJsonObject{{QStringLiteral("type"), QStringLiteral("tool")}}}};
        const auto& variables = m_model->project().variables();
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            if (it.value().value(QStringLiteral("type")).toString() == QLatin1String("tool"))
                tools.insert(it.key(), it.value());
        }
        return pick(tools);
    }
    // State, mode and power travel as the model's own words; the model refuses any other word.
    if (method == QLatin1String("system.GetState"))
        return m_model->data(QStringLiteral("sys.state"));
    if (method == QLatin1String("system.GetMode"))
        return m_model->data(QStringLiteral("sys.mode"));
    if (method == QLatin1String("system.GetPower"))
        return m_model->data(QStringLiteral("sys.power"));
    if (method == QLatin1String("system.SetMode"))
        return m_model->setData(QStringLiteral("sys.mode"), request->getString());
    if (method == QLatin1String("system.SetPower"))
        return m_model->setData(QStringLiteral("sys.power"), request->getString());
    // The program is the driver's one client: its jog is the model's local one.
    if (method == QLatin1String("jog.Start"))
        return m_model->command(QStringLiteral("jog.start"), request->exportToJson(true));
    if (method == QLatin1String("jog.Alive"))
        return m_model->command(QStringLiteral("jog.alive"), QJsonValue());
    if (method == QLatin1String("jog.Stop"))
        return m_model->command(QStringLiteral("jog.stop"), QJsonValue());
    if (method == QLatin1String("project.GetError"))
        return m_model->data(QStringLiteral("project.error"));
    if (method == QLatin1String("project.GetPointer"))
        return m_model->data(QStringLiteral("project.pp"));
    if (method == QLatin1String("project.Hold"))
        return m_model->command(QStringLiteral("project.hold"), QJsonValue());
    if (method == QLatin1String("project.Alive"))
        return m_model->command(QStringLiteral("project.alive"), QJsonValue());
    if (method == QLatin1String("calc.Reach"))
        return m_model->command(QStringLiteral("sys.calc.reach"), request->exportToJson(true));
    // A method with no branch here answers UnknownKey.
    return vsim::RobotModel::UnknownKey;
}

// ---- panel keys -------------------------------------------------------------------------------------

void MorlanDriver::onPanelKey() {
    ModuleObject* request = m_eventRequest.data();
    ModuleObject* response = m_eventResponse.data();
    if (!request || !response)
        return;
    int result = vsim::RobotModel::Ok;
    // Only a press acts; a release answers Ok without calling the model.
    if (request->c(QStringLiteral("pressed"))->getBool()) {
        static const QHash<QString, QString> commands{
            {QStringLiteral("forward"), QStringLiteral("project.next")},
            {QStringLiteral("back"), QStringLiteral("project.prev")},
            {QStringLiteral("start"), QStringLiteral("project.start")},
            {QStringLiteral("stop"), QStringLiteral("project.stop")}};
        const QString command = commands.value(request->c(QStringLiteral("key"))->getString());
        // A key outside the four in the table answers UnknownKey; otherwise the response carries
        // the command's result as an int.
        result = command.isEmpty() ? int(vsim::RobotModel::UnknownKey)
                                   : m_model->command(command, QJsonValue()).toInt();
    }
    response->set(this, result);
}
