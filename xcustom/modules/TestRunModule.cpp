#include <xcustom/TestRunModule.h>

#include <xcustom/KindSupport.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

using vx::Node;
using xcustom::qtr;

namespace {

[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.testrun"), 1);

} // namespace

TestRunModule::TestRunModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [](Node*) {
        // Each refusal: the log's line for the record, the operator's words in the window.
        auto refuse = [](const char* line, const QString& words) {
            xcustom::logError(QLatin1String(line));
            xcustom::notify(words);
        };
        XService* client = xcustom::service();
        if (!client) {
            refuse("project start failed", qtr("The test run did not start: there is no controller."));
            return;
        }
        const QString howTo = qtr("Switch the controller to manual mode and power on.");
        // The checks go in this order, each one read only when the one before has passed.
        if (client->get(nullptr, QStringLiteral("sys.state"))->getString() == QLatin1String("busy")) {
            refuse("already running",
                   qtr("The test run did not start: another program is running on the controller."));
            return;
        }
        if (client->get(nullptr, QStringLiteral("sys.mode"))->getString() != QLatin1String("manual")) {
            refuse("auto mode, can not start",
                   qtr("The test run did not start: the controller is not in manual mode. %1").arg(howTo));
            return;
        }
        if (client->get(nullptr, QStringLiteral("sys.power"))->getString() != QLatin1String("on")) {
            refuse("power off, can not start",
                   qtr("The test run did not start: the power is off. %1").arg(howTo));
            return;
        }
        Node* answer = client->execCommand(nullptr, QStringLiteral("project.start"), nullptr);
        if (xcustom::failed(answer))
            refuse("project start failed",
                   qtr("The controller refused to start the test run (code %1). Set the program pointer "
                       "first.")
                       .arg(xcustom::answerCode(answer)));
    });
    handler()->watchChanged(buttonNode(1)->c(QStringLiteral("clicked")), [](Node*) {
        XService* client = xcustom::service();
        // A fresh id: a stop is never refused because another one is still waiting for its answer.
        Node* answer =
            client ? client->command(nullptr, QStringLiteral("project.stop"), QVariant()) : nullptr;
        Node* result = xcustom::commandResult(answer, QStringLiteral("project.stop"));
        if (!client || xcustom::failed(result)) {
            xcustom::logError(QStringLiteral("project stop failed"));
            xcustom::notify(qtr("The controller did not confirm the stop of the test run (code %1).")
                                .arg(xcustom::answerCode(result)));
        }
    });
}

bool TestRunModule::build() {
    return true;
}
