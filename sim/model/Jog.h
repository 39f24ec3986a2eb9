#pragma once

#include <vexa/sim/Kinematics.h>

#include <QJsonObject>

#include <optional>

namespace vsim {

/// What the operator holds down: one joint or one Cartesian axis, one direction, continuous or one step.
struct JogRequest {
    enum class Mode { Joint, Cartesian };

    Mode mode = Mode::Joint;
    int axis = 0;           ///< 0..5: J1..J6, or X, Y, Z, A, B, C (A, B, C turn about X, Y, Z)
    int direction = 1;      ///< +1 or -1
    bool toolFrame = false; ///< Cartesian axes of the tool instead of the base
    double step = 0.0;      ///< 0: continuous; else 0.1, 1 or 10 (mm, or degrees for joints and A, B, C)
    double speed = 100.0;   ///< override, 1..100 %

    bool continuous() const { return step == 0.0; }
    /*!
     * The request in \a value, shaped as the "jog.start" parameter: {"mode": "joint"|"cart", "axis": 1..6 or
     * "X".."C", "dir": 1|-1, "frame": "base"|"tool" (Cartesian only, base when missing), "step": 0|0.1|1|10,
     * "speed": 1..100}. Numbers may come as text (tree values often are). Nothing when a field is missing or
     * out of range.
     */
    static std::optional<JogRequest> fromJson(const QJsonValue& value);
    /// The same shape fromJson() reads.
    QJsonObject toJson() const;
};

/*!
 * One jog from where it started: the joints after travelling a distance (mm or degrees) along its axis.
 * Every position is taken from the start, not added up tick by tick, so a step ends exactly one step away.
 */
class JogMotion {
public:
    /// Full speeds, scaled by the override: a joint, the tool centre point along an axis, and about one.
    static constexpr double JointSpeed = 30.0;    ///< degrees per second
    static constexpr double LinearSpeed = 250.0;  ///< millimetres per second (the manual-mode ceiling)
    static constexpr double RotationSpeed = 30.0; ///< degrees per second

    enum class Result {
        Moved,     ///< the joints for that distance
        AtLimit,   ///< the joint stopped at its limit; the joints there
        NoSolution ///< no joints reach that pose within the limits; stay where you are
    };

    JogMotion(const JogRequest& request, const Joints& start, const Eigen::Isometry3d& tool);

    const JogRequest& request() const { return m_request; }
    /// Millimetres or degrees per second at the request's override.
    double speed() const;
    /// The joints after \a distance (mm or degrees) from the start; a Cartesian pose is solved from \a
    /// current.
    Result at(double distance, const Joints& current, Joints* joints) const;
    /*!
     * Goes from \a from towards \a *to (distances), solved from \a current, which is the pose at \a from.
     * Where that way is too long for one solve (near a singularity, at the edge of the reach or of a joint's
     * travel) ever shorter parts of it are tried, down to a 64th: the arm slows down before it stops.
     * \a *to holds the distance reached. NoSolution when not even the shortest part can be made.
     */
    Result advance(double from, double* to, const Joints& current, Joints* joints) const;
    /// The tool centre point after \a distance along a Cartesian axis.
    Pose tcpAt(double distance) const;

private:
    JogRequest m_request;
    Joints m_start;
    Pose m_startTcp;
    Eigen::Isometry3d m_toolInverse;
};

} // namespace vsim
