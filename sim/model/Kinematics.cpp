/*
 * Models a six-axis arm. forward() chains rotations and link offsets, in metres, from the joint
 * angles to the flange pose, and two numeric solvers invert it. inverse() is a damped
 * least-squares search with capped steps and wrapped angles, for poses far from the seed; follow()
 * takes full Newton steps with a central-difference Jacobian and refuses to stray more than a
 * given angle from its seed, for the small moves of a jog. Both compare poses through error(), and
 * the file also holds joint limits, Euler conversions and a configuration taken from joint
 * quadrants.
 */
#include <vexa/sim/Kinematics.h>

#include <Eigen/Dense>

#include <cmath>

namespace vsim {

namespace {

// Link lengths in metres: with all joints at 0 the flange sits at x = 0.40 + 0.08 = 0.48 and z =
// 0.40 + 0.45 = 0.85, its frame aligned with the base.
constexpr double BaseHeight = 0.40;
constexpr double UpperArm = 0.45;
constexpr double ForeArm = 0.40;
constexpr double Flange = 0.08;

/// The reachable tolerance: a tenth of a millimetre and a ten-thousandth of a radian.
constexpr double PositionTolerance = 1e-4;
constexpr double AngleTolerance = 1e-4;
// The iterations inverse() may take before it checks the looser tolerance once more.
constexpr int MaxIterations = 200;
/// A followed pose is met to a nanometre and a nanoradian, so a jog's steps add up exactly.
constexpr double FollowTolerance = 1e-9;
// follow() starts near the answer, so few Newton steps are allowed, and not converging within them
// counts as failure.
constexpr int FollowIterations = 25;
constexpr double DegToRad = M_PI / 180.0;

Eigen::Isometry3d rotation(const Eigen::Vector3d& axis, double angle) {
    return Eigen::Isometry3d(Eigen::AngleAxisd(angle, axis));
}

Eigen::Isometry3d translation(double x, double y, double z) {
    return Eigen::Isometry3d(Eigen::Translation3d(x, y, z));
}

// Wraps into [-π, π]: 3.5π becomes -0.5π.
double wrap(double angle) {
    return std::remainder(angle, 2.0 * M_PI);
}

/// Position and orientation error of \a current against \a target, as one 6-vector.
Eigen::Matrix<double, 6, 1> error(const Pose& target, const Pose& current) {
    Eigen::Matrix<double, 6, 1> e;
    e.head<3>() = target.trans - current.trans;
    // The turn that takes current to target, in base coordinates, because the target multiplies on
    // the left of the conjugate of current.
    const Eigen::AngleAxisd turn(target.rot * current.rot.conjugate());
    double angle = turn.angle();
    // An angle above π is taken as the shorter turn the other way, so the rotation error never
    // exceeds π.
    if (angle > M_PI)
        angle -= 2.0 * M_PI;
    // A rotation vector (axis times angle, in radians) placed beside the position error in metres.
    e.tail<3>() = turn.axis() * angle;
    return e;
}

} // namespace

Eigen::Isometry3d Pose::toIsometry() const {
    Eigen::Isometry3d frame = Eigen::Isometry3d::Identity();
    // Normalised here so a quaternion that has drifted from unit length does not scale the frame.
    frame.linear() = rot.normalized().toRotationMatrix();
    frame.translation() = trans;
    return frame;
}

Pose Pose::fromIsometry(const Eigen::Isometry3d& frame) {
    Pose pose;
    pose.trans = frame.translation();
    pose.rot = Eigen::Quaterniond(frame.linear()).normalized();
    return pose;
}

// Returns radians as (roll about X, pitch about Y, yaw about Z), the inverse of the Z·Y·X product
// in eulerToQuaternion(); sy is the sine of the pitch.
Eigen::Vector3d quaternionToEuler(const Eigen::Quaterniond& q) {
    const Eigen::Matrix3d r = q.normalized().toRotationMatrix();
    const double sy = -r(2, 0);
    if (std::abs(sy) > 1.0 - 1e-12) {
        // Gimbal lock: the roll is taken as 0 and the whole turn about Z goes to the yaw.
        const double pitch = std::copysign(M_PI / 2.0, sy);
        const double yaw = std::atan2(-r(0, 1), r(1, 1));
        return {0.0, pitch, yaw};
    }
    return {std::atan2(r(2, 1), r(2, 2)), std::asin(sy), std::atan2(r(1, 0), r(0, 0))};
}

Eigen::Quaterniond eulerToQuaternion(const Eigen::Vector3d& euler) {
    // Roll is applied first, then pitch, then yaw, all about the fixed base axes; the input is in
    // radians.
    return Eigen::Quaterniond(Eigen::AngleAxisd(euler.z(), Eigen::Vector3d::UnitZ()) *
                              Eigen::AngleAxisd(euler.y(), Eigen::Vector3d::UnitY()) *
                              Eigen::AngleAxisd(euler.x(), Eigen::Vector3d::UnitX()))
        .normalized();
}

Pose Kinematics::forward(const Joints& q) {
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX();
    const Eigen::Vector3d y = Eigen::Vector3d::UnitY();
    const Eigen::Vector3d z = Eigen::Vector3d::UnitZ();
    // Base turn about Z, shoulder and elbow about Y, then the wrist turns about X, Y and X. Each
    // rotation acts in the frame reached by the offsets before it.
    const Eigen::Isometry3d frame = rotation(z, q[0]) * translation(0, 0, BaseHeight) * rotation(y, q[1]) *
                                    translation(0, 0, UpperArm) * rotation(y, q[2]) *
                                    translation(ForeArm, 0, 0) * rotation(x, q[3]) * rotation(y, q[4]) *
                                    rotation(x, q[5]) * translation(Flange, 0, 0);
    return Pose::fromIsometry(frame);
}

bool Kinematics::inverse(const Pose& target, const Joints& seed, Joints* result) {
    Joints q = seed;
    constexpr double Step = 1e-6;
    constexpr double Damping = 1e-3;
    bool reached = false;
    for (int iteration = 0; iteration < MaxIterations; ++iteration) {
        const Pose current = forward(q);
        const Eigen::Matrix<double, 6, 1> e = error(target, current);
        // Converging ten times tighter than the acceptance tolerance leaves a margin; the looser
        // test runs after the loop.
        if (e.head<3>().norm() < PositionTolerance * 0.1 && e.tail<3>().norm() < AngleTolerance * 0.1) {
            reached = true;
            break;
        }
        Eigen::Matrix<double, 6, 6> jacobian;
        for (int j = 0; j < 6; ++j) {
            Joints moved = q;
            moved[size_t(j)] += Step;
            // Forward differences: because e is target minus current, (e - e(moved)) / Step is how
            // the pose changes with joint j.
            jacobian.col(j) = -error(target, forward(moved)) / Step + e / Step;
        }
        const Eigen::Matrix<double, 6, 6> jjt = jacobian * jacobian.transpose();
        // dq = Jᵀ (J Jᵀ + 0.001 I)⁻¹ e: the damping keeps the solve defined at a singularity, at
        // the cost of a slower approach.
        const Eigen::Matrix<double, 6, 1> dq =
            jacobian.transpose() * (jjt + Damping * Eigen::Matrix<double, 6, 6>::Identity()).ldlt().solve(e);
        // Long steps overshoot far from the solution.
        const double scale = std::min(1.0, 0.5 / std::max(1e-12, dq.cwiseAbs().maxCoeff()));
        // A step whose largest joint change is 2 rad is scaled by 0.25, so no joint moves more
        // than 0.5 rad per iteration; each joint is then wrapped into [-π, π].
        for (int j = 0; j < 6; ++j)
            q[size_t(j)] = wrap(q[size_t(j)] + scale * dq(j));
    }
    if (!reached) {
        const Eigen::Matrix<double, 6, 1> e = error(target, forward(q));
        reached = e.head<3>().norm() < PositionTolerance && e.tail<3>().norm() < AngleTolerance;
    }
    *result = q;
    // The last iterate is written even when the pose was not reached.
    return reached;
}

bool Kinematics::follow(const Pose& target, const Joints& seed, Joints* result, double maxChange) {
    // Central differences: the Jacobian is good to about 1e-9, plenty for Newton steps near the answer.
    constexpr double Step = 1e-7;
    // Just enough damping to keep the solve defined at a singularity; the step guard catches what follows.
    constexpr double Damping = 1e-10;
    // Unlike inverse(), there is no wrapping and no step cap, so the joints stay continuous with
    // the seed.
    Joints q = seed;
    for (int iteration = 0; iteration < FollowIterations; ++iteration) {
        const Eigen::Matrix<double, 6, 1> e = error(target, forward(q));
        if (e.head<3>().norm() < FollowTolerance && e.tail<3>().norm() < FollowTolerance) {
            *result = q;
            return true;
        }
        Eigen::Matrix<double, 6, 6> jacobian;
        for (int j = 0; j < 6; ++j) {
            Joints plus = q;
            Joints minus = q;
            plus[size_t(j)] += Step;
            minus[size_t(j)] -= Step;
            // Central differences, with the same sign convention as in inverse(): error(minus)
            // minus error(plus) is the change of the pose.
            jacobian.col(j) = (error(target, forward(minus)) - error(target, forward(plus))) / (2.0 * Step);
        }
        const Eigen::Matrix<double, 6, 1> dq =
            jacobian.transpose() *
            (jacobian * jacobian.transpose() + Damping * Eigen::Matrix<double, 6, 6>::Identity())
                .ldlt()
                .solve(e);
        for (int j = 0; j < 6; ++j) {
            q[size_t(j)] += dq(j);
            // The change is measured from the seed, not per iteration: with maxChange 10°, three
            // steps of 4° each fail on the third. result is written only on success.
            if (!std::isfinite(q[size_t(j)]) || std::abs(q[size_t(j)] - seed[size_t(j)]) > maxChange)
                return false;
        }
    }
    // Not converging within FollowIterations counts as failure as well.
    return false;
}

const std::array<JointRange, 6>& Kinematics::limits() {
    // Degrees are converted to radians once; joint 6 may turn a full turn each way.
    static const std::array<JointRange, 6> ranges{{{-170 * DegToRad, 170 * DegToRad},
                                                   {-90 * DegToRad, 150 * DegToRad},
                                                   {-160 * DegToRad, 80 * DegToRad},
                                                   {-180 * DegToRad, 180 * DegToRad},
                                                   {-120 * DegToRad, 120 * DegToRad},
                                                   {-360 * DegToRad, 360 * DegToRad}}};
    return ranges;
}

std::array<int, 4> Kinematics::configuration(const Joints& q) {
    // Which quarter turn the angle lies in: 100° gives 1 and -10° gives -1.
    auto quadrant = [](double angle) { return int(std::floor(angle / (M_PI / 2.0))); };
    // Only joints 1, 4 and 6 are used, and the fourth entry is always 0.
    return {quadrant(q[0]), quadrant(q[3]), quadrant(q[5]), 0};
}

} // namespace vsim
