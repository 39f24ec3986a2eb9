#pragma once

#include <Eigen/Geometry>

#include <array>

namespace vsim {

using Joints = std::array<double, 6>;

/// A frame: position in metres and orientation.
struct Pose {
    Eigen::Vector3d trans = Eigen::Vector3d::Zero();
    Eigen::Quaterniond rot = Eigen::Quaterniond::Identity();

    Eigen::Isometry3d toIsometry() const;
    static Pose fromIsometry(const Eigen::Isometry3d& frame);
};

/// The travel of one joint in radians.
struct JointRange {
    double lower = 0.0;
    double upper = 0.0;
};

/// Three angles in radians about X, Y and Z, applied as R = Rz * Ry * Rx.
Eigen::Vector3d quaternionToEuler(const Eigen::Quaterniond& q);
Eigen::Quaterniond eulerToQuaternion(const Eigen::Vector3d& euler);

/*!
 * The virtual robot's arm: six revolute joints in a simple chain of our own.
 *
 *   base --J1 (Z)-- 0.40 m up --J2 (Y)-- 0.45 m up --J3 (Y)-- 0.40 m forward --J4 (X)--J5 (Y)--J6 (X)-- 0.08
 * m
 *
 * With every joint at 0 the flange sits at (0.48, 0, 0.85) m, its axes parallel to the base's.
 */
class Kinematics {
public:
    /// The flange frame for \a joints.
    static Pose forward(const Joints& joints);
    /*!
     * Joints that put the flange at \a target, searched from \a seed (damped least squares). False when the
     * pose is out of reach (the best joints found are still written to \a result).
     */
    static bool inverse(const Pose& target, const Joints& seed, Joints* result);
    /*!
     * Joints close to \a seed that put the flange at \a target to a nanometre and a nanoradian (Newton steps
     * on the numerical Jacobian; no joint is wrapped, each stays on the seed's turn). For small moves from a
     * known posture, as a jog makes them. False when the iteration does not settle or a joint would have to
     * move more than \a maxChange radians: the pose is out of reach or next to a singularity.
     */
    static bool follow(const Pose& target, const Joints& seed, Joints* result, double maxChange);
    /// Four configuration numbers: the quadrants of J1, J4 and J6, and 0.
    static std::array<int, 4> configuration(const Joints& joints);
    /// The mechanical travel of each joint (see RobotModel for the table in degrees).
    static const std::array<JointRange, 6>& limits();
};

} // namespace vsim
