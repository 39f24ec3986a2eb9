/*
 * A virtual robot controller reached through string keys: data() and setData() read and write the
 * posture, tool, state, mode, power, variables, I/O and program pointer, and command() dispatches
 * the actions. A run goes run() → startLine(): non-motion lines are executed by Statement until a
 * motion line, which planLine() turns into a MotionSegment. Then m_timer calls step() every tick,
 * which samples the segment, moves the pointer on and, in a continuous run, starts the next line.
 * Jogs and held steps use the same m_timer, so only one of the three moves at a time, and each
 * ends when its client's keep-alive stops. A reload or a reach check runs either at once or in
 * slices from zero-interval timers, answered through reloadFinished() or reachFinished().
 */
#include <vexa/sim/RobotModel.h>

#include <vexa/sim/Expression.h>
#include <vexa/sim/ProgramCheck.h>
#include <vexa/sim/Statement.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vsim {

namespace {

// Reltool's rotation offsets are written in degrees and become radians here before
// eulerToQuaternion().
constexpr double DegToRad = M_PI / 180.0;
// The starting interval of m_timer, which drives program motion and jogging alike;
// setStepInterval() replaces it.
constexpr int DefaultStepMs = 20;
// The constructor creates di1..diN and do1..doN, all 0, and setData() on device.io refuses any
// other name, so this count fixes the whole I/O table.
constexpr int SignalCount = 8;
/// A speed the program does not name ("vmax", a variable) moves at this many millimetres per second.
constexpr double DefaultSpeed = 100.0;
/// Reload work between two turns of the event loop: a stop waits at most about this long.
constexpr int ReloadSliceMs = 10;
/// A tick that comes late moves the jog at most this far in time: a stalled loop must not make it leap.
constexpr double MaxJogTick = 0.1;

// The keys data() answers and dataChanged() carries; clients name the value they want with these
// strings.
const QString Posture = QStringLiteral("sys.posture");
const QString Toolset = QStringLiteral("sys.toolset");
const QString State = QStringLiteral("sys.state");
const QString Mode = QStringLiteral("sys.mode");
const QString Power = QStringLiteral("sys.power");
const QString Vars = QStringLiteral("data.var");
const QString Io = QStringLiteral("device.io");
const QString Pointer = QStringLiteral("project.pp");
const QString Jog = QStringLiteral("sys.jog");
const QString LoadError = QStringLiteral("project.error");

// Three components as a JSON array, the form used for "trans" and for Euler angles in every
// answer.
QJsonArray array(const Eigen::Vector3d& v) {
    return QJsonArray{v.x(), v.y(), v.z()};
}

// An index past the end reads as Undefined and so as 0, so a short array gives zeros; callers that
// must not accept that check with exactNumbers() first.
Eigen::Vector3d vector3(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return {a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble()};
}

/// "rot" as three angles or a quaternion (w, x, y, z).
Eigen::Quaterniond rotationOf(const QJsonValue& value) {
    // Exactly four numbers are a quaternion (w, x, y, z). A zero one such as [0,0,0,0] falls back
    // to identity rather than being normalised, which would divide by zero. Any other size is read
    // as three Euler angles.
    const QJsonArray a = value.toArray();
    if (a.size() == 4) {
        const Eigen::Quaterniond q(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(),
                                   a.at(3).toDouble());
        return q.norm() > 0 ? q.normalized() : Eigen::Quaterniond::Identity();
    }
    return eulerToQuaternion(vector3(value));
}

// Every decimal number in the text, in order: optional sign, digits with an optional fraction or a
// bare ".5" fraction, and an optional exponent. "[[10,0,150],[1,0,0,0]]" yields 10, 0, 150, 1, 0,
// 0, 0, the seven numbers loadTools() reads.
QList<double> numbersIn(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("[-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> result;
    for (auto it = number.globalMatch(text); it.hasNext();)
        result.append(it.next().captured(0).toDouble());
    return result;
}

/// Whether every joint of \a joints is a number inside its travel.
bool withinLimits(const Joints& joints) {
    // NaN and infinity fail isfinite() before the range test, which would let NaN through. Both
    // bounds count as inside.
    const std::array<JointRange, 6>& limits = Kinematics::limits();
    for (size_t i = 0; i < joints.size(); ++i) {
        if (!std::isfinite(joints[i]) || joints[i] < limits[i].lower || joints[i] > limits[i].upper)
            return false;
    }
    return true;
}

/// The \a count numbers of \a value, an array of exactly that many finite numbers; nothing otherwise.
std::optional<QVector<double>> exactNumbers(const QJsonValue& value, int count) {
    // A value that is not an array reads as an empty array and fails the size test; strings and
    // booleans fail isDouble(), so "1" is not the number 1 here.
    const QJsonArray array = value.toArray();
    if (array.size() != count)
        return std::nullopt;
    QVector<double> numbers;
    for (const QJsonValue& item : array) {
        if (!item.isDouble() || !std::isfinite(item.toDouble()))
            return std::nullopt;
        numbers.append(item.toDouble());
    }
    return numbers;
}

// Uses the same ProgramCheck pattern planLine() matches, so whether startLine() treats a line as
// motion or statement agrees with how it is planned.
bool isMotionLine(const QString& line) {
    return ProgramCheck::motionLine().match(line).hasMatch();
}

// Variable values are kept as text. A number is written with up to 15 significant digits (0.1 →
// "0.1", 3 → "3"), and an array, object or null gives an empty string.
QString valueText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return QString();
}

} // namespace

// The timers are children of this object and are deleted with it; the reach and statement timers
// are created in the body rather than in the initialiser list.
RobotModel::RobotModel(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_keepAlive(new QTimer(this))
    , m_holdWatch(new QTimer(this))
    , m_reloadSlices(new QTimer(this)) {
    // The posture the controller shows before anything sets it; setJoints() replaces it.
    m_joints = {0.0, 0.3, 0.5, 0.0, 0.6, 0.0};
    for (int i = 1; i <= SignalCount; ++i) {
        m_io.insert(QStringLiteral("di%1").arg(i), 0);
        m_io.insert(QStringLiteral("do%1").arg(i), 0);
    }
    // The current tool starts with an identity pose, so toolFrame() is the flange until
    // loadTools() reads the project's tools.
    m_tools.insert(m_tool, Pose());
    m_timer->setInterval(DefaultStepMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    // step() serves program motion and jogging both: it checks for a jog first, then for a
    // segment.
    connect(m_timer, &QTimer::timeout, this, &RobotModel::step);
    // Its own timer rather than a check per tick: the dead man lets go on time, whatever the tick.
    m_keepAlive->setSingleShot(true);
    m_keepAlive->setInterval(KeepAliveMs);
    m_keepAlive->setTimerType(Qt::PreciseTimer);
    connect(m_keepAlive, &QTimer::timeout, this, [this] { endJog(KeepAliveLost); });
    // The hold watch works like the jog keep-alive: a held step ends KeepAliveMs after the last
    // keep-alive of its owner.
    m_holdWatch->setSingleShot(true);
    m_holdWatch->setInterval(KeepAliveMs);
    m_holdWatch->setTimerType(Qt::PreciseTimer);
    connect(m_holdWatch, &QTimer::timeout, this, [this] { endHold(KeepAliveLost); });
    // Repeats at every loop turn until reachSlice() has checked the last target and stops it.
    m_reachSlices = new QTimer(this);
    m_reachSlices->setInterval(0);
    connect(m_reachSlices, &QTimer::timeout, this, &RobotModel::reachSlice);
    // Single-shot: startLine() starts it again each time it hands a long run of statements back to
    // the loop.
    m_statementSlices = new QTimer(this);
    m_statementSlices->setSingleShot(true);
    m_statementSlices->setInterval(0);
    connect(m_statementSlices, &QTimer::timeout, this, &RobotModel::continueLines);
    // Each turn of the loop answers what came in, then the reload reads on.
    m_reloadSlices->setInterval(0);
    connect(m_reloadSlices, &QTimer::timeout, this, &RobotModel::reloadSlice);
}

RobotModel::~RobotModel() = default;

// A constant name and version this controller reports, independent of any project loaded.
QString RobotModel::version() {
    return QStringLiteral("vexa-vcontroller 1.0");
}

// Every key data() answers. setData() also uses it to tell a known read-only key
// (InvalidParameter) from an unknown one (UnknownKey).
QStringList RobotModel::dataKeys() const {
    return {Posture, Toolset, State, Mode, Power, Jog, Vars, Io, Pointer, LoadError};
}

// The keys command() acts on. Reload and reach also have the sliced entry points beginReload() and
// beginReach(), which answer through signals.
QStringList RobotModel::commandKeys() const {
    return {QStringLiteral("project.reload"),
            QStringLiteral("project.pp.main"),
            QStringLiteral("project.pp.routine"),
            QStringLiteral("project.pp.refresh"),
            QStringLiteral("project.start"),
            QStringLiteral("project.stop"),
            QStringLiteral("project.next"),
            QStringLiteral("project.prev"),
            QStringLiteral("project.hold"),
            QStringLiteral("project.alive"),
            QStringLiteral("sys.calc.rot2quaternion"),
            QStringLiteral("sys.calc.quaternion2rot"),
            QStringLiteral("sys.calc.reach"),
            QStringLiteral("jog.start"),
            QStringLiteral("jog.alive"),
            QStringLiteral("jog.stop")};
}

// The folder project.reload reads when its parameter names no path. When it is empty, such a
// reload installs an empty project.
void RobotModel::setOwnProject(const QString& folder) {
    m_ownProject = folder;
}

// Takes the joints as given, without a limit check, and reports the new posture.
void RobotModel::setJoints(const Joints& joints) {
    m_joints = joints;
    emit dataChanged(Posture);
}

// Clamped to at least 1 ms: a zero or negative interval would make the timer fire on every loop
// turn.
void RobotModel::setStepInterval(int ms) {
    m_timer->setInterval(qMax(1, ms));
}

// ---- data -----------------------------------------------------------------------------------------

QJsonValue RobotModel::posture() const {
    // The tool centre point is forward kinematics of the flange times the current tool frame;
    // "near" is the raw joints and "rot" is given as Euler angles.
    const Pose tcp = Pose::fromIsometry(Kinematics::forward(m_joints).toIsometry() * toolFrame());
    QJsonArray near;
    for (double q : m_joints)
        near.append(q);
    QJsonArray conf;
    for (int c : Kinematics::configuration(m_joints))
        conf.append(c);
    return QJsonObject{{QStringLiteral("near"), near},
                       {QStringLiteral("trans"), array(tcp.trans)},
                       {QStringLiteral("rot"), array(quaternionToEuler(tcp.rot))},
                       {QStringLiteral("conf"), conf}};
}

QJsonValue RobotModel::toolset() const {
    // A name missing from m_tools reads as a default Pose, though setData() only accepts names
    // that are present.
    const Pose tool = m_tools.value(m_tool);
    return QJsonObject{{QStringLiteral("key"), m_tool},
                       {QStringLiteral("trans"), array(tool.trans)},
                       {QStringLiteral("rot"), array(quaternionToEuler(tool.rot))}};
}

QJsonValue RobotModel::data(const QString& key) const {
    if (key == Posture)
        return posture();
    if (key == Toolset)
        return toolset();
    if (key == State)
        return m_state;
    if (key == Mode)
        return m_mode;
    if (key == Power)
        return m_power;
    if (key == Jog)
        return jogState();
    if (key == LoadError)
        return m_loadError;
    // The global declarations are copied into one JSON object on each call, at a cost that grows
    // with the number of declarations; LOCAL data is not part of it.
    if (key == Vars) {
        QJsonObject vars;
        for (auto it = m_project.variables().cbegin(); it != m_project.variables().cend(); ++it)
            vars.insert(it.key(), it.value());
        return vars;
    }
    if (key == Io) {
        QJsonObject io;
        for (auto it = m_io.cbegin(); it != m_io.cend(); ++it)
            io.insert(it.key(), it.value());
        return io;
    }
    // "line" is the index into the routine's lines. At or past the end, value() makes "text" an
    // empty string.
    if (key == Pointer) {
        if (!m_routine)
            return NoProgram;
        return QJsonObject{{QStringLiteral("module"), m_routine->module},
                           {QStringLiteral("file"), m_routine->file},
                           {QStringLiteral("routine"), m_routine->name},
                           {QStringLiteral("line"), m_pointer},
                           {QStringLiteral("text"), m_routine->lines.value(m_pointer)}};
    }
    // An unknown key answers Undefined rather than an error code.
    return QJsonValue(QJsonValue::Undefined);
}

int RobotModel::setData(const QString& key, const QJsonValue& value) {
    // Accepts {"key": name} or the bare name; only a tool loadTools() found can be chosen, and
    // Posture is re-sent because the tool centre point moves with the tool.
    if (key == Toolset) {
        const QString name =
            value.isObject() ? value.toObject().value(QStringLiteral("key")).toString() : value.toString();
        if (name.isEmpty())
            return InvalidParameter;
        if (!m_tools.contains(name))
            return NotFound;
        m_tool = name;
        emit dataChanged(Toolset);
        emit dataChanged(Posture);
        return Ok;
    }
    if (key == Vars) {
        if (!value.isObject())
            return InvalidParameter;
        const QJsonObject changes = value.toObject();
        // Every name is checked before any is written, so a request with one unknown name changes
        // nothing and answers NotFound.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (!m_project.variables().contains(it.key()))
                return NotFound;
        }
        // Only these fields of a given object are taken over; any other field is ignored, and
        // "value" is turned into text so {"value": 3} is stored as "3".
        static const QStringList fields{QStringLiteral("value"), QStringLiteral("tag"),
                                        QStringLiteral("trans"), QStringLiteral("rot"),
                                        QStringLiteral("conf"),  QStringLiteral("external"),
                                        QStringLiteral("near")};
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // Writes only global data: a LOCAL declaration is not reachable through this key, even
            // when its name is given.
            QJsonObject& variable = m_project.variables()[it.key()];
            if (it.value().isObject()) {
                const QJsonObject given = it.value().toObject();
                for (const QString& field : fields) {
                    if (!given.contains(field))
                        continue;
                    const QJsonValue v = given.value(field);
                    variable.insert(field, field == QLatin1String("value") ? QJsonValue(valueText(v)) : v);
                }
            } else if (!it.value().isNull() && !it.value().isUndefined()) {
                variable.insert(QStringLiteral("value"), valueText(it.value()));
            }
        }
        emit dataChanged(Vars);
        return Ok;
    }
    if (key == Io) {
        if (!value.isObject())
            return InvalidParameter;
        const QJsonObject changes = value.toObject();
        // Like data.var, all names are checked first so a bad name leaves every signal unchanged.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (!m_io.contains(it.key()))
                return NotFound;
        }
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            const QJsonValue v = it.value();
            const bool on = v.isBool()     ? v.toBool()
                            : v.isString() ? v.toString().toDouble() != 0
                                           : v.toDouble() != 0;
            m_io[it.key()] = on ? 1 : 0;
        }
        emit dataChanged(Io);
        return Ok;
    }
    if (key == Mode || key == Power) {
        const QString text = value.toString();
        const QStringList allowed = key == Mode
                                        ? QStringList{QStringLiteral("manual"), QStringLiteral("auto")}
                                        : QStringList{QStringLiteral("on"), QStringLiteral("off")};
        if (!allowed.contains(text))
            return InvalidParameter;
        // Power off ends a jog and a held step with PowerOff, so their clients hear why, and stops
        // a running program before the new value is stored.
        if (key == Power && text == QLatin1String("off")) {
            endJog(PowerOff);
            endHold(PowerOff);
            stop();
        }
        // Auto mode ends jog and held step, which are manual-only, but leaves a running program
        // alone.
        if (key == Mode && text == QLatin1String("auto")) {
            endJog(AutoMode);
            endHold(AutoMode);
        }

        (key == Mode ? m_mode : m_power) = text;
        emit dataChanged(key);
        return Ok;
    }
    // A known key without write support is InvalidParameter; only a key data() does not know is
    // UnknownKey.
    return dataKeys().contains(key) ? InvalidParameter : UnknownKey;
}

// ---- commands -------------------------------------------------------------------------------------

QJsonValue RobotModel::command(const QString& key, const QJsonValue& param, const void* caller) {
    // Reload comes first: prepareReload() answers Busy itself while a motion or another reload
    // runs.
    if (key == QLatin1String("project.reload"))
        return reload(param);
    // These depend on the held project and pointer, which a sliced reload in progress is about to
    // replace.
    static const QStringList needProgram{
        QStringLiteral("project.pp.main"), QStringLiteral("project.pp.routine"),
        QStringLiteral("project.start"),   QStringLiteral("project.next"),
        QStringLiteral("project.prev"),    QStringLiteral("project.hold")};
    if (isReloading() && needProgram.contains(key))
        return Busy;
    if (key == QLatin1String("project.pp.main")) {
        if (isMoving())
            return Busy;
        return setPointer(m_project.routine(QStringLiteral("main")));
    }
    if (key == QLatin1String("project.pp.routine")) {
        if (isMoving())
            return Busy;
        const QJsonObject p = param.toObject();
        const QString path = p.value(QStringLiteral("path")).toString();
        const QString func = p.value(QStringLiteral("func")).toString();
        if (func.isEmpty())
            return InvalidParameter;
        // With no path, the routine is looked up by name across the whole project.
        if (path.isEmpty())
            return setPointer(m_project.routine(func));
        QString file;
        // Resolves links and ".." and refuses a file outside the project folder (InvalidParameter)
        // or a missing one (NotFound).
        const int placed = projectFile(path, &file);
        if (placed < 0)
            return placed;
        const Routine* routine = m_project.routine(func, file);
        // routine(func, file) only prefers the file and may return a same-named routine of another
        // module, hence the check that it really comes from this file.
        if (!routine || routine->file != file) {
            // The module file is new to the project (the move-to program written beside the others): it is
            // checked as a reload checks every file. A file read already has no such routine.
            if (m_project.holds(file))
                return NotFound;
            // The file is loaded into a copy, so a refused or unreadable file leaves the held
            // project untouched; the copy costs one whole project.
            Project candidate = m_project;
            if (!candidate.loadFile(file))
                return NotFound;
            const QStringList problems = loadProblems(candidate);
            if (!problems.isEmpty())
                return refuseLoad(problems);
            m_project = std::move(candidate);
            // Looked up again after the move, as the earlier pointer referred into the candidate.
            routine = m_project.routine(func, file);
        }
        return setPointer(routine);
    }
    // Answers the pointer without changing it.
    if (key == QLatin1String("project.pp.refresh"))
        return data(Pointer);
    if (key == QLatin1String("project.start"))
        return run(true);
    if (key == QLatin1String("project.next"))
        return run(false);
    if (key == QLatin1String("project.prev"))
        return stepBack();
    if (key == QLatin1String("project.hold"))
        return startHold(caller);
    if (key == QLatin1String("project.alive"))
        return holdAlive(caller);
    if (key == QLatin1String("project.stop")) {
        stop();
        return Ok;
    }
    // Ends a jog with Ok, so its owner hears no error on its next keep-alive.
    if (key == QLatin1String("jog.stop")) {
        // Anyone's stop ends anyone's jog.
        endJog(Ok);
        return Ok;
    }
    if (key == QLatin1String("jog.start"))
        return startJog(param, caller);
    if (key == QLatin1String("jog.alive"))
        return jogAlive(caller);
    // The first three numbers are Euler angles (more are ignored); the answer is [w, x, y, z].
    if (key == QLatin1String("sys.calc.rot2quaternion")) {
        const QJsonArray a = param.toArray();
        if (a.size() < 3)
            return InvalidParameter;
        const Eigen::Quaterniond q = eulerToQuaternion(vector3(a));
        return QJsonArray{q.w(), q.x(), q.y(), q.z()};
    }
    if (key == QLatin1String("sys.calc.reach"))
        return reach(param);
    // Four numbers are read as w, x, y, z and normalised before conversion to Euler angles.
    if (key == QLatin1String("sys.calc.quaternion2rot")) {
        const QJsonArray a = param.toArray();
        if (a.size() < 4)
            return InvalidParameter;
        return array(quaternionToEuler(rotationOf(a)));
    }
    return UnknownKey;
}

bool RobotModel::outOfReach(const QJsonValue& value, const Eigen::Isometry3d& toolInverse,
                            bool* valid) const {
    // Sets *valid false for a target without three finite "trans" numbers and a "rot" of three or
    // four; it then answers false, so callers must check valid. A valid target is reachable when
    // inverse kinematics, seeded with the current joints, finds joints within the limits.
    const QJsonObject target = value.toObject();
    const QJsonValue rot = target.value(QStringLiteral("rot"));
    *valid = exactNumbers(target.value(QStringLiteral("trans")), 3) &&
             (exactNumbers(rot, 3) || exactNumbers(rot, 4));
    if (!*valid)
        return false;
    Pose tcp;
    tcp.trans = vector3(target.value(QStringLiteral("trans")));
    tcp.rot = rotationOf(rot);
    Joints solution{};
    // The target is a tool centre point: multiplying by the tool's inverse gives the flange pose
    // Kinematics solves for.
    return !Kinematics::inverse(Pose::fromIsometry(tcp.toIsometry() * toolInverse), m_joints, &solution) ||
           !withinLimits(solution);
}

QJsonValue RobotModel::reach(const QJsonValue& param) const {
    // At most MaxReachTargets. One malformed target makes the whole answer InvalidParameter;
    // otherwise the answer lists the indices out of reach, e.g. {"unreachable": [1]} when only the
    // second of three fails.
    const QJsonArray targets = param.toObject().value(QStringLiteral("targets")).toArray();
    if (targets.isEmpty() || targets.size() > MaxReachTargets)
        return InvalidParameter;
    // The targets are tool centre points of the current tool, as a taught point is.
    const Eigen::Isometry3d toolInverse = toolFrame().inverse();
    QJsonArray unreachable;
    for (int i = 0; i < targets.size(); ++i) {
        bool valid = false;
        if (outOfReach(targets.at(i), toolInverse, &valid))
            unreachable.append(i);
        if (!valid)
            return InvalidParameter;
    }
    return QJsonObject{{QStringLiteral("unreachable"), unreachable}};
}

int RobotModel::beginReach(const QJsonValue& param, const void* caller) {
    // One sliced check at a time: m_reachNext is -1 when none is running and the index of the next
    // target otherwise.
    if (m_reachNext >= 0)
        return Busy;
    const QJsonArray targets = param.toObject().value(QStringLiteral("targets")).toArray();
    if (targets.isEmpty() || targets.size() > MaxReachTargets)
        return InvalidParameter;
    m_reachTargets = targets;
    m_unreachable = QJsonArray();
    m_reachNext = 0;
    m_reachCaller = caller;
    m_reachSlices->start();
    return Ok;
}

void RobotModel::reachSlice() {
    // Works for about ReloadSliceMs, then lets the loop answer other requests. The tool frame is
    // read again each slice, so a tool change in between applies to the targets still left.
    const QDeadlineTimer deadline(ReloadSliceMs, Qt::PreciseTimer);
    const Eigen::Isometry3d toolInverse = toolFrame().inverse();
    QJsonValue result(QJsonValue::Undefined);
    while (m_reachNext < m_reachTargets.size() && !deadline.hasExpired()) {
        bool valid = false;
        if (outOfReach(m_reachTargets.at(m_reachNext), toolInverse, &valid))
            m_unreachable.append(m_reachNext);
        if (!valid) {
            result = InvalidParameter;
            break;
        }
        ++m_reachNext;
    }
    // Targets are left and none was malformed: the repeating timer calls again on the next turn.
    if (result.isUndefined() && m_reachNext < m_reachTargets.size())
        return; // on at the loop's next turn
    if (result.isUndefined())
        result = QJsonObject{{QStringLiteral("unreachable"), m_unreachable}};
    // The timer is stopped and the state reset before the signal, so a receiver may start a new
    // check at once.
    m_reachSlices->stop();
    m_reachNext = -1;
    m_reachTargets = QJsonArray();
    m_unreachable = QJsonArray();
    // The caller is cleared as it is sent; after ownerGone() it is null and the answer has nobody
    // to go to.
    emit reachFinished(std::exchange(m_reachCaller, nullptr), result);
}

int RobotModel::reload(const QJsonValue& param) {
    // The blocking reload: proceed() with its default Forever deadline reads every file in one
    // call.
    std::unique_ptr<ProjectLoader> loader;
    const int prepared = prepareReload(param, &loader);
    if (prepared < 0)
        return prepared;
    if (loader)
        loader->proceed();
    return finishReload(std::move(loader));
}

int RobotModel::beginReload(const QJsonValue& param, const void* caller) {
    // The sliced reload. With no folder there is nothing to read, and the answer is sent through
    // reloadFinished() before this returns.
    std::unique_ptr<ProjectLoader> loader;
    const int prepared = prepareReload(param, &loader);
    if (prepared < 0)
        return prepared;
    if (!loader) {
        emit reloadFinished(caller, finishReload(nullptr));
        return Ok;
    }
    m_loader = std::move(loader);
    m_reloadCaller = caller;
    m_reloadSlices->start();
    return Ok;
}

int RobotModel::prepareReload(const QJsonValue& param, std::unique_ptr<ProjectLoader>* loader) {
    // Refused while the robot moves or a reload runs: the pointer and routine copy are reset when
    // a project is installed.
    if (isMoving() || isReloading())
        return Busy;
    const QString path = param.toObject().value(QStringLiteral("path")).toString();
    // A "path" in the parameter overrides the folder from setOwnProject().
    const QString folder = path.isEmpty() ? m_ownProject : path;
    if (folder.isEmpty())
        return Ok;
    auto made = std::make_unique<ProjectLoader>();
    // A folder that cannot be listed answers NotFound, without touching m_loadError.
    if (!made->start(folder))
        return NotFound;
    *loader = std::move(made);
    return Ok;
}

void RobotModel::reloadSlice() {
    // proceed() answers false while files are left; the timer then calls again on the next loop
    // turn.
    if (!m_loader->proceed(QDeadlineTimer(ReloadSliceMs, Qt::PreciseTimer)))
        return;
    m_reloadSlices->stop();
    const void* caller = std::exchange(m_reloadCaller, nullptr);
    emit reloadFinished(caller, finishReload(std::move(m_loader)));
}

void RobotModel::discard(Project&& project) {
    // A project of a million declarations takes most of a second to take apart: that is done beside the
    // loop, which answers a stop meanwhile. Nothing refers into it any more (a routine running is a copy).
    auto gone = std::make_shared<Project>(std::move(project));
    // The last shared owner is dropped on a pool thread, so the project's destructor runs there
    // and not on the event loop.
    QThreadPool::globalInstance()->start([gone]() mutable { gone.reset(); });
}

QStringList RobotModel::loadProblems(const Project& project) {
    // Problems found while reading (duplicate names, bad literals, labels) plus those ProgramCheck
    // finds in the routines' lines.
    return project.problems() + ProgramCheck::problems(project);
}

int RobotModel::refuseLoad(const QStringList& problems) {
    // The list is cut to MaxListedProblems lines plus a count: with a limit of N and N+5 problems,
    // N lines then "and 5 more". The text is published as project.error.
    QStringList listed = problems.mid(0, MaxListedProblems);
    if (problems.size() > MaxListedProblems)
        listed.append(QStringLiteral("and %1 more").arg(problems.size() - MaxListedProblems));
    m_loadError = listed.join(QLatin1Char('\n'));
    emit dataChanged(LoadError);
    return LoadRefused;
}

int RobotModel::finishReload(std::unique_ptr<ProjectLoader> loader) {
    // No loader means no folder: the empty Project stands for the loaded one.
    Project loaded = loader ? loader->take() : Project();
    // What the controller cannot run is refused here, before anything runs: the project held stays.
    const QStringList problems = loadProblems(loaded);
    if (!problems.isEmpty()) {
        discard(std::move(loaded));
        return refuseLoad(problems);
    }
    // A successful load clears an earlier refusal's text, and tells clients only when there was
    // one.
    if (!m_loadError.isEmpty()) {
        m_loadError.clear();
        emit dataChanged(LoadError);
    }
    // Must run while the old project is still m_project: PERS values are taken from it before it
    // is exchanged and discarded.
    loaded.keepPersistent(m_project);
    discard(std::exchange(m_project, std::move(loaded)));
    // The pointer's routine is a copy from the old project, so it is dropped and the pointer
    // rewinds to 0.
    m_routine.reset();
    m_pointer = 0;
    // Tools are read again from the new data; a current tool that vanished falls back to tool0.
    loadTools();
    emit dataChanged(Vars);
    emit dataChanged(Pointer);
    return Ok;
}

int RobotModel::projectFile(const QString& path, QString* canonical) const {
    // The existence check comes first, so a missing file is NotFound and not InvalidParameter.
    const QFileInfo info(path);
    if (!info.exists())
        return NotFound;
    // Links and ".." resolved on both sides: a program pointer never leaves the project folder.
    const QString folder = QFileInfo(m_project.folder()).canonicalFilePath();
    const QString file = info.canonicalFilePath();
    // The trailing slash keeps a sibling folder out: with folder "/a/proj", "/a/proj2/x.mod" does
    // not start with "/a/proj/" and is refused.
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(inside))
        return InvalidParameter;
    *canonical = file;
    return Ok;
}

int RobotModel::setPointer(const Routine* routine) {
    if (!routine)
        return NotFound;
    m_routine = *routine;
    m_pointer = 0;
    emit dataChanged(Pointer);
    return Ok;
}

void RobotModel::loadTools() {
    // tool0 with an identity pose is always available, whatever the project declares.
    m_tools.clear();
    m_tools.insert(QStringLiteral("tool0"), Pose());
    // Only the names declared as tools are looked at: a project may hold a million other declarations.
    for (const QString& name : m_project.toolNames()) {
        const auto it = m_project.variables().constFind(name);
        // The type is compared again, ignoring case, because a later declaration of the name may
        // have replaced the tool with another type.
        if (it == m_project.variables().cend() || it.value()
                                                      .value(QStringLiteral("type"))
                                                      .toString()
                                                      .compare(QLatin1String("tool"), Qt::CaseInsensitive))
            continue;
        // The first three numbers are millimetres, scaled by 0.001. The next four are a quaternion
        // (w, x, y, z) with w defaulting to 1, so a value with only three numbers gives identity
        // rotation.
        const QList<double> n = numbersIn(it.value().value(QStringLiteral("value")).toString());
        Pose tool;
        tool.trans = Eigen::Vector3d(n.value(0), n.value(1), n.value(2)) * 0.001;
        const Eigen::Quaterniond q(n.value(3, 1.0), n.value(4), n.value(5), n.value(6));
        tool.rot = q.norm() > 0 ? q.normalized() : Eigen::Quaterniond::Identity();
        m_tools.insert(it.key(), tool);
    }
    // When the current tool is gone, the controller falls back to tool0 and reports both tool and
    // posture.
    if (!m_tools.contains(m_tool)) {
        m_tool = QStringLiteral("tool0");
        emit dataChanged(Toolset);
        emit dataChanged(Posture);
    }
}

Eigen::Isometry3d RobotModel::toolFrame() const {
    return m_tools.value(m_tool).toIsometry();
}

// ---- program execution ----------------------------------------------------------------------------

int RobotModel::run(bool continuous) {
    // continuous true (project.start) runs on from line to line; false (project.next) stops after
    // one motion. A start during a single step turns it into a run, but a next during a run does
    // not turn it into a step.
    if (!m_routine)
        return NoProgram;
    if (m_held)
        return Busy; // a held step is the hand's alone: nothing turns it into a run
    if (m_power != QLatin1String("on"))
        return PowerOff;
    if (isJogging())
        return Busy;
    if (isMoving()) {
        m_continuous = m_continuous || continuous;
        return Ok;
    }
    if (m_pointer >= m_routine->lines.size())
        m_pointer = 0; // past the end: the routine starts over
    m_continuous = continuous;
    m_withoutMotion = 0;
    int error = Ok;
    // Sliced or Moving leaves the program running and answers Ok; Ended finishes it and returns
    // the error startLine() set, Ok when the routine simply ran out.
    if (startLine(&error) == LineRun::Ended)
        finishProgram();
    return error;
}

int RobotModel::stepBack() {
    if (!m_routine)
        return NoProgram;
    if (isMoving() || isJogging())
        return Busy;
    if (m_power != QLatin1String("on"))
        return PowerOff;
    int last = -1;
    for (int i = qMin(m_pointer, m_routine->lines.size()) - 1; i >= 0 && last < 0; --i) {
        if (isMotionLine(m_routine->lines.at(i)))
            last = i;
    }
    for (int i = last - 1; i >= 0; --i) {
        if (isMotionLine(m_routine->lines.at(i))) {
            m_pointer = i;
            emit dataChanged(Pointer);
            return run(false);
        }
    }
    return Ok;
}

void RobotModel::ownerGone(const void* owner) {
    // A client that goes away keeps nothing running in its name. Its hold or jog ends with Ok and
    // nothing is left unheard, and its motion stops. A reload or reach it started goes on, only
    // unanswered.
    if (!owner)
        return;
    // The reload goes on (others see its project); only its answer has nobody to go to.
    if (owner == m_reloadCaller)
        m_reloadCaller = nullptr;
    if (owner == m_reachCaller)
        m_reachCaller = nullptr;
    if (owner == m_holdOwner) {
        endHold(Ok);
        m_holdOwner = nullptr;
        m_holdEndUnheard = false;
    }
    if (owner == m_jogOwner) {
        endJog(Ok);
        m_jogOwner = nullptr;
        m_jogEndUnheard = false;
    }
    if (owner != m_motionOwner)
        return;
    m_motionOwner = nullptr;
    // A program busy with sliced statements is stopped too, although it is not moving.
    if (isMoving() || m_state == QLatin1String("busy"))
        stop();
}

void RobotModel::stop() {
    // The pointer is left where it is, so a later run continues at the same line. m_held is
    // cleared directly, so no hold end code is recorded here.
    endJog(Ok);
    m_held = false;
    m_holdWatch->stop();
    m_slicing = false;
    m_statementSlices->stop();
    m_timer->stop();
    m_segment.reset();
    m_continuous = false;
    setState(QStringLiteral("idle"));
}

RobotModel::LineRun RobotModel::startLine(int* error) {
    *error = Ok;
    m_slicing = false;
    int inSlice = 0;
    while (m_routine && m_pointer < m_routine->lines.size()) {
        const QString& line = m_routine->lines.at(m_pointer);
        if (!isMotionLine(line)) {
            // A loop that never moves would hold the controller for good: it is stopped as a fault.
            if (++m_withoutMotion > MaxLinesWithoutMotion) {
                *error = Runaway;
                return LineRun::Ended;
            }
            // Long work between two motions goes on from the event loop: a stop is answered meanwhile.
            if (++inSlice > StatementsPerSlice) {
                m_slicing = true;
                setState(QStringLiteral("busy"));
                m_statementSlices->start();
                return LineRun::Sliced;
            }
            const Statement statement = Statement::execute(line, m_project, m_routine->file);
            if (statement.kind() == Statement::Kind::Failed) {
                *error = ProgramFault;
                return LineRun::Ended;
            }
            if (!statement.changed().isEmpty())
                emit dataChanged(Vars);
            if (statement.kind() == Statement::Kind::Jump) {
                // Labels are found when the routine is read: a jump costs no scan.
                const int label = m_routine->labels.value(statement.target(), -1);
                if (label < 0) {
                    *error = ProgramFault;
                    return LineRun::Ended;
                }
                m_pointer = label;
                emit dataChanged(Pointer);
                continue;
            }
            ++m_pointer;
            emit dataChanged(Pointer);
            continue;
        }
        std::optional<MotionSegment> segment;
        // A negative result is an error code; the program ends with it and the pointer stays on
        // the motion line.
        const int result = planLine(line, &segment);
        if (result < 0) {
            *error = result;
            return LineRun::Ended;
        }
        // Only a motion segment resets the runaway counter: the robot has moved, so the lines
        // without motion count from 0 again.
        if (segment) {
            m_withoutMotion = 0;
            m_segment = segment;
            m_segmentClock.start();
            m_timer->start();
            setState(QStringLiteral("busy"));
            return LineRun::Moving;
        }
        ++m_pointer;
        emit dataChanged(Pointer);
    }
    return LineRun::Ended;
}

void RobotModel::continueLines() {
    // stop() and finishProgram() clear m_slicing, so a timeout already queued after a stop runs
    // nothing.
    if (!m_slicing)
        return;
    int error = Ok;
    if (startLine(&error) == LineRun::Ended)
        finishProgram();
}

int RobotModel::planLine(const QString& text, std::optional<MotionSegment>* segment) {
    // Group 1 of the motion pattern is the instruction and group 2 its arguments, split at
    // top-level commas.
    const QRegularExpressionMatch match = ProgramCheck::motionLine().match(text);
    if (!match.hasMatch())
        return Ok;
    const QString instruction = match.captured(1).toLower();
    const QStringList args = ProgramCheck::topLevelArguments(match.captured(2));
    if (args.isEmpty())
        return Unreachable;
    double speed = DefaultSpeed;
    // The second argument sets the speed: "v500" gives 500 and "v0" is raised to 1. A speed this
    // pattern does not match (vmax, a variable) keeps DefaultSpeed.
    static const QRegularExpression speedPattern(QStringLiteral("^v(\\d+(?:\\.\\d+)?)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch speedMatch = speedPattern.match(args.value(1));
    if (speedMatch.hasMatch())
        speed = qMax(1.0, speedMatch.captured(1).toDouble());

    // The target: a name, or Offs(name, x, y, z) / Reltool(name, x, y, z[, rx, ry, rz]) in mm and degrees.
    static const QRegularExpression offsetPattern(QStringLiteral("^(Offs|Reltool)\\s*\\((.*)\\)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString name = args.first();
    QString offsetKind;
    QList<double> offset;
    const QRegularExpressionMatch offsetMatch = offsetPattern.match(name);
    if (offsetMatch.hasMatch()) {
        offsetKind = offsetMatch.captured(1).toLower();
        const QStringList inner = ProgramCheck::topLevelArguments(offsetMatch.captured(2));
        // Offs takes three offsets, Reltool three or six: one missing or one more is a misread target.
        const int offsets = inner.size() - 1;
        if (offsets != 3 && !(offsetKind == QLatin1String("reltool") && offsets == 6))
            return Unreachable;
        name = inner.value(0);
        const Expression::Lookup lookup =
            Expression::projectLookup(m_project, m_routine ? m_routine->file : QString());
        for (int i = 1; i < inner.size(); ++i) {
            const std::optional<double> value = Expression::evaluate(inner.at(i), lookup);
            if (!value)
                return Unreachable;
            offset.append(*value);
        }
    }
    // The routine's own module file sees its LOCAL data first.
    const QJsonObject* declared = m_project.variable(name, m_routine ? m_routine->file : QString());
    if (!declared)
        return NotFound;
    const QJsonObject variable = *declared;
    const Eigen::Isometry3d tool = toolFrame();

    // Every number of the target is checked before anything moves: a value that is not one is never read
    // as a zero, nor does a missing one shift the others.
    const bool jointVariable = variable.contains(QStringLiteral("near"));
    Joints targetJoints = m_joints;
    Pose tcp;
    if (jointVariable) {
        const std::optional<QVector<double>> near = exactNumbers(variable.value(QStringLiteral("near")), 6);
        if (!near)
            return Unreachable;
        for (int i = 0; i < 6; ++i)
            targetJoints[size_t(i)] = near->at(i);
        if (!withinLimits(targetJoints))
            return Unreachable;
        tcp = Pose::fromIsometry(Kinematics::forward(targetJoints).toIsometry() * tool);
    } else if (variable.contains(QStringLiteral("trans"))) {
        const QJsonValue rot = variable.value(QStringLiteral("rot"));
        if (!exactNumbers(variable.value(QStringLiteral("trans")), 3) ||
            !(exactNumbers(rot, 3) || exactNumbers(rot, 4)))
            return Unreachable;
        tcp.trans = vector3(variable.value(QStringLiteral("trans")));
        tcp.rot = rotationOf(rot);
    } else {
        return Unreachable;
    }
    // Offs adds the millimetre shift in the base frame. Reltool composes shift and rotation after
    // the pose, so they act along and about the tool's own axes. A Reltool with three offsets
    // turns by zero.
    if (!offsetKind.isEmpty()) {
        const Eigen::Vector3d shift(offset.value(0) * 0.001, offset.value(1) * 0.001,
                                    offset.value(2) * 0.001);
        if (offsetKind == QLatin1String("offs")) {
            tcp.trans += shift;
        } else {
            const Eigen::Quaterniond turn = eulerToQuaternion(
                Eigen::Vector3d(offset.value(3), offset.value(4), offset.value(5)) * DegToRad);
            Eigen::Isometry3d relative = Eigen::Isometry3d::Identity();
            relative.linear() = turn.toRotationMatrix();
            relative.translation() = shift;
            tcp = Pose::fromIsometry(tcp.toIsometry() * relative);
        }
    }
    const bool moved = !offsetKind.isEmpty();
    // The flange pose inverse kinematics solves for: the tool centre point times the tool frame's
    // inverse.
    const Pose flange = Pose::fromIsometry(tcp.toIsometry() * tool.inverse());
    // For a linear move only the end is solved here; each point of the straight path is checked in
    // step() as the robot gets there.
    if (instruction == QLatin1String("movel") || instruction == QLatin1String("moveabsl")) {
        Joints end;
        if (!Kinematics::inverse(flange, m_joints, &end) || !withinLimits(end))
            return Unreachable;
        segment->emplace(MotionSegment::linear(m_joints, tcp, speed, tool));
        return Ok;
    }
    // A joint target without an offset is used as given; any other target is solved from the
    // current joints.
    if (!jointVariable || moved) {
        if (!Kinematics::inverse(flange, m_joints, &targetJoints) || !withinLimits(targetJoints))
            return Unreachable;
    }
    segment->emplace(MotionSegment::joint(m_joints, targetJoints, speed, tool));
    return Ok;
}

void RobotModel::step() {
    // A tick that comes after the hold lapsed (the loop stalled with the client's) moves nothing more.
    if (m_held && holdLapsed()) {
        endHold(KeepAliveLost);
        return;
    }
    if (m_jog) {
        jogStep();
        return;
    }
    if (!m_segment) {
        m_timer->stop();
        return;
    }
    // Seconds since the segment started; the segment gives the joints for that moment.
    const double elapsed = m_segmentClock.elapsed() / 1000.0;
    Joints next = m_joints;
    if (!m_segment->at(elapsed, m_joints, &next) || !withinLimits(next)) {
        // The straight path left the reach or a joint's travel: the robot stops where it is.
        m_segment.reset();
        finishProgram();
        return;
    }
    // The final sample is taken before the pointer moves on, so the robot ends exactly at the
    // segment's end.
    const bool done = elapsed >= m_segment->duration();
    m_joints = next;
    emit dataChanged(Posture);
    if (!done)
        return;
    m_segment.reset();
    ++m_pointer;
    emit dataChanged(Pointer);
    int error = Ok;
    // A single step ends after its one motion; a continuous run goes straight on to the next line.
    if (!m_continuous || startLine(&error) == LineRun::Ended)
        finishProgram();
}

void RobotModel::finishProgram() {
    // The same as stop() without ending a jog; program motion and jogging never run together, so
    // there is none to end.
    m_held = false;
    m_holdWatch->stop();
    m_slicing = false;
    m_statementSlices->stop();
    m_timer->stop();
    m_segment.reset();
    m_continuous = false;
    setState(QStringLiteral("idle"));
}

void RobotModel::setState(const QString& state) {
    // Only a change is reported, so repeated "busy" from one line after another sends nothing.
    if (m_state == state)
        return;
    m_state = state;
    emit dataChanged(State);
}

// ---- held steps ----------------------------------------------------------------------------------

int RobotModel::startHold(const void* caller) {
    // A held step runs one motion, manual mode and power on only, for as long as its owner keeps
    // sending project.alive.
    if (!m_routine)
        return NoProgram;
    if (m_mode != QLatin1String("manual"))
        return AutoMode;
    if (m_power != QLatin1String("on"))
        return PowerOff;
    if (isMoving() || isJogging())
        return Busy;
    if (m_pointer >= m_routine->lines.size())
        m_pointer = 0;
    m_continuous = false;
    m_holdEnd = Ok;
    m_holdEndUnheard = false;
    m_withoutMotion = 0;
    int error = Ok;
    // Lines up to the first motion run at once. When none moves (end, fault or a full slice),
    // nothing is held and the error, if any, is the answer.
    if (startLine(&error) != LineRun::Moving) {
        // A held step is one motion: lines without one are not run from the event loop behind the hand.
        m_slicing = false;
        m_statementSlices->stop();
        finishProgram();
        return error < 0 ? error : Ok;
    }
    m_held = true;
    m_holdOwner = caller;
    m_holdClock.start();
    // The watch ends the hold KeepAliveMs after this unless holdAlive() restarts it.
    m_holdWatch->start();
    return Ok;
}

bool RobotModel::holdLapsed() const {
    // Judged by the clock and not by the watch timer, whose timeout may still wait in a stalled
    // loop.
    return m_held && m_holdClock.isValid() && m_holdClock.elapsed() > KeepAliveMs;
}

int RobotModel::holdAlive(const void* caller) {
    // Another client's keep-alive neither renews nor hears the hold: Busy while held, Ok
    // otherwise.
    if (caller != m_holdOwner)
        return m_held ? Busy : Ok; // another client's keep-alive holds nothing
    if (m_held) {
        // Late is lost: a keep-alive that comes after the hold lapsed ends it instead of moving on.
        if (holdLapsed()) {
            endHold(KeepAliveLost);
        } else {
            m_holdClock.start();
            m_holdWatch->start();
            return Ok;
        }
    }
    // After a hold ended with an error, the owner's next keep-alive hears the code once:
    // KeepAliveLost, then Ok.
    if (!m_holdEndUnheard)
        return Ok;
    m_holdEndUnheard = false;
    return m_holdEnd;
}

void RobotModel::endHold(int code) {
    // Does nothing unless held. Ok is recorded but not left unheard; stop() then ends the motion
    // and any jog.
    if (!m_held)
        return;
    m_held = false;
    m_holdWatch->stop();
    m_holdEnd = code;
    m_holdEndUnheard = code != Ok;
    stop();
}

// ---- jogging -------------------------------------------------------------------------------------

int RobotModel::startJog(const QJsonValue& param, const void* caller) {
    // Only the owner of a jog can replace it; anyone may end it with jog.stop.
    if (m_jog && caller != m_jogOwner)
        return Busy; // another client holds the robot
    // A new request from the jog's own client replaces it: whatever it asks, the old jog ends here.
    endJog(Ok);
    const std::optional<JogRequest> request = JogRequest::fromJson(param);
    if (!request)
        return InvalidParameter;
    if (m_mode != QLatin1String("manual"))
        return AutoMode;
    if (m_power != QLatin1String("on"))
        return PowerOff;
    if (isMoving())
        return Busy;
    JogMotion motion(*request, m_joints, toolFrame());
    // The first tick must get somewhere: a jog into a limit or out of reach is refused, not started.
    double probe = motion.speed() * m_timer->interval() / 1000.0;
    if (!request->continuous())
        probe = std::min(probe, request->step);
    Joints next{};
    const JogMotion::Result first = motion.advance(0.0, &probe, m_joints, &next);
    if (first == JogMotion::Result::NoSolution || next == m_joints)
        return Unreachable;

    m_jog.emplace(motion);
    m_lastJog = request;
    m_jogTravelled = 0.0;
    m_jogOwner = caller;
    m_jogEnd = Ok;
    m_jogEndUnheard = false;
    m_jogClock.start();
    // Only a continuous jog needs keep-alives; a step jog ends itself when it has gone its step.
    if (request->continuous())
        m_keepAlive->start();
    m_timer->start();
    emit dataChanged(Jog);
    return Ok;
}

int RobotModel::jogAlive(const void* caller) {
    // Another client's keep-alive holds nothing and hears nothing of the jog's end.
    if (caller != m_jogOwner)
        return m_jog ? Busy : Ok; // another client's keep-alive holds nothing, and hears nothing of it
    if (m_jog) {
        if (!m_jog->request().continuous())
            return Ok;
        // Late is lost: after a stall the jog ends instead of moving on.
        if (m_keepAlive->remainingTime() != 0) {
            m_keepAlive->start();
            return Ok;
        }
        endJog(KeepAliveLost);
    }
    if (!m_jogEndUnheard)
        return Ok;
    m_jogEndUnheard = false;
    return m_jogEnd;
}

void RobotModel::endJog(int code) {
    // Stops m_timer too, which only the jog uses while it runs. A code other than Ok waits for the
    // owner's next jog.alive.
    if (!m_jog)
        return;
    m_jog.reset();
    m_timer->stop();
    m_keepAlive->stop();
    m_jogEnd = code;
    m_jogEndUnheard = code != Ok;
    emit dataChanged(Jog);
}

void RobotModel::jogStep() {
    // The keep-alive expired while the loop stalled, so its timeout is still queued; the jog ends
    // now rather than making one more step.
    if (m_jog->request().continuous() && m_keepAlive->remainingTime() == 0) {
        endJog(KeepAliveLost); // the keep-alive lapsed while the loop stalled
        return;
    }
    // The time since the last tick is capped: after a 0.5 s stall the jog moves as for 0.1 s.
    const double seconds = std::min(m_jogClock.nsecsElapsed() / 1e9, MaxJogTick);
    m_jogClock.start();
    const JogRequest& request = m_jog->request();
    // The distance is cumulative from the jog's start, cut to the step for a step jog; the step
    // jog ends once it has gone exactly that far.
    double travelled = m_jogTravelled + m_jog->speed() * seconds;
    if (!request.continuous())
        travelled = std::min(travelled, request.step);
    Joints next{};
    const JogMotion::Result result = m_jog->advance(m_jogTravelled, &travelled, m_joints, &next);
    const bool last = !request.continuous() && travelled == request.step;
    switch (result) {
    case JogMotion::Result::Moved:
        m_joints = next;
        m_jogTravelled = travelled;
        emit dataChanged(Posture);
        if (last)
            endJog(Ok);
        return;
    // The robot is moved to where the limit stopped it, then the jog ends as Unreachable.
    case JogMotion::Result::AtLimit:
        m_joints = next;
        emit dataChanged(Posture);
        endJog(Unreachable);
        return;
    // No solution: the robot stays where it is.
    case JogMotion::Result::NoSolution:
        endJog(Unreachable);
        return;
    }
}

QJsonValue RobotModel::jogState() const {
    // With no jog yet, "mode" and "axis" are null; "last" is the code the last jog ended with.
    QJsonObject state = m_lastJog ? m_lastJog->toJson()
                                  : QJsonObject{{QStringLiteral("mode"), QJsonValue::Null},
                                                {QStringLiteral("axis"), QJsonValue::Null}};
    state.insert(QStringLiteral("active"), isJogging());
    state.insert(QStringLiteral("last"), m_jogEnd);
    return state;
}

} // namespace vsim
