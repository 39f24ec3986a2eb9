#include <xcustom/PostureShape.h>

#include <vexax/Calc.h>

namespace xcustom {

void toDashboardPosture(vx::Node* posture) {
    if (!posture)
        return;
    vx::Node* rot = posture->c(QStringLiteral("rot"));
    if (rot->cmobjCount() == 4)
        vx::calc::quaternion2Rot(rot);
}

} // namespace xcustom
