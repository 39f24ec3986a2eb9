#pragma once

#include <vexa/sim/Kinematics.h>

namespace vsim {

/*!
 * One move of the arm over time: joint interpolation (MoveAbsJ, MoveJ) or a straight line of the tool centre
 * point with the orientation turned evenly (MoveL). at() gives the joints for a moment of the move.
 */
class MotionSegment {
public:
    enum class Kind { Joint, Linear };

    /// A joint move from \a from to \a to at \a speed (millimetres per second of the tool centre point).
    static MotionSegment joint(const Joints& from, const Joints& to, double speed,
                               const Eigen::Isometry3d& tool);
    /// A straight move of the tool centre point from the pose of \a from to \a to.
    static MotionSegment linear(const Joints& from, const Pose& to, double speed,
                                const Eigen::Isometry3d& tool);

    Kind kind() const { return m_kind; }
    /// Seconds the move takes.
    double duration() const { return m_duration; }
    /// Joints at \a seconds after the start, solved from \a current for a straight move. False when the
    /// path leaves the arm's reach.
    bool at(double seconds, const Joints& current, Joints* joints) const;
    const Joints& target() const { return m_toJoints; }

private:
    Kind m_kind = Kind::Joint;
    Joints m_fromJoints{};
    Joints m_toJoints{};
    Pose m_fromTcp;
    Pose m_toTcp;
    Eigen::Isometry3d m_toolInverse = Eigen::Isometry3d::Identity();
    double m_duration = 0.0;
};

} // namespace vsim
