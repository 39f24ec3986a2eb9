/*
 * Implements the program-pointer block, whose button asks the controller to put the program
 * pointer on main or on a routine in a file beside the open document, without blocking the window.
 * run() marks the block busy for one asynchronous command, and on refusal or silence it logs and
 * notifies the operator. On success its continuation calls refreshPointer(), which asks the
 * controller to read the pointer back where its kind supports that. refreshState() sets the
 * button's text and the detail line from the stored type, and build() adds no script and returns
 * true.
 */
#include <xcustom/PPSetModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/KindHelpers.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QFileInfo>

#include <functional>

using vx::Node;
using xcustom::qtr;

namespace {

// Registers revision 1 under the kind's key during static initialisation; the bool itself is never
// read.
[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.ppset"), 1);

/*!
 * Runs \a key without holding the window, the block busy meanwhile; \a next runs once the controller took
 * it. A refusal or silence writes \a failure to the log and says \a words in the window.
 */
void run(BaseModule* block, const QString& key, Node* param, const QString& failure, const QString& words,
         const std::function<void()>& next) {
    // With no service the same failure path runs, and answerWords() gets no answer and no service
    // to phrase the reason from.
    XService* client = block->context()->service();
    if (!client) {
        xcustom::logError(failure);
        block->context()->notify(words.arg(xcustom::answerWords(nullptr, nullptr)));
        return;
    }
    // Busy is set before sending and cleared in the callback; the click handler returns early
    // while busy, so a second click cannot send a second command.
    block->setBusy(true);
    client->commandAsync(block->handler(), key, param, [block, failure, words, next](Node* answer) {
        block->setBusy(false);
        if (xcustom::failed(answer, xcustom::Needs::Nothing)) {
            xcustom::logError(failure);
            // The words carry a %1 for the controller's reason, e.g. "The program pointer is not
            // on main: %1." gets answerWords()' text there.
            block->context()->notify(words.arg(xcustom::answerWords(answer, block->context()->service())));
            return;
        }
        next();
    });
}

/// Reads the pointer back where the controller kind can; a kind that cannot has nothing to refresh.
void refreshPointer(BaseModule* block, const QString& success) {
    const QString key = QStringLiteral("project.pp.refresh");
    // A kind that cannot read the pointer back counts the set as done and logs success without a
    // second request.
    if (xcustom::kindCannot(block->context()->service(), key)) {
        xcustom::logInfo(success);
        return;
    }
    run(block, key, nullptr, QStringLiteral("pp refresh failed"),
        qtr("The controller did not read the program pointer back: %1."),
        [success] { xcustom::logInfo(success); });
}

} // namespace

PPSetModule::PPSetModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        if (isBusy())
            return;
        const XNode p = xcustom::kindParam(this);
        const QString type = p.at(QStringLiteral("type")).getString();
        if (type == QLatin1String("Main")) {
            xcustom::logInfo(QStringLiteral("begin pp to main"));
            // Checked before any request so that kinds without a main pointer get a hint toward
            // the function type instead of a generic refusal.
            if (xcustom::kindCannot(context()->service(), QStringLiteral("project.pp.main"))) {
                xcustom::logError(QStringLiteral("pp to main failed"));
                context()->notify(qtr("This controller kind cannot set the program pointer to main: use a "
                                      "program pointer to a function (main in its module file)."));
                return;
            }
            run(this, QStringLiteral("project.pp.main"), nullptr, QStringLiteral("pp to main failed"),
                qtr("The program pointer is not on main: %1."),
                [this] { refreshPointer(this, QStringLiteral("pp to main success")); });
        } else if (type == QLatin1String("Func")) {
            const DashboardDocument* document = context()->document();
            const QString dir = QFileInfo(document ? document->openPath() : QString()).absolutePath();
            // The routine path is relative to the document's folder, e.g. a document in /a/b with
            // routine.path "lib/m.mod" gives "/a/b/lib/m.mod".
            const QString path = dir + QLatin1Char('/') + p.at(QStringLiteral("routine.path")).getString();
            xcustom::logInfo(QStringLiteral("begin pp to func"));
            Node routine(QStringLiteral("routine"));
            routine.set(nullptr, QStringLiteral("path"), path, true);
            routine.set(nullptr, QStringLiteral("func"), p.at(QStringLiteral("routine.func")).getString(),
                        true);
            const QString func = routine.c(QStringLiteral("func"))->getString();
            run(this, QStringLiteral("project.pp.routine"), &routine, QStringLiteral("pp to func failed"),
                qtr("The program pointer is not on %1: %2.").arg(func, QStringLiteral("%1")),
                [this] { refreshPointer(this, QStringLiteral("pp to func success")); });
        }
    });
}

bool PPSetModule::build() {
    return true;
}

void PPSetModule::refreshState() {
    const QString type = xcustom::kindParam(this).at(QStringLiteral("type")).getString();
    QObject* changer = mobj();
    // The button reads "PPTo" plus the type, e.g. "PPToMain"; an empty type gives plain "PPTo".
    buttonNode(0)->set(changer, QStringLiteral("text.str"), QString(QStringLiteral("PPTo") + type), true);
    // A type outside the three leaves the detail line as it was.
    if (type == QLatin1String("Main"))
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("Program Pointer to Main"));
    else if (type == QLatin1String("Func"))
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("Program Pointer to Function"));
    else if (type == QLatin1String("Line"))
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("Program Pointer to Line"));
}
