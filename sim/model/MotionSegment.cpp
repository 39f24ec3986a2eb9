#include <vexa/sim/MotionSegment.h>

#include <algorithm>
#include <cmath>

namespace vsim {

namespace {

/// The slowest any move is: a tenth of a second, so even a null move is seen as one.
constexpr double MinDuration = 0.1;
/// Joint speed at v1000, in radians per second; other speeds scale it.
constexpr double JointSpeedAt1000 = 1.5;
/// The smooth start and stop (3s² - 2s³) moves at its fastest mid-way, 1.5 times its average: a move
/// programmed at v5 must never pass 5 mm/s, so the duration is stretched until the peak is the speed.
constexpr double PeakToAverage = 1.5;

double jointSpeed(double speed) {
    return std::clamp(JointSpeedAt1000 * speed / 1000.0, 0.05, 6.0);
}

Pose tcpOf(const Joints& joints, const Eigen::Isometry3d& tool) {
    return Pose::fromIsometry(Kinematics::forward(joints).toIsometry() * tool);
}

} // namespace

MotionSegment MotionSegment::joint(const Joints& from, const Joints& to, double speed,
                                   const Eigen::Isometry3d& tool) {
    MotionSegment segment;
    segment.m_kind = Kind::Joint;
    segment.m_fromJoints = from;
    segment.m_toJoints = to;
    double widest = 0.0;
    for (size_t i = 0; i < from.size(); ++i)
        widest = std::max(widest, std::abs(to[i] - from[i]));
    const double distance = (tcpOf(to, tool).trans - tcpOf(from, tool).trans).norm() * 1000.0;
    segment.m_duration = std::max({MinDuration, PeakToAverage * widest / jointSpeed(speed),
                                   PeakToAverage * distance / std::max(1.0, speed)});
    return segment;
}

MotionSegment MotionSegment::linear(const Joints& from, const Pose& to, double speed,
                                    const Eigen::Isometry3d& tool) {
    MotionSegment segment;
    segment.m_kind = Kind::Linear;
    segment.m_fromJoints = from;
    segment.m_fromTcp = tcpOf(from, tool);
    segment.m_toTcp = to;
    segment.m_toolInverse = tool.inverse();
    const double distance = (to.trans - segment.m_fromTcp.trans).norm() * 1000.0;
    const double angle = segment.m_fromTcp.rot.angularDistance(to.rot);
    segment.m_duration = std::max({MinDuration, PeakToAverage * distance / std::max(1.0, speed),
                                   PeakToAverage * angle / jointSpeed(speed)});
    const Pose flange = Pose::fromIsometry(to.toIsometry() * segment.m_toolInverse);
    Kinematics::inverse(flange, from, &segment.m_toJoints);
    return segment;
}

bool MotionSegment::at(double seconds, const Joints& current, Joints* joints) const {
    const double s = m_duration > 0 ? std::clamp(seconds / m_duration, 0.0, 1.0) : 1.0;
    // Smooth start and stop.
    const double t = s * s * (3.0 - 2.0 * s);
    if (m_kind == Kind::Joint) {
        for (size_t i = 0; i < joints->size(); ++i)
            (*joints)[i] = m_fromJoints[i] + (m_toJoints[i] - m_fromJoints[i]) * t;
        return true;
    }
    Pose tcp;
    tcp.trans = m_fromTcp.trans + (m_toTcp.trans - m_fromTcp.trans) * t;
    tcp.rot = m_fromTcp.rot.slerp(t, m_toTcp.rot);
    const Pose flange = Pose::fromIsometry(tcp.toIsometry() * m_toolInverse);
    return Kinematics::inverse(flange, current, joints);
}

} // namespace vsim
