/*
 * Drives a block for one digital signal of the controller: it shows the signal's name and state,
 * and its button writes the opposite state. A click sends an asynchronous write, and while that
 * write is pending further clicks are ignored. A refused write raises a notice; an accepted one
 * updates the stored value and `m_live`. On a context change the block watches the controller, and
 * on every (re)connection it forgets the known state and asks for the states again. `readLive()`
 * takes the answer into `m_live`, and `refreshState()` renders from `m_live`, `m_reachable` and
 * the stored parameters.
 */
#include <xcustom/IoModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/KindHelpers.h>

#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QTimer>

using vx::Node;
using xcustom::qtr;

namespace {

// The same key addresses the write, the request for all states and the data node that `readLive()`
// reads the answer from.
const QString IoKey = QStringLiteral("device.io");

} // namespace

IoModule::IoModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        const XNode p = xcustom::kindParam(this);
        // What the controller said last, else what the document stored.
        const int value = m_live >= 0 ? m_live : p.at(QStringLiteral("value")).getInt();
        const QString name = p.at(QStringLiteral("name")).getString();
        // The click asks for the opposite state: a known value of 0 sends 1, and any other value
        // (1, or a stray 5) sends 0.
        const int target = value == 0 ? 1 : 0;
        XService* client = context()->service();
        // Without a client nothing is sent, and a click while a write is still pending is dropped.
        if (!client || isBusy())
            return;
        setBusy(true);
        client->setAsync(handler(), IoKey, name, QVariant(target), [this, name, target](Node* answer) {
            setBusy(false);
            // A refused or unanswered write changes nothing: the block keeps showing the state it knows.
            if (xcustom::failed(answer, xcustom::Needs::Nothing)) {
                // Code -2 gets its own message naming the signal; any other code is worded through
                // the service.
                const int code = xcustom::answerCode(answer);
                context()->notify(code == -2
                                      ? qtr("The controller has no signal %1.").arg(name)
                                      : qtr("The signal %1 was not switched: %2.")
                                            .arg(name, xcustom::codeWords(code, context()->service())));
                return;
            }
            // The document's value follows each accepted write, so a block with no controller
            // service still shows the last state switched.
            param()->set(mobj(), QStringLiteral("value"), target, true);
            m_live = target;
            refreshState();
            update();
        });
    });
}

void IoModule::contextChanged() {
    // The controller's signal is watched from the first scene that brings a client on.
    if (!watchController(
            IoKey, [this] { readLive(); }, [this](bool reachable) { connectionChanged(reachable); }))
        return;
    // The view is only refreshed when reachability differs from what the block last knew.
    const bool reachable = xcustom::controllerReachable(context()->service());
    if (reachable != m_reachable) {
        m_reachable = reachable;
        refresh();
    }
    // This runs once control is back in the event loop, and with `handler()` as context it is
    // dropped if the handler is gone first.
    QTimer::singleShot(0, handler(),
                       [this] { connectionChanged(xcustom::controllerReachable(context()->service())); });
}

void IoModule::connectionChanged(bool reachable) {
    // Whatever was known before belongs to the controller as it was: a restarted one starts afresh.
    m_reachable = reachable;
    // With `m_live` at -1, `refreshState()` falls back to the stored value until the posted read
    // is answered and `readLive()` fills `m_live` again.
    m_live = -1;
    if (reachable)
        if (XService* client = context()->service())
            client->post(nullptr, IoKey);
    refresh();
}

void IoModule::readLive() {
    XService* client = context()->service();
    if (!client || !m_reachable)
        return;
    const Node* signal =
        client->dataNode(IoKey)->c(xcustom::kindParam(this).at(QStringLiteral("name")).getString());
    if (!signal->hasValue())
        return;
    // Any answer other than 1 counts as off, so 2 becomes 0.
    const int live = signal->getInt() == 1 ? 1 : 0;
    // An unchanged state does not trigger a redraw.
    if (live == m_live)
        return;
    m_live = live;
    refresh();
}

void IoModule::refreshState() {
    const XNode p = xcustom::kindParam(this);
    const QString name = p.at(QStringLiteral("name")).getString();
    const bool on = m_live >= 0 ? m_live == 1 : p.at(QStringLiteral("value")).getInt() == 1;
    QObject* changer = mobj();
    XNode(graphics()).set(changer, QStringLiteral("default_tag"), qtr("Current Name : %1").arg(name));
    // While the controller is unreachable the state reads as unknown, whatever `on` holds.
    XNode(graphics())
        .set(changer, QStringLiteral("detail"),
             qtr("Current Status : %1")
                 .arg(!m_reachable ? xcustom::unknownValue()
                      : on         ? qtr("ON")
                                   : qtr("OFF")));
    setOpacity(m_reachable ? 1.0 : xcustom::UnknownOpacity);
    // The button names what a click does.
    buttonNode(0)->set(changer, QStringLiteral("text.str"), on ? qtr("OFF") : qtr("ON"), true);
}
