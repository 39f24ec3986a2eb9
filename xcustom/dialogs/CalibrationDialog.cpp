/*
 * Edits a pallet pattern in a non-modal window and writes it into the block entry's "param". The
 * form is the source of truth: every edit runs showPattern, which reads the form into m_pattern,
 * relabels the corners and redraws the view and problem list, while taught corners live only in
 * m_pattern. Teaching and confirming each send one asynchronous controller request; m_waiting
 * blocks a second one, and setWaiting greys Ok and the Teach buttons until the answer arrives.
 * Confirming checks problems and the name, has the controller check that every slot and approach
 * point is reachable, and only then stores through the owning document as one undoable edit.
 */
#include <xcustom/CalibrationDialog.h>

#include <xcustom/BaseModule.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/Definitions.h>
#include <xcustom/PalletView.h>
#include <xcustom/PostureShape.h>
#include <xcustom/WaitingControls.h>

#include <vexax/XService.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using vx::Node;

namespace {

// Form lengths are in millimetres and the pattern's in metres; readForm divides by this, and the
// constructor multiplies.
constexpr double MillimetresPerMetre = 1000.0;
const QString ReachCommand = QStringLiteral("sys.calc.reach");

// Text for corner which: "not taught" until it is taught, else its position in millimetres to one
// decimal.
QString cornerText(const PalletPattern& p, int which) {
    if (!p.taught[which])
        return CalibrationDialog::tr("not taught");
    // Tenths of a millimetre, and a plain 0 for what rounds to it: "-0.0" reads as a fault.
    auto mm = [](double metres) {
        // E.g. -0.00004 m gives round(-0.4) / 10, a negative zero; it compares equal to 0.0, so
        // 0.0 is printed instead.
        const double tenths = std::round(metres * MillimetresPerMetre * 10.0) / 10.0;
        return QString::number(tenths == 0.0 ? 0.0 : tenths, 'f', 1);
    };
    const Eigen::Vector3d& v = p.corner[which];
    return CalibrationDialog::tr("X %1  Y %2  Z %3 mm").arg(mm(v.x()), mm(v.y()), mm(v.z()));
}

// Three numbers in x, y, z order, the form the reach request uses for both positions and
// rotations.
QVariantList listOf(const Eigen::Vector3d& v) {
    return {v.x(), v.y(), v.z()};
}

} // namespace

// m_pattern starts from the stored param, but the showPattern call at the end overwrites its form
// fields with the form's clamped values; corners, rotation and near are kept.
CalibrationDialog::CalibrationDialog(Node* entry, XService* client, QWidget* parent)
    : xcustom::PostureDialogBase(parent)
    , m_entry(entry)
    , m_client(client)
    , m_pattern(PalletPattern::fromParam(entry->c(QStringLiteral("param")))) {
    setObjectName(QStringLiteral("CalibrationDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the operator jogs the robot to each corner with the jog panel while it is open.
    setModal(false);
    setWindowTitle(tr("Pallet Calibration"));

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* form = new QFormLayout;
    columns->addLayout(form);
    const Node* param = entry->c(QStringLiteral("param"));
    m_edtName = new QLineEdit(param->c(QStringLiteral("name"))->getString(), this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(tr("Name"), m_edtName);
    auto spin = [this, form](const char* name, const QString& label, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // Counts range over 1..MaxCount; the qMax(1, ...) below shows a stored 0 as 1, and the
        // first showPattern writes that 1 back into m_pattern.
        box->setRange(1, PalletPattern::MaxCount);
        box->setValue(value);
        form->addRow(label, box);
        return box;
    };
    m_spnRows = spin("spnRows", tr("Rows"), qMax(1, m_pattern.rows));
    m_spnColumns = spin("spnColumns", tr("Columns"), qMax(1, m_pattern.columns));
    m_spnLayers = spin("spnLayers", tr("Layers"), qMax(1, m_pattern.layers));
    auto length = [this, form](const char* name, const QString& label, double metres) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // The range is 0 to 2000 mm at 0.1 mm steps: a stored 0.12345 m shows as 123.5 mm and is
        // read back as 0.1235 m, and longer values are clamped to 2000.
        box->setRange(0.0, 2000.0);
        box->setDecimals(1);
        box->setSuffix(tr(" mm"));
        box->setValue(metres * MillimetresPerMetre);
        form->addRow(label, box);
        return box;
    };
    m_dspnLayerHeight = length("dspnLayerHeight", tr("Layer height"), m_pattern.layerHeight);
    m_dspnApproach = length("dspnApproach", tr("Approach height"), m_pattern.approach);
    m_cmbOrder = new QComboBox(this);
    m_cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    m_cmbOrder->setView(new QListView(m_cmbOrder));
    // readForm matches the item data ("column"), not the translated caption.
    m_cmbOrder->addItem(tr("Row first"), QStringLiteral("row"));
    m_cmbOrder->addItem(tr("Column first"), QStringLiteral("column"));
    // Any order other than ColumnFirst selects Row first.
    m_cmbOrder->setCurrentIndex(m_pattern.order == PalletPattern::Order::ColumnFirst ? 1 : 0);
    form->addRow(tr("Order in a layer"), m_cmbOrder);
    m_spnSpeed = new QSpinBox(this);
    m_spnSpeed->setObjectName(QStringLiteral("spnSpeed"));
    // A stored speed of 0 shows as 1 mm/s and is read back as 1.
    m_spnSpeed->setRange(1, 5000);
    m_spnSpeed->setSuffix(tr(" mm/s"));
    m_spnSpeed->setValue(qMax(1, m_pattern.speed));
    form->addRow(tr("Speed"), m_spnSpeed);

    m_view = new PalletView(this);
    // Stretch 1 gives the top view the width the form leaves over.
    columns->addWidget(m_view, 1);

    auto* corners = new QGroupBox(tr("Corners, taught from the robot"), this);
    corners->setObjectName(QStringLiteral("grbCorners"));
    auto* grid = new QGridLayout(corners);
    const QString captions[PalletPattern::CornerCount] = {
        tr("Origin (first slot)"), tr("End of the first row"), tr("End of the first column"),
        tr("Far corner (check)")};
    // Object-name suffixes, in the same order as the captions and the PalletPattern::Corner
    // indices.
    const char* const names[PalletPattern::CornerCount] = {"Origin", "RowEnd", "ColumnEnd", "Check"};
    for (int i = 0; i < PalletPattern::CornerCount; ++i) {
        grid->addWidget(new QLabel(captions[i], corners), i, 0);
        m_corners[i] = new QLabel(corners);
        m_corners[i]->setObjectName(QStringLiteral("lbl%1").arg(QLatin1String(names[i])));
        grid->addWidget(m_corners[i], i, 1);
        m_teach[i] = new QPushButton(tr("Teach"), corners);
        m_teach[i]->setObjectName(QStringLiteral("btnTeach%1").arg(QLatin1String(names[i])));
        m_teach[i]->setToolTip(tr("Takes the robot's tool centre point as it stands now."));
        grid->addWidget(m_teach[i], i, 2);
        // i is captured by value, so each button teaches its own corner.
        connect(m_teach[i], &QPushButton::clicked, this, [this, i] { teach(i); });
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(corners);

    m_lblProblems = new QLabel(this);
    m_lblProblems->setObjectName(QStringLiteral("lblProblems"));
    m_lblProblems->setWordWrap(true);
    m_lblProblems->setStyleSheet(QStringLiteral("color: #d04040;"));
    layout->addWidget(m_lblProblems);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    m_btnOk = buttons->button(QDialogButtonBox::Ok);
    // Ok runs work() instead of accepting; the dialog closes only from store(), after the checks
    // and the controller's answer.
    connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDialog::work);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Any edit reruns showPattern, which rereads the whole form, so m_pattern follows the form.
    for (QSpinBox* box : {m_spnRows, m_spnColumns, m_spnLayers, m_spnSpeed})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &CalibrationDialog::showPattern);
    for (QDoubleSpinBox* box : {m_dspnLayerHeight, m_dspnApproach})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &CalibrationDialog::showPattern);
    connect(m_cmbOrder, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CalibrationDialog::showPattern);

    // Fills the corner labels, view and problem list once, and syncs m_pattern with the form.
    showPattern();
}

// Only the view marks the slot; m_pattern is unchanged.
void CalibrationDialog::setNextSlot(int slot) {
    m_view->setNextSlot(slot);
}

void CalibrationDialog::readForm() {
    m_pattern.rows = m_spnRows->value();
    m_pattern.columns = m_spnColumns->value();
    m_pattern.layers = m_spnLayers->value();
    m_pattern.layerHeight = m_dspnLayerHeight->value() / MillimetresPerMetre;
    m_pattern.approach = m_dspnApproach->value() / MillimetresPerMetre;
    m_pattern.speed = m_spnSpeed->value();
    m_pattern.order = m_cmbOrder->currentData().toString() == QLatin1String("column")
                          ? PalletPattern::Order::ColumnFirst
                          : PalletPattern::Order::RowFirst;
}

// A corner the pattern does not need shows "not needed" and its Teach stays disabled; a needed one
// is enabled only while no request is out. Problems are shown one per line.
void CalibrationDialog::showPattern() {
    readForm();
    for (int i = 0; i < PalletPattern::CornerCount; ++i) {
        const bool needed = m_pattern.needs(PalletPattern::Corner(i));
        m_corners[i]->setText(needed ? cornerText(m_pattern, i) : tr("not needed"));
        m_teach[i]->setEnabled(needed && !m_waiting);
    }
    m_view->setPattern(m_pattern);
    m_lblProblems->setText(m_pattern.problems().join(QLatin1Char('\n')));
}

QString CalibrationDialog::problemText() const {
    return m_lblProblems->text();
}

// m_waiting is set before showPattern, so the Teach buttons are enabled by the new state.
void CalibrationDialog::setWaiting(bool waiting) {
    m_waiting = waiting;
    xcustom::showWaiting(waiting, this, {m_btnOk}); // the Teach buttons follow in showPattern()
    showPattern();
}

// Reads through the QPointer copy: a null client means either no controller or one already
// destroyed.
void CalibrationDialog::teach(int which) {
    XService* client = m_client;
    if (!client) {
        m_lblProblems->setText(tr("The robot's posture could not be read: the controller does not answer."));
        return;
    }
    // Only one request at a time; a click while waiting does nothing.
    if (m_waiting)
        return;
    setWaiting(true);
    // Shared, so the callback keeps the answer node alive until it runs, after teach() has
    // returned.
    auto posture = std::make_shared<Node>(QStringLiteral("posture"));
    client->getAsync(this, QStringLiteral("sys.posture"), QString(), posture.get(),
                     [this, which, posture](Node*) {
                         // Waiting ends before the corner is read, so even a failed answer frees
                         // the buttons.
                         setWaiting(false);
                         takeCorner(which, posture.get());
                     });
}

// Refuses an answer whose request failed or whose position lacks exactly three coordinates, and
// leaves the corner as it was.
void CalibrationDialog::takeCorner(int which, Node* posture) {
    const Node* trans = posture->c(QStringLiteral("trans"));
    if (xcustom::failed(posture, xcustom::Needs::Value) || trans->cmobjs().size() != 3) {
        m_lblProblems->setText(tr("The robot's posture could not be read: the controller does not answer."));
        return;
    }
    // The posture is converted in place before any value is read from it.
    xcustom::toDashboardPosture(posture);
    m_pattern.corner[which] = {trans->c(0)->getDouble(), trans->c(1)->getDouble(), trans->c(2)->getDouble()};
    m_pattern.taught[which] = true;
    // Only the origin also records the orientation, which reachRequest uses for every slot, and
    // the joint values in near; the other corners give a position only.
    if (which == PalletPattern::Origin) {
        const Node* rot = posture->c(QStringLiteral("rot"));
        m_pattern.rotation = {rot->c(0)->getDouble(), rot->c(1)->getDouble(), rot->c(2)->getDouble()};
        // Cleared first, so a re-taught origin does not append to the previous joint values.
        m_pattern.near.clear();
        for (const Node* joint : posture->c(QStringLiteral("near"))->cmobjs())
            m_pattern.near.append(joint->getDouble());
    }
    showPattern();
}

QVariantMap CalibrationDialog::reachRequest() const {
    // Every slot and the point above it, in the origin's orientation, as the built program goes there.
    QVariantList targets;
    const QVariantList rot = listOf(m_pattern.rotation);
    // The approach offset is the pattern's up direction scaled by the approach height in metres.
    const Eigen::Vector3d above = m_pattern.up() * m_pattern.approach;
    // Slots are 1-based; slot k gives targets 2(k-1) and 2(k-1)+1, so 12 slots make 24 targets.
    for (int k = 1; k <= m_pattern.slotCount(); ++k) {
        for (const Eigen::Vector3d& at :
             {m_pattern.position(k), Eigen::Vector3d(m_pattern.position(k) + above)})
            targets.append(QVariantMap{{QStringLiteral("trans"), listOf(at)}, {QStringLiteral("rot"), rot}});
    }
    return QVariantMap{{QStringLiteral("targets"), targets}};
}

// A failed request, or an answer with no "unreachable" list, is not a refusal: it fills *unchecked
// and returns empty, so the pallet is still stored.
QString CalibrationDialog::reachProblem(Node* answer, QString* unchecked) const {
    Node* result = xcustom::commandResult(answer, ReachCommand);
    const Node* unreachable = result->c(QStringLiteral("unreachable"));
    if (xcustom::failed(result, xcustom::Needs::Value) || unreachable->isEmptyMobj()) {
        *unchecked = tr("The robot's reach was not checked (%1): the pallet is stored unchecked.")
                         .arg(xcustom::answerWords(result, m_client));
        return QString();
    }
    const QList<Node*> indices = unreachable->cmobjs();
    // An empty list means every target is reachable.
    if (indices.isEmpty())
        return QString();
    // Only the first unreachable target is named, while the count covers all of them. E.g. first =
    // 5 gives slot 5 / 2 + 1 = 3, and since 5 is odd, the approach above slot 3.
    const int first = indices.first()->getInt();
    const QString slot = m_pattern.describe(first / 2 + 1);
    // The targets go in pairs: a slot, then the point above it.
    return (first % 2 == 0
                ? tr("The robot cannot reach %1; %n target(s) of the pallet are out of reach.", nullptr,
                     indices.size())
                : tr("The robot cannot reach the approach above %1; %n target(s) of the pallet are out of "
                     "reach.",
                     nullptr, indices.size()))
        .arg(slot);
}

void CalibrationDialog::work() {
    if (m_waiting)
        return;
    // Rereads the form so the checks below see what is typed now.
    showPattern();
    const QString name = m_edtName->text().trimmed();
    // Pattern problems and a bad name are shown together, the name's message first.
    QStringList refused = m_pattern.problems();
    if (!Definitions::isControllerName(name) || name.size() > Definitions::MaxNameLength - 6)
        refused.prepend(
            tr("The name must be letters, digits and '_', start with a letter and have at most %1 "
               "characters.")
                .arg(Definitions::MaxNameLength - 6));
    if (!refused.isEmpty()) {
        m_lblProblems->setText(refused.join(QLatin1Char('\n')));
        return;
    }
    XService* client = m_client;
    // Without a controller the pattern is stored at once, unchecked, and the dashboard is told.
    if (!client) {
        emit notice(tr("There is no controller to check the robot's reach."));
        store(name);
        return;
    }
    // The controller checks the reach; the dialog stays usable meanwhile and stores once it has answered.
    setWaiting(true);
    Node request(QStringLiteral("param"));
    request.importFromVariant(nullptr, reachRequest(), true, true, false);
    // What is stored is the pattern the controller checked, whatever was typed meanwhile.
    const PalletPattern checked = m_pattern;
    // name and checked are captured by value, so edits made while waiting do not change what is
    // stored.
    client->commandAsync(this, ReachCommand, &request, [this, name, checked](Node* answer) {
        // This must come before m_pattern is restored, because setWaiting runs showPattern, which
        // reads the form into m_pattern.
        setWaiting(false);
        m_pattern = checked;
        QString unchecked;
        const QString reach = reachProblem(answer, &unchecked);
        // A reach refusal keeps the dialog open with the reason, and nothing is stored.
        if (!reach.isEmpty()) {
            m_lblProblems->setText(reach);
            return;
        }
        if (!unchecked.isEmpty())
            emit notice(unchecked);
        store(name);
    });
}

// Writes the name and pattern into the entry's param, through the owning document's undoable edit
// when there is one, then refreshes the block and closes.
void CalibrationDialog::store(const QString& name) {
    auto write = [this, name] {
        Node* param = m_entry->c(QStringLiteral("param"));
        // An empty param is set anew on the entry and fetched again, so the writes below go to the
        // node the entry now holds.
        if (param->isEmptyMobj()) {
            m_entry->set(this, QStringLiteral("param"), QVariant(), true);
            param = m_entry->c(QStringLiteral("param"));
        }
        param->set(this, QStringLiteral("name"), name, true);
        m_pattern.store(param, this);
    };
    // A block of the open document changes through it, as one step that undo takes back; the document
    // refuses while it is locked, and says so.
    if (DashboardDocument* document = DashboardDocument::owning(m_entry)) {
        // write runs inside editBlock; false means nothing was written, and the dialog stays open
        // saying why.
        if (!document->editBlock(m_entry, tr("Calibrate pallet %1").arg(name), write)) {
            m_lblProblems->setText(document->isLocked() ? DashboardDocument::lockedText()
                                                        : tr("The pallet is no longer in the document."));
            return;
        }
    } else {
        write();
    }
    // The block behind the entry's "_p.ref", when there is one, redraws from the new param.
    if (BaseModule* block = BaseModule::fromValue(m_entry->r(QStringLiteral("_p.ref"))->get()))
        block->refresh();
    // Reached only after a successful write.
    accept();
}
