#include <xcustom/TestRunModule.h>

#include <xcustom/KindSupport.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

using vx::Node;

namespace {

[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.testrun"), 1);

} // namespace

TestRunModule::TestRunModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [](Node*) {
        XService* client = xcustom::service();
        if (!client) {
            xcustom::logError(QStringLiteral("project start failed"));
            return;
        }
        // The checks go in this order, each one read only when the one before has passed.
        if (client->get(nullptr, QStringLiteral("sys.state"))->getString() == QLatin1String("busy")) {
            xcustom::logError(QStringLiteral("already running"));
            return;
        }
        if (client->get(nullptr, QStringLiteral("sys.mode"))->getString() != QLatin1String("manual")) {
            xcustom::logError(QStringLiteral("auto mode, can not start"));
            return;
        }
        if (client->get(nullptr, QStringLiteral("sys.power"))->getString() != QLatin1String("on")) {
            xcustom::logError(QStringLiteral("power off, can not start"));
            return;
        }
        if (xcustom::failed(client->execCommand(nullptr, QStringLiteral("project.start"), nullptr)))
            xcustom::logError(QStringLiteral("project start failed"));
    });
    handler()->watchChanged(buttonNode(1)->c(QStringLiteral("clicked")), [](Node*) {
        XService* client = xcustom::service();
        // A fresh id: a stop is never refused because another one is still waiting for its answer.
        if (!client || xcustom::failed(client->command(nullptr, QStringLiteral("project.stop"), QVariant())))
            xcustom::logError(QStringLiteral("project stop failed"));
    });
}

bool TestRunModule::build() {
    return true;
}
