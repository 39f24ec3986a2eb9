/*
 * Edits one stored point through six Cartesian and six joint spin boxes, filled from the
 * document's point, from a controller variable or from the robot's current posture. Controller
 * requests go out asynchronously through the client. A counter of outstanding requests makes
 * confirm and refresh wait until every answer is in. showValues keeps each value as read next to
 * its rounded display, so store can write back exact values for boxes nobody touched. Confirming
 * either hands a full copy of the point to the owning DashboardDocument as one table entry, or
 * writes a controller-only point back to its variable and accepts once the controller takes it.
 */
#include <xcustom/RefreshPostureDialog.h>

#include <xcustom/ControllerAnswers.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/Definitions.h>
#include <xcustom/DialogButtons.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/PostureShape.h>
#include <xcustom/WaitingControls.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/DoubleSpin.h>
#include <vexax/XService.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using vx::Node;

namespace {

constexpr double MillimetresPerMetre = 1000.0;
constexpr double DegreesPerRadian = 180.0 / M_PI;

// Three decimals and a symmetric range: the callers pass 100000 for positions, 360 for Cartesian
// angles and 3600 for joints.
zuno::DoubleSpin* spin(QWidget* parent, const QString& name, double range) {
    auto* box = new zuno::DoubleSpin(parent);
    box->setObjectName(name);
    box->setDecimals(3);
    box->setRange(-range, range);
    return box;
}

} // namespace

RefreshPostureDialog::RefreshPostureDialog(bool manual, const QString& name, XService* client,
                                           QWidget* parent)
    : xcustom::PostureDialogBase(parent)
    , m_client(client)
    , m_new(name.isEmpty())
    , m_points(vexa::m(QStringLiteral("xcustom.dashboard.define.point")))
    , m_posture(std::make_unique<Node>(QStringLiteral("backup"))) {
    setObjectName(QStringLiteral("RefreshPostureDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Refresh Posture"));

    // Three cases: an empty name gets the first free name, a name in the table edits that point,
    // and any other name is a controller variable held in an owned node.
    if (m_new) {
        m_ownPoint = std::make_unique<Node>(freePointName());
    } else if (m_points->hasCmobj(name)) {
        m_point = m_points->c(name);
        // A name from an older document that the controller cannot read: it can be given a new one here.
        m_renaming = !Definitions::pointNameProblem(name).isEmpty();
    } else {
        // A point that lives only in the controller: its variable of that name.
        m_ownPoint = std::make_unique<Node>(name);
    }
    // From here on m_point is never null: it is either the owned node or the table's node.
    if (m_ownPoint)
        m_point = m_ownPoint.get();

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    auto* cart = new QGroupBox(tr("Cartesian Positon"), this);
    cart->setObjectName(QStringLiteral("grbCart"));
    auto* jnt = new QGroupBox(tr("Joint Positon"), this);
    jnt->setObjectName(QStringLiteral("grbJnt"));
    auto* cartGrid = new QGridLayout(cart);
    auto* jntGrid = new QGridLayout(jnt);
    const QStringList cartLabels{tr("X (mm)"), tr("Y (mm)"), tr("Z (mm)"),
                                 tr("A (°)"),  tr("B (°)"),  tr("C (°)")};
    const QStringList cartNames{QStringLiteral("dspnX"), QStringLiteral("dspnY"), QStringLiteral("dspnZ"),
                                QStringLiteral("dspnA"), QStringLiteral("dspnB"), QStringLiteral("dspnC")};
    for (int i = 0; i < 6; ++i) {
        cartGrid->addWidget(new QLabel(cartLabels.at(i), cart), i, 0);
        m_cart.append(spin(cart, cartNames.at(i), i < 3 ? 100000.0 : 360.0));
        cartGrid->addWidget(m_cart.last(), i, 1);
        jntGrid->addWidget(new QLabel(tr("J%1 (°)").arg(i + 1), jnt), i, 0);
        m_joints.append(spin(jnt, QStringLiteral("dspnJ%1").arg(i + 1), 3600.0));
        jntGrid->addWidget(m_joints.last(), i, 1);
    }
    groups->addWidget(cart);
    groups->addWidget(jnt);
    layout->addLayout(groups);

    auto* row = new QHBoxLayout;
    m_lblName = new QLabel(m_point->name(), this);
    m_lblName->setObjectName(QStringLiteral("lblName"));
    // The name can be typed only for a new point or one being renamed; otherwise it is shown
    // read-only.
    m_lblName->setVisible(!m_new && !m_renaming);
    m_edtName = new QLineEdit(m_point->name(), this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtName->setVisible(m_new || m_renaming);
    auto* btnRefresh =
        new QPushButton(QIcon(QStringLiteral(":/xcustom/images/refresh.png")), QString(), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    m_edtTag = new QLineEdit(m_point->c(QStringLiteral("tag"))->getString(), this);
    m_edtTag->setObjectName(QStringLiteral("edtTag"));
    row->addWidget(m_lblName);
    row->addWidget(m_edtName);
    row->addWidget(btnRefresh);
    row->addWidget(new QLabel(QStringLiteral("✎"), this));
    row->addWidget(m_edtTag, 1);
    layout->addLayout(row);

    const xcustom::DialogButtons buttons = xcustom::addDialogButtons(this, layout);

    m_btnOk = buttons.ok;
    m_btnRefresh = btnRefresh;
    showValues(m_point);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons.ok, &QPushButton::clicked, this, &RefreshPostureDialog::work);
    connect(btnRefresh, &QPushButton::clicked, this, &RefreshPostureDialog::refresh);
    if (m_ownPoint && !m_new) {
        // The controller's variable shows once the controller has answered; until then nothing can be
        // confirmed over it.
        if (m_client) {
            // Raised before the request so that work and refresh return early until the callback
            // lowers it.
            setWaiting(true);
            m_client->getAsync(this, QStringLiteral("data.var"), name, m_ownPoint.get(), [this](Node*) {
                setWaiting(false);
                xcustom::toDashboardPosture(m_ownPoint.get());
                showValues(m_ownPoint.get());
            });
        }
    }
    // Without a client, or while the variable read above is still out, refresh returns without
    // doing anything.
    if (!manual)
        refresh();
}

// Calls come in pairs, true before a request and false in its callback; the pointer and buttons
// show waiting while the count is above zero.
void RefreshPostureDialog::setWaiting(bool waiting) {
    m_waiting += waiting ? 1 : -1;
    xcustom::showWaiting(m_waiting > 0, this, {m_btnOk, m_btnRefresh});
}

RefreshPostureDialog::~RefreshPostureDialog() = default;

// Reads the table afresh on each call and tries p0, p1, ... in order: with p0 and p1 taken, it
// returns p2.
QString RefreshPostureDialog::freePointName() {
    const Node* points = vexa::m(QStringLiteral("xcustom.dashboard.define.point"));
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("p%1").arg(i);
        if (!points->hasCmobj(name))
            return name;
    }
}

void RefreshPostureDialog::showValues(Node* node) {
    // The boxes show rounded values; what was read is kept, so a value nobody changed is stored exactly.
    m_shown.clear();
    // displayed is read back after setValue, so it is the box's rounded value: 0.1234567 m shows
    // as 123.457, while exact keeps 0.1234567.
    auto show = [this](zuno::DoubleSpin* box, double exact, double factor) {
        box->setValue(exact * factor);
        m_shown.insert(box, {exact, box->value()});
    };
    // Paths are trans.#0–#2 and rot.#0–#2 for the Cartesian boxes, and near.#0–#5 for the joints.
    for (int i = 0; i < 3; ++i)
        show(m_cart.at(i), node->r(QStringLiteral("trans.#%1").arg(i))->getDouble(), MillimetresPerMetre);
    for (int i = 0; i < 3; ++i)
        show(m_cart.at(3 + i), node->r(QStringLiteral("rot.#%1").arg(i))->getDouble(), DegreesPerRadian);
    for (int i = 0; i < 6; ++i)
        show(m_joints.at(i), node->r(QStringLiteral("near.#%1").arg(i))->getDouble(), DegreesPerRadian);
}

double RefreshPostureDialog::valueOf(zuno::DoubleSpin* box, double factor) const {
    const auto shown = m_shown.constFind(box);
    if (shown != m_shown.constEnd() && box->value() == shown->displayed)
        return shown->exact;
    return box->value() / factor;
}

void RefreshPostureDialog::store(Node* node) const {
    auto list = [this, node](const QString& name, const QList<zuno::DoubleSpin*>& boxes, int from,
                             double factor) {
        Node* target = vx::createNodeAt(node, name);
        target->setList(true);
        // The number written is the smaller of the boxes left from `from` and the limit: trans
        // gets 3 of 6, rot gets boxes 3–5, near gets all 6.
        for (int i = 0; i < boxes.size() - from && i < (name == QLatin1String("near") ? 6 : 3); ++i)
            target->set(nullptr, Node::mIndex(i), valueOf(boxes.at(from + i), factor), true);
        // A point read as a quaternion keeps only the three angles now shown.
        while (target->cmobjCount() > (name == QLatin1String("near") ? 6 : 3))
            target->remove(nullptr, target->last());
    };
    list(QStringLiteral("trans"), m_cart, 0, MillimetresPerMetre);
    list(QStringLiteral("rot"), m_cart, 3, DegreesPerRadian);
    list(QStringLiteral("near"), m_joints, 0, DegreesPerRadian);
}

// Only one refresh can be out at a time, and none while another request is pending.
void RefreshPostureDialog::refresh() {
    if (!m_client || m_waiting > 0)
        return;
    setWaiting(true);
    m_client->getAsync(this, QStringLiteral("sys.posture"), QString(), m_posture.get(), [this](Node* answer) {
        setWaiting(false);
        // m_posture keeps whatever the failed answer left, but the boxes keep their earlier
        // values.
        if (xcustom::failed(answer, xcustom::Needs::Value)) {
            xcustom::showMessage(
                this, false, tr("Refresh Posture"),
                tr("The robot's posture could not be read: the controller does not answer."));
            return;
        }
        xcustom::toDashboardPosture(m_posture.get());
        showValues(m_posture.get());
    });
}

void RefreshPostureDialog::work() {
    if (m_waiting > 0)
        return; // the values the controller is sending are not in yet
    // A new name is checked before anything is written: a refused name keeps the dialog open with the
    // reason, and an accepted dialog always has its point stored. A stored name the controller cannot read
    // may be kept while the values change; the build names it.
    const QString name = m_new || m_renaming ? m_edtName->text().trimmed() : m_point->name();
    // An unchanged stored name skips both checks, even when pointNameProblem would refuse it.
    if (m_new || name != m_point->name()) {
        const QString problem = Definitions::pointNameProblem(name);
        if (!problem.isEmpty()) {
            xcustom::showMessage(this, true, tr("Point Error"), problem);
            return;
        }
        if (m_points->hasCmobj(name)) {
            xcustom::showMessage(this, true, tr("Point Error"), tr("Point name exists!"));
            return;
        }
    }
    // A new point always takes the document path, even though it is also held in m_ownPoint.
    if (m_new || !m_ownPoint) {
        // The document's point: the dialog hands the values over, the document stores them as one step.
        Node stored(name);
        // The copy starts from the current point so that fields the dialog does not show survive;
        // tag, boxes and conf then overwrite their parts.
        stored.copyFrom(nullptr, m_point, true, true);
        stored.set(nullptr, QStringLiteral("tag"), m_edtTag->text(), true);
        store(&stored);
        Node* conf = m_posture->c(QStringLiteral("conf"));
        // conf comes only from the last successful refresh; without one, the point keeps its own.
        if (!conf->isEmptyMobj())
            vx::createNodeAt(&stored, QStringLiteral("conf"))->copyFrom(nullptr, conf, true, true);
        DashboardDocument* document = DashboardDocument::owning(m_points);
        QString why;
        // An empty old name makes storeTableEntry append; otherwise it replaces the entry under
        // the old name, renaming the blocks that use it.
        if (!document || !document->storeTableEntry(QStringLiteral("point"),
                                                    m_new ? QString() : m_point->name(), &stored, &why)) {
            xcustom::showMessage(
                this, true, tr("Point Error"),
                why.isEmpty() ? tr("The point %1 could not be stored in the document.").arg(name) : why);
            return;
        }
        // Afterwards point() returns the table's node under the stored name, and a second confirm
        // would edit it rather than add another.
        m_ownPoint.reset();
        m_point = m_points->c(name);
        m_new = false;
        m_renaming = false;
        accept();
        return;
    }
    // Here m_point is the owned controller variable, so these writes only touch the copy that is
    // sent.
    m_point->set(this, QStringLiteral("tag"), m_edtTag->text(), true);
    store(m_point);
    Node* conf = m_posture->c(QStringLiteral("conf"));
    if (!conf->isEmptyMobj())
        vx::createNodeAt(m_point, QStringLiteral("conf"))->copyFrom(this, conf, true, true);
    // The controller's point: it goes back to the controller, not into the document.
    m_point->set(this, QStringLiteral("name"), m_point->name(), true);
    auto refused = [this] {
        xcustom::showMessage(this, false, tr("Refresh Posture"),
                             tr("The point could not be written to the controller."));
    };
    if (!m_client) {
        refused();
        return;
    }
    // The dialog stays until the controller took the point: a refusal leaves the values to try again.
    setWaiting(true);
    m_client->setAsync(this, QStringLiteral("data.var"), m_point->name(), m_point,
                       [this, refused](Node* answer) {
                           setWaiting(false);
                           if (xcustom::failed(answer, xcustom::Needs::Value))
                               refused();
                           else
                               accept();
                       });
}
