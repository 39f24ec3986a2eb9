#include <xcustom/PostureShape.h>

#include <xcustom/ControllerAnswers.h>

#include <vexax/Calc.h>
#include <vexax/XService.h>

#include <QElapsedTimer>

namespace xcustom {

void toDashboardPosture(vx::Node* posture) {
    if (!posture)
        return;
    vx::Node* rot = posture->c(QStringLiteral("rot"));
    if (rot->cmobjCount() == 4)
        vx::calc::quaternion2Rot(rot);
}

void pollPosture(XService* client, QObject* changer, QElapsedTimer* asked,
                 const std::function<void(vx::Node*)>& show) {
    // How long a read may stay unanswered before the monitor asks again.
    constexpr int PostureAnswerMs = 1600;
    if (!client)
        return;
    // The read never waits for its answer: it lands in the service's node and is shown at the next tick.
    vx::Node* answer = client->dataNode(QStringLiteral("sys.posture"));
    const bool answered = answer->hasCmobj(QStringLiteral("near"));
    if (answered) {
        toDashboardPosture(answer);
        show(answer);
    }
    if (answered || !asked->isValid() || asked->hasExpired(PostureAnswerMs)) {
        clearQuietly(changer, answer);
        client->post(changer, QStringLiteral("sys.posture"));
        asked->start();
    }
}

} // namespace xcustom
