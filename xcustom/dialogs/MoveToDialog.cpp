/*
 * Lets the operator move the robot to a document point by holding a button, with the dialog as a
 * front end to its MotionSession. The first page gathers move type, speed and an optional offset
 * into a Choice. Confirm asks the session to prepare, and the session's prepared signal switches
 * to the monitor page, which shows the current, target and offset value of each axis. On that page
 * Start is held to move and released to stop. Going back, hiding, losing activation, closing and
 * destruction each release or leave the session.
 */
#include <xcustom/MoveToDialog.h>

#include <xcustom/Definitions.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/WaitingControls.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/TouchButton.h>
#include <vexax/Paths.h>
#include <vexax/Theme.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using vx::Node;

namespace {

// Returns the six monitor row labels, joint or Cartesian. Each source is translated first, then
// any %1 becomes the degree sign, so "J1(%1)" reads J1(°) while "X(mm)" is left as it is.
QStringList axisLabels(bool joint) {
    static const char* const jointSources[] = {"J1(%1)", "J2(%1)", "J3(%1)", "J4(%1)", "J5(%1)", "J6(%1)"};
    static const char* const cartSources[] = {"X(mm)", "Y(mm)", "Z(mm)", "A(%1)", "B(%1)", "C(%1)"};
    const QString degree(QChar(0x00B0));
    QStringList labels;
    for (const char* source : joint ? jointSources : cartSources) {
        const QString text = QCoreApplication::translate("MoveToDialog", source);
        labels << (text.contains(QLatin1String("%1")) ? text.arg(degree) : text);
    }
    return labels;
}

// The label in a grid cell, or null when the cell is empty or holds another widget such as the
// picture.
QLabel* cellLabel(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

} // namespace

MoveToDialog::MoveToDialog(Node* point, const QString& name, XService* client, const QString& documentPath,
                           QWidget* parent)
    : xcustom::PostureDialogBase(parent) {
    setObjectName(QStringLiteral("MoveToDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Move to"));
    // A null point is replaced by an empty node, so the reads below give a Cartesian move with no
    // speed chosen.
    if (!point)
        point = vexa::m().emptyMobj();
    // Only type "j" means a joint move; anything else, empty included, is Cartesian.
    m_joint = point->c(QStringLiteral("type"))->getString() == QLatin1String("j");
    Node* definition = vexa::m(QStringLiteral("xcustom.dashboard.define.point"))->c(name);
    // The session's module file sits in the document's own directory, under the name
    // Definitions::MoveToModule.
    m_session = new MotionSession(
        client, name, definition,
        QFileInfo(documentPath).absoluteDir().filePath(QLatin1String(Definitions::MoveToModule)), this);
    // Session refusals show as a message box; posture updates fill the monitor's Current column
    // (1).
    connect(m_session, &MotionSession::refused, this,
            [this](const QString& words) { xcustom::showMessage(this, true, tr("Move to"), words); });
    connect(m_session, &MotionSession::postureChanged, this,
            [this](Node* posture) { showPosture(posture, 1); });
    connect(m_session, &MotionSession::pointerCleared, this, &MoveToDialog::pointerCleared);

    auto* layout = new QVBoxLayout(this);
    m_lblTitle = new QLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QString title = definition->c(QStringLiteral("tag"))->getString();
    // Uses the point's tag, or else its name, HTML-escaped because the title label renders rich
    // text.
    if (title.isEmpty())
        title = name;
    m_lblTitle->setText(QStringLiteral("<h2>Move Robot into Position: %1 </h2>").arg(title.toHtmlEscaped()));
    layout->addWidget(m_lblTitle);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stack, 1);

    // Parameters.
    auto* pgMotion = new QWidget(m_stack);
    pgMotion->setObjectName(QStringLiteral("pgMotion"));
    auto* motion = new QGridLayout(pgMotion);
    m_cmbMoveType = new QComboBox(pgMotion);
    m_cmbMoveType->setObjectName(QStringLiteral("cmbMoveType"));
    // Index 0 is Move J (joint) and index 1 is Move L; refreshMoveType relies on that order.
    m_cmbMoveType->addItems({tr("Move J"), tr("Move L")});
    m_lblMoveType = new QLabel(pgMotion);
    m_lblMoveType->setObjectName(QStringLiteral("lblMoveType"));
    m_cmbSpeed = new QComboBox(pgMotion);
    m_cmbSpeed->setObjectName(QStringLiteral("cmbSpeed"));
    // The speeds a move block offers: the block's own speed is among them, or added when the controller
    // language can write it; else none is chosen and Confirm says so.
    for (int v : MotionSession::speeds())
        m_cmbSpeed->addItem(QStringLiteral("v%1").arg(v));
    m_cmbPointName = new QComboBox(pgMotion);
    m_cmbPointName->setObjectName(QStringLiteral("cmbPointName"));
    m_cmbPointName->setEditable(true);
    motion->addWidget(new QLabel(tr("Type"), pgMotion), 0, 0);
    motion->addWidget(m_cmbMoveType, 0, 1);
    motion->addWidget(m_lblMoveType, 0, 2);
    motion->addWidget(new QLabel(tr("Speed"), pgMotion), 1, 0);
    motion->addWidget(m_cmbSpeed, 1, 1);
    motion->addWidget(new QLabel(tr("Point"), pgMotion), 2, 0);
    motion->addWidget(m_cmbPointName, 2, 1);
    auto* offsetRow = new QHBoxLayout;
    m_rdbNone = new QRadioButton(tr("None"), pgMotion);
    m_rdbNone->setObjectName(QStringLiteral("rdbOffsetNone"));
    m_rdbNone->setChecked(true);
    m_rdbXyz = new QRadioButton(QStringLiteral("XYZ"), pgMotion);
    m_rdbXyz->setObjectName(QStringLiteral("rdbOffsetXyz"));
    m_rdbXyzAbc = new QRadioButton(QStringLiteral("XYZ + ABC"), pgMotion);
    m_rdbXyzAbc->setObjectName(QStringLiteral("rdbOffsetXyzAbc"));
    offsetRow->addWidget(new QLabel(tr("Offset"), pgMotion));
    offsetRow->addWidget(m_rdbNone);
    offsetRow->addWidget(m_rdbXyz);
    offsetRow->addWidget(m_rdbXyzAbc);
    motion->addLayout(offsetRow, 3, 0, 1, 3);
    m_glOffs = new QGridLayout;
    m_glOffs->setObjectName(QStringLiteral("glOffs"));
    m_glOffs->addWidget(new QLabel(QStringLiteral("XYZ(mm)"), pgMotion), 0, 0);
    m_glOffs->addWidget(new QLabel(QStringLiteral("ABC(°)"), pgMotion), 1, 0);
    const QStringList fields{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                             QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // Six offset edits: i / 3 picks the row and 1 + i % 3 the column, so B (i = 4) lands in row 1,
    // column 2, while column 0 holds the XYZ and ABC captions.
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(pgMotion);
        edit->setObjectName(QStringLiteral("edtOffset") + fields.at(i));
        m_offsets.append(edit);
        m_glOffs->addWidget(edit, i / 3, 1 + i % 3);
    }
    motion->addLayout(m_glOffs, 4, 0, 1, 3);
    m_stack->addWidget(pgMotion);

    // Monitor: current, picture, target and offset of each axis.
    auto* pgMonitor = new QWidget(m_stack);
    pgMonitor->setObjectName(QStringLiteral("pgMonitor"));
    m_monitor = new QGridLayout(pgMonitor);
    m_monitor->setObjectName(QStringLiteral("gridLayout_3"));
    const QStringList headings{QString(), tr("Current"), QString(), tr("Target"), tr("Offset")};
    for (int c = 0; c < headings.size(); ++c)
        m_monitor->addWidget(new QLabel(headings.at(c), pgMonitor), 0, c, Qt::AlignCenter);
    // Rows 1 to 6 get empty labels in the columns cellLabel reads later; column 2 is left for the
    // picture, which spans rows 3 and 4.
    for (int r = 1; r <= 6; ++r)
        for (int c : {0, 1, 3, 4})
            m_monitor->addWidget(new QLabel(pgMonitor), r, c,
                                 c == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
    auto* picture = new QLabel(pgMonitor);
    picture->setPixmap(QPixmap(QStringLiteral(":/xcustom/images/movel.png")));
    m_monitor->addWidget(picture, 3, 2, 2, 1, Qt::AlignCenter);
    m_stack->addWidget(pgMonitor);

    auto* buttons = new QHBoxLayout;
    auto* btnConfirm = new QPushButton(tr("Confirm"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    auto* btnBack = new QPushButton(tr("Back"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnStart = new zuno::TouchButton(tr("Start Moving"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnStart->setStyleSheet(vx::xtheme::stylizeQss(QStringLiteral(
        "QPushButton { background-color: color@sys.background; color: color@sys.foreground; }")));
    auto* btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnBack);
    buttons->addWidget(m_btnStart);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // Page 0 is already current and the currentChanged handler is connected only below, so Back
    // and Start are hidden by hand.
    m_stack->setCurrentWidget(pgMotion);
    btnBack->hide();
    m_btnStart->hide();
    connect(btnConfirm, &QPushButton::clicked, this, &MoveToDialog::confirmMotion);
    connect(m_session, &MotionSession::prepared, this, &MoveToDialog::showMonitor);
    // While the session prepares, Confirm is disabled and shows the busy pointer, so a second
    // prepare cannot be sent.
    connect(m_session, &MotionSession::preparingChanged, btnConfirm,
            [btnConfirm](bool preparing) { xcustom::showWaiting(preparing, btnConfirm, {btnConfirm}); });
    connect(btnBack, &QPushButton::clicked, this, &MoveToDialog::goBack);
    connect(btnClose, &QPushButton::clicked, this, &MoveToDialog::reject);
    // The start waits its turn (and is dropped when the release overtook it); the stop goes at once,
    // ahead of whatever else is queued.
    connect(m_btnStart, &zuno::TouchButton::touchBegun, this, &MoveToDialog::startMoving,
            Qt::QueuedConnection);
    // Direct connection: the release reaches the session before a queued start, which then finds
    // the button no longer held.
    connect(m_btnStart, &zuno::TouchButton::touchEnded, this, &MoveToDialog::stopMoving);
    // Confirm shows only on the parameters page; Back and Start show only on the monitor page.
    connect(m_stack, &QStackedWidget::currentChanged, this, [this, btnConfirm, btnBack](int page) {
        btnConfirm->setVisible(page == 0);
        btnBack->setVisible(page == 1);
        m_btnStart->setVisible(page == 1);
    });

    // Set before the connection is made, so the explicit refreshMoveType call is what sets the
    // first picture and m_joint.
    m_cmbMoveType->setCurrentIndex(m_joint ? 0 : 1);
    refreshMoveType(m_cmbMoveType->currentIndex());
    connect(m_cmbMoveType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MoveToDialog::refreshMoveType);
    // A speed missing from the list is appended and chosen (150 gives "v150"); a speed of 0 or
    // less leaves nothing chosen, so choice() passes an empty speed.
    const int speed = point->r(QStringLiteral("motion.speed"))->getInt();
    const QString speedWord = QStringLiteral("v%1").arg(speed);
    if (speed > 0 && m_cmbSpeed->findText(speedWord) < 0)
        m_cmbSpeed->addItem(speedWord);
    m_cmbSpeed->setCurrentIndex(speed > 0 ? m_cmbSpeed->findText(speedWord) : -1);
    m_cmbPointName->setEditText(name);
    m_cmbPointName->setEnabled(false);
    // toggled fires for the radio turned off as well as the one turned on; changeOffs recomputes
    // from the checked states each time.
    for (QRadioButton* radio : {m_rdbNone, m_rdbXyz, m_rdbXyzAbc})
        connect(radio, &QRadioButton::toggled, this, &MoveToDialog::changeOffs);
    // Applies the initial None choice, which hides every offset field.
    changeOffs();
}

// The session is a child of the dialog and outlives this body until QObject deletes the children,
// so its connections to the dialog are cut here.
MoveToDialog::~MoveToDialog() {
    // Replaced by another dialog, or the program quitting, maybe with the button held: the robot stops
    // first, and the controller gets its own project back. What the session says after that has no window.
    m_session->leave();
    disconnect(m_session, nullptr, this, nullptr);
}

// Picks the offset mode from the keys offs has, with rot winning over trans, then fills the six
// edits from trans.#0-2 and rot.#0-2 (i = 4 reads "rot.#1"). A null offs is read as an empty node
// and selects None.
void MoveToDialog::setOffset(Node* offs) {
    if (!offs)
        offs = vexa::m().emptyMobj();
    if (offs->hasCmobj(QStringLiteral("rot")))
        m_rdbXyzAbc->setChecked(true);
    else if (offs->hasCmobj(QStringLiteral("trans")))
        m_rdbXyz->setChecked(true);
    else
        m_rdbNone->setChecked(true);
    for (int i = 0; i < 6; ++i)
        m_offsets.at(i)->setText(offs->r(QStringLiteral("%1.#%2")
                                             .arg(i < 3 ? QStringLiteral("trans") : QStringLiteral("rot"))
                                             .arg(i % 3))
                                     ->getString());
}

// Only index 0 is a joint move; the type picture is loaded from the xcustom images.
void MoveToDialog::refreshMoveType(int index) {
    m_joint = index == 0;
    m_lblMoveType->setPixmap(
        QPixmap(vx::imagePath(m_joint ? QStringLiteral("movej") : QStringLiteral("movel"),
                              QStringLiteral("png"), QStringLiteral("xcustom"))));
}

// Row 0 of the offset grid (caption and X, Y, Z) shows in both offset modes, and row 1 (A, B, C)
// only in XYZ + ABC; missing cells are skipped.
void MoveToDialog::changeOffs() {
    const bool xyz = m_rdbXyz->isChecked() || m_rdbXyzAbc->isChecked();
    const bool abc = m_rdbXyzAbc->isChecked();
    for (int c = 0; c < 4; ++c) {
        if (QLayoutItem* item = m_glOffs->itemAtPosition(0, c))
            item->widget()->setVisible(xyz);
        if (QLayoutItem* item = m_glOffs->itemAtPosition(1, c))
            item->widget()->setVisible(abc);
    }
}

// speed is the combo's text, empty when nothing is chosen; all six offset texts are passed
// whatever mode is checked.
MotionSession::Choice MoveToDialog::choice() const {
    MotionSession::Choice choice;
    choice.joint = m_joint;
    choice.speed = m_cmbSpeed->currentText();
    choice.offset = m_rdbXyzAbc->isChecked() ? MotionSession::Offset::XyzAbc
                    : m_rdbXyz->isChecked()  ? MotionSession::Offset::Xyz
                                             : MotionSession::Offset::None;
    for (const QLineEdit* edit : m_offsets)
        choice.offsets << edit->text();
    return choice;
}

QString MoveToDialog::moduleText(QString* why) {
    return m_session->moduleText(choice(), why);
}

void MoveToDialog::confirmMotion() {
    // The monitor page shows once the controller has loaded the motion (showMonitor).
    m_session->prepare(choice());
}

// Runs when the session reports the motion prepared. The axis labels follow m_joint, the current
// posture is read again, and the session's target fills column 3.
void MoveToDialog::showMonitor() {
    const QStringList labels = axisLabels(m_joint);
    for (int r = 1; r <= 6; ++r)
        cellLabel(m_monitor, r, 0)->setText(labels.at(r - 1));
    m_session->readPosture();
    showPosture(m_session->target(), 3);
    // Offsets show only for a Cartesian move with an offset, and rows 4 to 6 (A, B, C) only in XYZ
    // + ABC mode.
    const bool offset = !m_joint && !m_rdbNone->isChecked();
    for (int r = 1; r <= 6; ++r) {
        QLabel* cell = cellLabel(m_monitor, r, 4);
        cell->setText(m_offsets.at(r - 1)->text());
        cell->setVisible(offset && (r <= 3 || m_rdbXyzAbc->isChecked()));
    }
    cellLabel(m_monitor, 0, 4)->setVisible(offset);
    m_stack->setCurrentIndex(1);
}

// Joint values come from near in radians and show in degrees. Cartesian positions come from trans
// in metres and show in millimetres, and rotations from rot in degrees, all to three decimals:
// 0.25 m gives 250.000 and 1.5708 rad gives 90.000.
void MoveToDialog::showPosture(Node* posture, int column) {
    for (int i = 0; i < 6; ++i) {
        double value = 0;
        if (m_joint)
            value = posture->r(QStringLiteral("near.#%1").arg(i))->getDouble() * 180.0 / M_PI;
        else if (i < 3)
            value = posture->r(QStringLiteral("trans.#%1").arg(i))->getDouble() * 1000.0;
        else
            value = posture->r(QStringLiteral("rot.#%1").arg(i - 3))->getDouble() * 180.0 / M_PI;
        cellLabel(m_monitor, i + 1, column)->setText(QString::number(value, 'f', 3));
    }
}

void MoveToDialog::startMoving() {
    if (m_btnStart->isHeld()) // else the release overtook the press: there is nothing to start
        m_session->press();
}

// Runs directly on touchEnded, ahead of any start still queued.
void MoveToDialog::stopMoving() {
    m_session->release();
}

// Leaving the monitor stops any motion first.
void MoveToDialog::goBack() {
    if (m_session->isMoving())
        m_session->release();
    m_stack->setCurrentIndex(0);
}

// Close and Escape both leave the session before the dialog closes.
void MoveToDialog::reject() {
    m_session->leave();
    xcustom::PostureDialogBase::reject();
}

// A hidden window cannot keep its button held, so the motion is released.
void MoveToDialog::hideEvent(QHideEvent* event) {
    if (m_session->isMoving())
        m_session->release();
    xcustom::PostureDialogBase::hideEvent(event);
}

// Once another window is active, Start can no longer be released here, so the motion stops at
// once.
void MoveToDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_session->isMoving())
        m_session->release();
    xcustom::PostureDialogBase::changeEvent(event);
}
