/*
 * Implements the pallet block: it shows the pallet's pattern and the slot the controller fills
 * next, opens the calibration dialog from button 0 and resets the controller's slot counter from
 * button 1. A timer polls the controller's variables every CounterPollMs, but only while the block
 * sits on a visible view. readCounter() picks this pallet's counter out of the data under VarKey
 * and redraws only when the slot changed. Reachability, held in m_reachable, gates both polling
 * and reading and dims the block when false. programText() checks calibration and the name and
 * lets PalletPattern write the text that build() hands on as the block's script.
 */
#include <xcustom/PalletModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/CalibrationDialog.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/Definitions.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/PalletPattern.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>
#include <memory>

using vx::Node;
using xcustom::qtr;

namespace {

[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.pallet"), 1);

// The service key under which the controller's variables are read, posted for a fresh read and set
// by the reset.
const QString VarKey = QStringLiteral("data.var");

// A pallet counts as calibrated once its "corners.origin" entry is not an empty node.
bool calibrated(const Node* param) {
    return !param->c(QStringLiteral("corners"))->c(QStringLiteral("origin"))->isEmptyMobj();
}

} // namespace

bool PalletModule::editsDocument(int i) const {
    // Only button 0, the calibration, edits the document; the reset only touches the controller.
    return i == 0; // the calibration changes the pallet's pattern
}

PalletModule::PalletModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent)
    , m_poll(std::make_unique<QTimer>()) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        if (refusedWhileLocked())
            return;
        BlockContext* blocks = context();
        auto* dialog = new CalibrationDialog(mobj(), blocks->service(), blocks->window());
        // The dialog gets the last slot the controller reported, 0 when unknown.
        dialog->setNextSlot(nextSlot());
        QObject::connect(dialog, &CalibrationDialog::notice, blocks, &BlockContext::notify);
        dialog->show();
    });
    handler()->watchChanged(buttonNode(1)->c(QStringLiteral("clicked")), [this](Node*) { resetCounter(); });
    m_poll->setInterval(CounterPollMs);
    QObject::connect(m_poll.get(), &QTimer::timeout, [this] { pollCounter(); });
    m_poll->start();
    // Besides the periodic timer, one poll runs on the next pass of the event loop so the first
    // count does not wait a full period; it is tied to the timer, so it is dropped if the timer is
    // gone first.
    QTimer::singleShot(0, m_poll.get(), [this] { pollCounter(); });
}

PalletModule::~PalletModule() = default;

void PalletModule::contextChanged() {
    // Whoever reads the controller's variables, the block shows the counter they bring.
    if (!watchController(
            VarKey, [this] { readCounter(); },
            [this](bool reachable) {
                // A count read from the controller before it went away is not its count now.
                m_reachable = reachable;
                m_nextSlot = 0;
                refresh();
                // pollCounter() asks again at once, so a controller that came back shows its count
                // without waiting for the timer.
                pollCounter();
            }))
        return;
    // Otherwise reachability is taken from the service now, and the block redraws only when it
    // changed.
    const bool reachable = xcustom::controllerReachable(context()->service());
    if (reachable != m_reachable) {
        m_reachable = reachable;
        refresh();
    }
}

QString PalletModule::displayName() const {
    return qtr("Pallet");
}

QString PalletModule::palletName() const {
    return param()->c(QStringLiteral("name"))->getString();
}

void PalletModule::pollCounter() {
    XService* client = context()->service();
    // No poll without a service, while unreachable, or for an unnamed or uncalibrated pallet,
    // since there is no counter to ask about.
    if (!client || !m_reachable || palletName().isEmpty() || !calibrated(param()))
        return;
    // Only a pallet someone can see asks: a hundred pages of pallets must not load the controller.
    const QGraphicsScene* shown = scene();
    bool visible = false;
    // Shown means the item is visible in a scene and at least one of that scene's views is
    // visible.
    if (shown && isVisible()) {
        for (const QGraphicsView* view : shown->views())
            visible = visible || view->isVisible();
    }
    if (!visible)
        return;
    // The answer to the last read, then the next read: the count shows at most one period late.
    readCounter();
    client->post(nullptr, VarKey);
}

void PalletModule::readCounter() {
    XService* client = context()->service();
    if (!client || !m_reachable)
        return;
    // The counter's name comes from PalletPattern::counterName(), the same function the reset
    // uses, so both address the same controller variable.
    const Node* counter = client->dataNode(VarKey)->c(PalletPattern::counterName(palletName()));
    bool ok = false;
    // A missing or non-numeric value counts as 0, meaning unknown: "7" gives slot 7, "" gives 0.
    const int slot = counter->c(QStringLiteral("value"))->getString().toInt(&ok);
    const int next = ok ? slot : 0;
    // An unchanged slot skips refresh(), so a once-a-second poll does not redraw a steady pallet.
    if (next == m_nextSlot)
        return;
    m_nextSlot = next;
    refresh();
}

void PalletModule::resetCounter(const std::function<void(bool)>& done) {
    const QString name = palletName();
    XService* client = context()->service();
    auto refused = [this, name](const Node* answer) {
        const int code = xcustom::answerCode(answer);
        // Code -2 gets its own message, telling the operator to build the dashboard first; any
        // other code is phrased by codeWords().
        context()->notify(
            code == -2
                ? qtr("The controller does not know the pallet %1 yet: build the dashboard first.").arg(name)
                : qtr("The pallet %1 was not reset to its first slot: %2.")
                      .arg(name, xcustom::codeWords(code, context()->service())));
    };
    // With no service the operator is told and done hears false; while busy, done hears false
    // silently.
    if (!client || isBusy()) {
        if (!client)
            refused(nullptr);
        if (done)
            done(false);
        return;
    }
    // Shared so the callback, which captures it, keeps the node alive until the answer arrives.
    auto value = std::make_shared<Node>(PalletPattern::counterName(name));
    value->set(nullptr, QStringLiteral("value"), QStringLiteral("1"), true);
    setBusy(true);
    client->setAsync(handler(), VarKey, value->name(), value.get(),
                     [this, client, value, refused, done](Node* answer) {
                         setBusy(false);
                         const bool ok = !xcustom::failed(answer, xcustom::Needs::Nothing);
                         if (!ok) {
                             refused(answer);
                         } else {
                             // The slot is set to 1 without waiting for a read, then a fresh read
                             // of the variables is posted to confirm it.
                             m_nextSlot = 1;
                             refresh();
                             client->post(nullptr, VarKey);
                         }
                         if (done)
                             done(ok);
                     });
}

QString PalletModule::programText(const Node* entry, QString* error) {
    const Node* p = entry->c(QStringLiteral("param"));
    // An uncalibrated pallet returns empty text and leaves *error untouched, so an empty text with
    // no error means nothing to build.
    if (!calibrated(p))
        return QString();
    const QString name = p->c(QStringLiteral("name"))->getString();
    // The name must be a valid controller name and leave six characters of MaxNameLength free.
    if (!Definitions::isControllerName(name) || name.size() > Definitions::MaxNameLength - 6) {
        *error = qtr("The pallet name \"%1\" cannot name its program: use letters, digits and '_', starting "
                     "with a "
                     "letter, at most %2 characters.")
                     .arg(name)
                     .arg(Definitions::MaxNameLength - 6);
        return QString();
    }
    QString reason;
    const QString text = PalletPattern::fromParam(p).programText(name, &reason);
    // PalletPattern signals failure with empty text and explains it through reason.
    if (text.isEmpty())
        *error = qtr("The pallet %1 cannot be built: %2").arg(name, reason);
    return text;
}

bool PalletModule::build() {
    // Calibration is checked here first, so the silent empty case of programText() never reaches
    // the script and an empty text always comes with an error.
    if (!calibrated(param()))
        return setLog(qtr("Calibrate the pallet first."));
    QString error;
    const QString text = programText(mobj(), &error);
    return text.isEmpty() ? setLog(error) : setScript(text);
}

void PalletModule::refreshState() {
    QObject* changer = mobj();
    const PalletPattern pattern = PalletPattern::fromParam(param());
    QString detail;
    if (!calibrated(param())) {
        detail = qtr("Not calibrated: press Calibrate");
    } else {
        // A slot of 0 shows the unknown placeholder; e.g. a 3 × 4 × 2 pattern with slot 5 reads "3
        // × 4 × 2, next slot 5 of" followed by slotCount().
        const QString next = m_nextSlot > 0 ? QString::number(m_nextSlot) : xcustom::unknownValue();
        detail = qtr("%1 × %2 × %3, next slot %4 of %5")
                     .arg(pattern.rows)
                     .arg(pattern.columns)
                     .arg(pattern.layers)
                     .arg(next)
                     .arg(pattern.slotCount());
    }
    XNode(graphics()).set(changer, QStringLiteral("detail"), detail);
    // While the controller is unreachable the block is drawn at UnknownOpacity.
    setOpacity(m_reachable ? 1.0 : xcustom::UnknownOpacity);
}
