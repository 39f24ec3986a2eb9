/*
 * Turns a jog parameter into a validated JogRequest and back, and computes where a jog puts the
 * arm. JogMotion fixes the start joints and the start tool centre point once, and at() derives the
 * joints for any travelled distance from that start. A joint jog adds the angle and stops at the
 * joint's limit; a Cartesian jog moves or turns the tool centre point, converts it back to the
 * flange and solves it near the current joints. advance() retries a distance that has no solution
 * with ever shorter ones.
 */
#include <vexa/sim/Jog.h>

#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace vsim {

namespace {

constexpr double DegToRad = M_PI / 180.0;
/// A joint that would turn further than this in one solve means the way is too long for it.
constexpr double MaxJointChange = 10.0 * DegToRad;
/// How often a way too long is halved before the jog gives up: down to a 64th of a tick's way.
constexpr int MaxHalvings = 6;

// The index in this list is the request's axis: 0..2 shift along X, Y, Z and 3..5 turn about them,
// and axis % 3 picks the unit vector in both cases.
const QStringList CartesianAxes{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                                QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

/// A number, or text that reads as one.
std::optional<double> numberOf(const QJsonValue& value) {
    // JSON numbers are taken as they are. Text is trimmed first, so " 10 " gives 10, and text
    // whose value is not finite is refused.
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

} // namespace

std::optional<JogRequest> JogRequest::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject p = value.toObject();
    JogRequest request;

    const QString mode = p.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("joint"))
        request.mode = Mode::Joint;
    else if (mode == QLatin1String("cart"))
        request.mode = Mode::Cartesian;
    else
        return std::nullopt;

    const QJsonValue axis = p.value(QStringLiteral("axis"));
    if (request.mode == Mode::Joint) {
        const std::optional<double> number = numberOf(axis);
        // A whole number from 1 to 6, stored counted from 0: "3" becomes axis 2.
        if (!number || *number != std::floor(*number) || *number < 1 || *number > 6)
            return std::nullopt;
        request.axis = int(*number) - 1;
    } else {
        // Letters are trimmed and upper-cased, so " b " gives 4; for an unknown letter indexOf()
        // gives -1 and the request is refused.
        request.axis = CartesianAxes.indexOf(axis.toString().trimmed().toUpper());
        if (request.axis < 0)
            return std::nullopt;
        const QJsonValue frame = p.value(QStringLiteral("frame"));
        // A missing or null frame means the base frame, and any word but base or tool refuses the
        // request. A joint jog never reads the frame.
        if (frame.toString() == QLatin1String("tool"))
            request.toolFrame = true;
        else if (!frame.isUndefined() && !frame.isNull() && frame.toString() != QLatin1String("base"))
            return std::nullopt;
    }

    const std::optional<double> dir = numberOf(p.value(QStringLiteral("dir")));
    // Only exactly 1 or -1 is accepted; 0.5 or 2 are refused.
    if (!dir || (*dir != 1.0 && *dir != -1.0))
        return std::nullopt;
    request.direction = int(*dir);

    const std::optional<double> step = numberOf(p.value(QStringLiteral("step")));
    if (!step)
        return std::nullopt;
    bool known = false;
    // The sizes are compared with a tolerance of 1e-9, so a step computed as 0.1000000001 still
    // counts as 0.1.
    for (double size : {0.0, 0.1, 1.0, 10.0}) {
        if (std::abs(*step - size) < 1e-9) {
            request.step = size; // the exact size, so a step adds up to what the operator chose
            known = true;
        }
    }
    if (!known)
        return std::nullopt;

    const std::optional<double> speed = numberOf(p.value(QStringLiteral("speed")));
    // Both ends are included and fractions are kept, so 12.5 is a valid override.
    if (!speed || *speed < 1.0 || *speed > 100.0)
        return std::nullopt;
    request.speed = *speed;
    return request;
}

QJsonObject JogRequest::toJson() const {
    QJsonObject json{
        {QStringLiteral("mode"), mode == Mode::Joint ? QStringLiteral("joint") : QStringLiteral("cart")},
        {QStringLiteral("dir"), direction},
        {QStringLiteral("step"), step},
        {QStringLiteral("speed"), speed}};
    if (mode == Mode::Joint) {
        // Joints go back to 1..6, so fromJson() reads the result unchanged.
        json.insert(QStringLiteral("axis"), axis + 1);
    } else {
        json.insert(QStringLiteral("axis"), CartesianAxes.value(axis));
        json.insert(QStringLiteral("frame"), toolFrame ? QStringLiteral("tool") : QStringLiteral("base"));
    }
    return json;
}

// The tool transform multiplies on the right of the flange pose, so it is given in flange
// coordinates. Its inverse is kept so at() can turn a tool centre point back into a flange pose.
JogMotion::JogMotion(const JogRequest& request, const Joints& start, const Eigen::Isometry3d& tool)
    : m_request(request)
    , m_start(start)
    , m_startTcp(Pose::fromIsometry(Kinematics::forward(start).toIsometry() * tool))
    , m_toolInverse(tool.inverse()) {}

double JogMotion::speed() const {
    // The full speed is picked by mode and axis and then scaled by the override: a B jog at 50 %
    // gives 30 * 0.5 = 15 degrees per second, and a Z jog at 50 % gives 125 mm per second.
    const double full = m_request.mode == JogRequest::Mode::Joint ? JointSpeed
                        : m_request.axis < 3                      ? LinearSpeed
                                                                  : RotationSpeed;
    return full * m_request.speed / 100.0;
}

Pose JogMotion::tcpAt(double distance) const {
    Pose tcp = m_startTcp;
    const double amount = m_request.direction * distance;
    const Eigen::Vector3d unit = Eigen::Vector3d::Unit(m_request.axis % 3);
    if (m_request.axis < 3) {
        // Millimetres times 0.001, because the pose translation is in metres. In the tool frame
        // the shift is rotated by the start orientation, so Z moves along the tool's own axis.
        const Eigen::Vector3d shift = unit * amount * 0.001;
        tcp.trans += m_request.toolFrame ? Eigen::Vector3d(m_startTcp.rot * shift) : shift;
        return tcp;
    }
    // A turn about the tool centre point: about the base's axis, or about the tool's own.
    const Eigen::Quaterniond turn(Eigen::AngleAxisd(amount * DegToRad, unit));
    // Multiplying on the right turns about the tool's own axis, and on the left about the base's.
    // Both start from the start orientation, so turns do not build up rounding from tick to tick.
    tcp.rot = (m_request.toolFrame ? m_startTcp.rot * turn : turn * m_startTcp.rot).normalized();
    return tcp;
}

JogMotion::Result JogMotion::at(double distance, const Joints& current, Joints* joints) const {
    const auto& limits = Kinematics::limits();
    if (m_request.mode == JogRequest::Mode::Joint) {
        // A joint jog uses neither the current joints nor the tool, and it always writes the
        // joints.
        const size_t axis = size_t(m_request.axis);
        *joints = m_start;
        (*joints)[axis] = m_start[axis] + m_request.direction * distance * DegToRad;
        // Only the direction of travel counts: a joint beyond its limit may still come back.
        if (m_request.direction > 0 && (*joints)[axis] > limits[axis].upper) {
            (*joints)[axis] = std::max(limits[axis].upper, m_start[axis]);
            // Clamped to the limit, or kept at the start when the start already lies past it. With
            // an upper limit of 170°, a start of 165° plus 10° gives 170° and AtLimit, while a
            // start of 172° stays at 172°.
            return Result::AtLimit;
        }
        if (m_request.direction < 0 && (*joints)[axis] < limits[axis].lower) {
            (*joints)[axis] = std::min(limits[axis].lower, m_start[axis]);
            return Result::AtLimit;
        }
        return Result::Moved;
    }
    const Pose flange = Pose::fromIsometry(tcpAt(distance).toIsometry() * m_toolInverse);
    Joints solved{};
    // follow() is seeded with the current joints and refuses any joint change above MaxJointChange
    // from them, which is how a way that is too long fails here.
    if (!Kinematics::follow(flange, current, &solved, MaxJointChange))
        return Result::NoSolution;
    // A solution outside any joint's range counts as none; on NoSolution *joints is left as it
    // was.
    for (size_t i = 0; i < solved.size(); ++i) {
        if (solved[i] < limits[i].lower || solved[i] > limits[i].upper)
            return Result::NoSolution;
    }
    *joints = solved;
    return Result::Moved;
}

JogMotion::Result JogMotion::advance(double from, double* to, const Joints& current, Joints* joints) const {
    // Only NoSolution is retried: AtLimit and Moved return at once, so a joint jog never halves.
    Result result = at(*to, current, joints);
    for (int halving = 0; result == Result::NoSolution && halving < MaxHalvings; ++halving) {
        *to = (from + *to) / 2.0;
        result = at(*to, current, joints);
    }
    return result;
}

} // namespace vsim
