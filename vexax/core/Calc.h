#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

/*!
 * Rotation and frame arithmetic on node-shaped poses.
 *
 * Euler rotation: three children in order, radians about X, Y and Z; R = Rz(#2) * Ry(#1) * Rx(#0).
 * Quaternion: four children in order, w, x, y, z.
 * Frame: "trans" (x, y, z in metres) and "rot" (four children: quaternion, otherwise Euler).
 * Children are read by position; missing values read as 0.
 *
 * Every function writes into \a out, or into its first argument when \a out is null, and returns the node
 * written.
 */
namespace vx::calc {

VEXAX_EXPORT vx::Node* rot2Quaternion(vx::Node* rot, vx::Node* out = nullptr);
/// Near a pitch of +-90 degrees the roll is taken as 0 and the whole turn about Z goes to the yaw.
VEXAX_EXPORT vx::Node* quaternion2Rot(vx::Node* quaternion, vx::Node* out = nullptr);
/// The frame a * b (b expressed in a); "rot" is written as Euler angles.
VEXAX_EXPORT vx::Node* transformFrame(vx::Node* a, vx::Node* b, vx::Node* out = nullptr);
/// The inverse of frame a; "rot" is written as Euler angles.
VEXAX_EXPORT vx::Node* inverseFrame(vx::Node* a, vx::Node* out = nullptr);

} // namespace vx::calc
