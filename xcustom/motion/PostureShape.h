#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <functional>

class QElapsedTimer;
class XService;

namespace xcustom {

/*!
 * Gives a posture or point node the dashboard's one shape before anything reads it: "rot" as three angles in
 * radians (R = Rz * Ry * Rx). The morlan kind sends a quaternion (four numbers, w x y z) there, the zorva
 * kind three angles already; so a point taught with either controller stores and shows the same A, B, C.
 */
XCUSTOM_EXPORT void toDashboardPosture(vx::Node* posture);

/*!
 * One tick of a live posture monitor that never waits for the controller: \a show gets the posture a read
 * sent earlier brought (in the dashboard's shape), when one has come. A new read goes out when the last one
 * was answered, when none is out (\a asked invalid) or when the last one stayed unanswered too long;
 * \a asked times the read that is out.
 */
XCUSTOM_EXPORT void pollPosture(XService* client, QObject* changer, QElapsedTimer* asked,
                                const std::function<void(vx::Node*)>& show);

} // namespace xcustom
