#include <xcustom/TestRunModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/MotionSession.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

using vx::Node;
using xcustom::qtr;

namespace {

[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.testrun"), 1);

/// Each refusal: the log's line for the record, the operator's words in the window that shows \a block.
void refuse(const BaseModule* block, const char* line, const QString& words) {
    xcustom::logError(QLatin1String(line));
    block->context()->notify(words);
}

} // namespace

TestRunModule::TestRunModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) { start(); });
    handler()->watchChanged(buttonNode(1)->c(QStringLiteral("clicked")), [this](Node*) { stop(); });
}

bool TestRunModule::worksWhileBusy(int i) const {
    return i == 1;
}

namespace {

/// A reading that must hold before the run starts.
struct StartCheck {
    QString key;
    QString wanted; // what lets the run start; with negate, what stops it
    bool negate;
    const char* line;
    QString words;
};

/// Reads the checks one after another, each only once the one before has passed, then starts.
void startAfter(BaseModule* block, XService* client, QList<StartCheck> checks) {
    if (checks.isEmpty()) {
        client->commandAsync(
            block->handler(), QStringLiteral("project.start"), nullptr, [block](Node* answer) {
                block->setBusy(false);
                if (xcustom::failed(answer, xcustom::Needs::Nothing))
                    refuse(block, "project start failed",
                           qtr("The test run did not start: %1.")
                               .arg(xcustom::answerWords(answer, block->context()->service())));
            });
        return;
    }
    const StartCheck check = checks.takeFirst();
    client->getAsync(
        block->handler(), check.key, QString(), nullptr, [block, client, check, checks](Node* answer) {
            // A reading that never came says nothing about the mode or the power.
            if (xcustom::failed(answer, xcustom::Needs::Value)) {
                block->setBusy(false);
                refuse(block, "project start failed",
                       qtr("The test run did not start: %1.").arg(xcustom::answerWords(answer, client)));
                return;
            }
            if ((answer->getString() == check.wanted) == check.negate) {
                block->setBusy(false);
                refuse(block, check.line, check.words);
                return;
            }
            startAfter(block, client, checks);
        });
}

} // namespace

void TestRunModule::start() {
    XService* client = context()->service();
    if (!client) {
        refuse(this, "project start failed", qtr("The test run did not start: there is no controller."));
        return;
    }
    if (isBusy())
        return;
    // A prepared move-to holds the program pointer on its own one-line routine: a run from there would move
    // the robot with no hand on the hold-to-run button.
    if (MotionSession::anyPrepared()) {
        refuse(this, "move-to prepared, can not start", qtr("A move-to is prepared: close it first."));
        return;
    }
    const QString howTo = qtr("Switch the controller to manual mode and power on.");
    setBusy(true);
    startAfter(this, client,
               {{QStringLiteral("sys.state"), QStringLiteral("busy"), true, "already running",
                 qtr("The test run did not start: another program is running on the controller.")},
                {QStringLiteral("sys.mode"), QStringLiteral("manual"), false, "auto mode, can not start",
                 qtr("The test run did not start: the controller is not in manual mode. %1").arg(howTo)},
                {QStringLiteral("sys.power"), QStringLiteral("on"), false, "power off, can not start",
                 qtr("The test run did not start: the power is off. %1").arg(howTo)}});
}

void TestRunModule::stop() {
    XService* client = context()->service();
    if (!client) {
        refuse(this, "project stop failed",
               qtr("The controller did not confirm the stop of the test run: %1.")
                   .arg(xcustom::answerWords(nullptr, client)));
        return;
    }
    // A fresh id, sent at once: a stop never waits behind another request, nor is it refused because an
    // earlier one still waits for its answer.
    client->commandAsync(handler(), QStringLiteral("project.stop"), nullptr, [this](Node* answer) {
        Node* result = xcustom::commandResult(answer, QStringLiteral("project.stop"));
        if (xcustom::failed(result, xcustom::Needs::Nothing))
            refuse(this, "project stop failed",
                   qtr("The controller did not confirm the stop of the test run: %1.")
                       .arg(xcustom::answerWords(result, context()->service())));
    });
}

bool TestRunModule::build() {
    return true;
}
