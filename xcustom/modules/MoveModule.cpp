/*
 * Implements the move block. Its first button opens a `MoveToDialog` for the point of waypoint 0.
 * Its second button, unless refused while locked, opens a `RefreshPostureDialog` to teach that
 * point again, which is why only button 1 counts as editing the document. `build()` turns each
 * waypoint into one controller move line under a comment line holding the block's tag.
 * `refreshState()` sets the icon, label, colour and speed/zone detail from the parameters. The
 * static name helpers convert speeds and zones between numbers and the texts that `MoveMcWidget`
 * lists and parses.
 */
#include <xcustom/MoveModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/MoveToDialog.h>
#include <xcustom/RefreshPostureDialog.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>

using vx::Node;
using xcustom::qtr;

namespace {

// Registers revision 2 of the "xcustom.move" kind during static initialisation; the stored flag is
// not read anywhere.
[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.move"), 2);

} // namespace

MoveModule::MoveModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        BlockContext* blocks = context();
        const DashboardDocument* document = blocks->document();
        auto* dialog = new MoveToDialog(param(), pointName(), blocks->service(),
                                        document ? document->openPath() : QString(), blocks->window());
        QObject::connect(dialog, &MoveToDialog::pointerCleared, blocks, &BlockContext::notify);
        dialog->show();
    });
    handler()->watchChanged(buttonNode(1)->c(QStringLiteral("clicked")), [this](Node*) {
        // Only the button that edits the document checks the lock, matching `editsDocument(1)`.
        if (refusedWhileLocked())
            return;
        const BlockContext* blocks = context();
        auto* dialog = new RefreshPostureDialog(false, pointName(), blocks->service(), blocks->window());
        dialog->show();
    });
}

bool MoveModule::editsDocument(int i) const {
    return i == 1; // "Update" teaches the block's point again
}

QString MoveModule::displayName() const {
    return qtr("Move");
}

QString MoveModule::speedName(int speed) {
    return QStringLiteral("v%1").arg(speed);
}

QString MoveModule::zoneName(int zone) {
    return zone == 0 ? QStringLiteral("fine") : QStringLiteral("z%1").arg(zone);
}

// Parses everything after the first character: "z50" gives 50, while "fine" or a bare "v" fails to
// parse and gives 0.
int MoveModule::numberOfName(const QString& name) {
    bool ok = false;
    const int n = name.mid(1).toInt(&ok, 10);
    return ok ? n : 0;
}

QString MoveModule::pointName() const {
    // A block with no waypoints gives an empty name.
    return xcustom::kindParamNode(this, QStringLiteral("waypoints"))
        ->c(0)
        ->c(QStringLiteral("name"))
        ->getString();
}

bool MoveModule::build() {
    const XNode p = xcustom::kindParam(this);
    QString text = QStringLiteral("// %1\n").arg(tag());
    // Zone 0 is a stop point: the controller language writes it "fine", as the block shows it.
    const QString motion = QStringLiteral("v%1, %2")
                               .arg(p.at(QStringLiteral("motion.speed")).getInt())
                               .arg(zoneName(p.at(QStringLiteral("motion.zone")).getInt()));
    const QString tool = QStringLiteral("tool0, wobj0");
    const QString type = p.at(QStringLiteral("type")).getString();
    for (Node* waypoint : xcustom::kindParamNode(this, QStringLiteral("waypoints"))->cmobjs()) {
        // A waypoint without "abs" counts as absolute.
        const bool abs = waypoint->c(QStringLiteral("abs"))->getBool(true);
        // MoveAbsJ goes to a joint target; the other motions take the point's Cartesian target, except
        // where the waypoint asks for the joint one.
        const bool jointTarget = (type == QLatin1String("j") && abs) || !abs;
        // Example: point "p1", type "j", abs true gives "p1_j" and the line "MoveAbsJ p1_j, v100,
        // z50, tool0, wobj0". Type "l" with abs true uses "p1_p", and abs false always uses
        // "p1_j".
        const QString target = waypoint->c(QStringLiteral("name"))->getString() +
                               (jointTarget ? QStringLiteral("_j") : QStringLiteral("_p"));
        QString format;
        // A waypoint whose block has an unknown or empty type is skipped, which leaves the script
        // with only its header line.
        if (type == QLatin1String("j"))
            format = abs ? QStringLiteral("MoveAbsJ %1, %2, %3\n") : QStringLiteral("MoveJ %1, %2, %3\n");
        else if (type == QLatin1String("l"))
            format = abs ? QStringLiteral("MoveAbsL %1, %2, %3\n") : QStringLiteral("MoveL %1, %2, %3\n");
        else if (type == QLatin1String("c"))
            format = abs ? QStringLiteral("MoveAbsC %1, %2, %3\n") : QStringLiteral("MoveC %1, %2, %3\n");
        else
            continue;
        text += format.arg(target, motion, tool);
    }
    return setScript(text);
}

void MoveModule::refreshState() {
    const XNode p = xcustom::kindParam(this);
    const QString type = p.at(QStringLiteral("type")).getString();
    QObject* changer = mobj();
    // The icon path is "move" followed by the type, such as "movel"; an empty type gives just
    // "move".
    XNode(graphics())
        .set(changer, QStringLiteral("graphics.label.icon.path"), QStringLiteral("move%1").arg(type));
    // With an unknown type, the label text and brush are set empty.
    QString label;
    QString colour;
    if (type == QLatin1String("j")) {
        label = qtr("MoveJ");
        colour = QStringLiteral("#66cc66");
    } else if (type == QLatin1String("l")) {
        label = qtr("MoveL");
        colour = QStringLiteral("#cc6666");
    } else if (type == QLatin1String("c")) {
        label = qtr("MoveC");
        colour = QStringLiteral("#6666cc");
    }
    XNode(graphics()).set(changer, QStringLiteral("graphics.label.text.str"), label);
    XNode(graphics()).set(changer, QStringLiteral("graphics.label.bkg.painter.brush"), colour);
    const int speed = p.at(QStringLiteral("motion.speed")).getInt();
    const int zone = p.at(QStringLiteral("motion.zone")).getInt();
    // For example, speed 100 with zone 0 reads "Speed v100 Stop here", and with zone 50 it reads
    // "Speed v100 Turning Zone z50".
    const QString detail =
        zone != 0 ? qtr("Speed v%1 Turning Zone %2").arg(speed).arg(QStringLiteral("z%1").arg(zone))
                  : qtr("Speed v%1 Stop here").arg(speed);
    XNode(graphics()).set(changer, QStringLiteral("detail"), detail);
}
