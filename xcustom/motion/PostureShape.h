#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

namespace xcustom {

/*!
 * Gives a posture or point node the dashboard's one shape before anything reads it: "rot" as three angles in
 * radians (R = Rz * Ry * Rx). The morlan kind sends a quaternion (four numbers, w x y z) there, the zorva
 * kind three angles already; so a point taught with either controller stores and shows the same A, B, C.
 */
XCUSTOM_EXPORT void toDashboardPosture(vx::Node* posture);

} // namespace xcustom
