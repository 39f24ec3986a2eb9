#include <vexax/Calc.h>

#include <vexax/Format.h>
#include <vexax/XNode.h>

#include <Eigen/Geometry>

#include <cmath>

using vx::Node;

namespace vx::calc {

namespace {

double valueAt(Node* node, int i) {
    return node->c(i)->getDouble(0.0);
}

void writeValues(Node* node, const QList<double>& values) {
    vx::format::toNode(values, node);
}

Eigen::Quaterniond quaternionOfEuler(Node* rot) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    return Eigen::Quaterniond(AngleAxisd(valueAt(rot, 2), Vector3d::UnitZ()) *
                              AngleAxisd(valueAt(rot, 1), Vector3d::UnitY()) *
                              AngleAxisd(valueAt(rot, 0), Vector3d::UnitX()));
}

Eigen::Quaterniond quaternionOf(Node* q) {
    Eigen::Quaterniond quaternion(valueAt(q, 0), valueAt(q, 1), valueAt(q, 2), valueAt(q, 3));
    // A quaternion left at zero is no rotation at all; treat it as the identity instead of dividing by 0.
    if (quaternion.norm() < 1e-15)
        return Eigen::Quaterniond::Identity();
    return quaternion.normalized();
}

void writeQuaternion(Node* out, const Eigen::Quaterniond& q) {
    writeValues(out, {q.w(), q.x(), q.y(), q.z()});
}

/// Angles (roll about X, pitch about Y, yaw about Z) with R = Rz(yaw) * Ry(pitch) * Rx(roll).
Eigen::Vector3d eulerOf(const Eigen::Matrix3d& r) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    const double cosPitch = std::hypot(r(0, 0), r(1, 0));
    const double pitch = std::atan2(-r(2, 0), cosPitch); // exact also near +-90 degrees, unlike asin
    // At +-90 degrees roll and yaw turn about the same axis: the roll is 0 and the yaw takes the turn.
    const double roll = cosPitch < 1e-10 ? 0.0 : std::atan2(r(2, 1), r(2, 2));
    // The yaw is what remains once roll and pitch are taken out, so the three always make up r even where
    // the roll is ill-conditioned.
    const Eigen::Matrix3d rest = r * AngleAxisd(roll, Vector3d::UnitX()).toRotationMatrix().transpose() *
                                 AngleAxisd(pitch, Vector3d::UnitY()).toRotationMatrix().transpose();
    return {roll, pitch, std::atan2(rest(1, 0), rest(0, 0))};
}

struct Frame {
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    Eigen::Vector3d translation = Eigen::Vector3d::Zero();
};

Frame readFrame(Node* frame) {
    Frame result;
    Node* rot = frame->c(QStringLiteral("rot"));
    result.rotation =
        (rot->cmobjCount() == 4 ? quaternionOf(rot) : quaternionOfEuler(rot)).toRotationMatrix();
    Node* trans = frame->c(QStringLiteral("trans"));
    result.translation = {valueAt(trans, 0), valueAt(trans, 1), valueAt(trans, 2)};
    return result;
}

Node* writeFrame(Node* out, const Frame& frame) {
    Node* rot = vx::createNodeAt(out, QStringLiteral("rot"));
    writeQuaternion(rot, Eigen::Quaterniond(frame.rotation));
    quaternion2Rot(rot, nullptr);
    Node* trans = vx::createNodeAt(out, QStringLiteral("trans"));
    writeValues(trans, {frame.translation.x(), frame.translation.y(), frame.translation.z()});
    return out;
}

} // namespace

Node* rot2Quaternion(Node* rot, Node* out) {
    if (!rot)
        return out;
    if (!out)
        out = rot;
    writeQuaternion(out, quaternionOfEuler(rot));
    return out;
}

Node* quaternion2Rot(Node* quaternion, Node* out) {
    if (!quaternion)
        return out;
    if (!out)
        out = quaternion;
    const Eigen::Vector3d angles = eulerOf(quaternionOf(quaternion).toRotationMatrix());
    writeValues(out, {angles.x(), angles.y(), angles.z()});
    return out;
}

Node* transformFrame(Node* a, Node* b, Node* out) {
    if (!a || !b)
        return out;
    if (!out)
        out = a;
    const Frame fa = readFrame(a);
    const Frame fb = readFrame(b);
    Frame result;
    result.rotation = fa.rotation * fb.rotation;
    result.translation = fa.translation + fa.rotation * fb.translation;
    return writeFrame(out, result);
}

Node* inverseFrame(Node* a, Node* out) {
    if (!a)
        return out;
    if (!out)
        out = a;
    const Frame fa = readFrame(a);
    Frame result;
    result.rotation = fa.rotation.transpose();
    result.translation = -(result.rotation * fa.translation);
    return writeFrame(out, result);
}

} // namespace vx::calc
