#include <xcustom/MoveToDialog.h>

#include <xcustom/Definitions.h>
#include <xcustom/KindSupport.h>
#include <xcustom/PostureShape.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/TouchButton.h>
#include <vexax/Grammar.h>
#include <vexax/MobjHandler.h>
#include <vexax/Paths.h>
#include <vexax/Theme.h>
#include <vexax/XService.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using vx::Node;

const char MoveToDialog::TargetName[] = "tmp";

namespace {

const QString RoutineName = QStringLiteral("xc_moveto");
constexpr int MonitorMs = 200;
/// Monitor ticks after a stop: the answer to the last read lands one tick after it was asked.
constexpr int SettleTicks = 3;
/// How long a posture request may stay unanswered before the monitor asks again.
constexpr int PostureAnswerMs = 1600;
const QStringList Speeds{
    QStringLiteral("v100"),  QStringLiteral("v150"),  QStringLiteral("v200"),  QStringLiteral("v300"),
    QStringLiteral("v400"),  QStringLiteral("v500"),  QStringLiteral("v600"),  QStringLiteral("v800"),
    QStringLiteral("v1000"), QStringLiteral("v1500"), QStringLiteral("v2000"), QStringLiteral("v3000"),
    QStringLiteral("v4000"), QStringLiteral("v5000"), QStringLiteral("v6000"), QStringLiteral("v7000")};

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

QLabel* cellLabel(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

} // namespace

MoveToDialog::MoveToDialog(Node* point, const QString& name, QWidget* parent)
    : xcustom::PostureDialogBase(parent ? parent : xcustom::dashboardWidget())
    , m_name(name)
    , m_timer(new QTimer(this))
    , m_handler(new MobjHandler(this)) {
    setObjectName(QStringLiteral("MoveToDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Move to"));
    if (!point)
        point = vexa::m().emptyMobj();
    m_joint = point->c(QStringLiteral("type"))->getString() == QLatin1String("j");
    m_definition = vexa::m(QStringLiteral("xcustom.dashboard.define.point"))->c(name);
    m_tempPath =
        QFileInfo(xcustom::documentPath()).absoluteDir().filePath(QLatin1String(Definitions::MoveToModule));

    auto* layout = new QVBoxLayout(this);
    m_lblTitle = new QLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QString title = m_definition->c(QStringLiteral("tag"))->getString();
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
    m_cmbMoveType->addItems({tr("Move J"), tr("Move L")});
    m_lblMoveType = new QLabel(pgMotion);
    m_lblMoveType->setObjectName(QStringLiteral("lblMoveType"));
    m_cmbSpeed = new QComboBox(pgMotion);
    m_cmbSpeed->setObjectName(QStringLiteral("cmbSpeed"));
    m_cmbSpeed->addItems(Speeds);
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

    m_stack->setCurrentWidget(pgMotion);
    btnBack->hide();
    m_btnStart->hide();
    connect(btnConfirm, &QPushButton::clicked, this, &MoveToDialog::confirmMotion);
    connect(btnBack, &QPushButton::clicked, this, &MoveToDialog::goBack);
    connect(btnClose, &QPushButton::clicked, this, &MoveToDialog::reject);
    // The start waits its turn (and is dropped when the release overtook it); the stop goes at once,
    // ahead of whatever else is queued.
    connect(m_btnStart, &zuno::TouchButton::touchBegun, this, &MoveToDialog::startMoving,
            Qt::QueuedConnection);
    connect(m_btnStart, &zuno::TouchButton::touchEnded, this, &MoveToDialog::stopMoving);
    connect(m_stack, &QStackedWidget::currentChanged, this, [this, btnConfirm, btnBack](int page) {
        btnConfirm->setVisible(page == 0);
        btnBack->setVisible(page == 1);
        m_btnStart->setVisible(page == 1);
    });

    m_cmbMoveType->setCurrentIndex(m_joint ? 0 : 1);
    refreshMoveType(m_cmbMoveType->currentIndex());
    connect(m_cmbMoveType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MoveToDialog::refreshMoveType);
    m_cmbSpeed->setCurrentIndex(
        m_cmbSpeed->findText(QStringLiteral("v%1").arg(point->r(QStringLiteral("motion.speed"))->getInt())));
    m_cmbPointName->setEditText(name);
    m_cmbPointName->setEnabled(false);
    for (QRadioButton* radio : {m_rdbNone, m_rdbXyz, m_rdbXyzAbc})
        connect(radio, &QRadioButton::toggled, this, &MoveToDialog::changeOffs);
    changeOffs();
    connect(m_timer, &QTimer::timeout, this, &MoveToDialog::monitorPosture);
    // The step is sent without waiting; its answer lands here, and a refusal must stop the hold at once.
    if (XService* client = xcustom::service())
        m_handler->watchChanged(client->commandNode(QStringLiteral("project.next")), [this](Node* answer) {
            if (m_moving && answer->hasValue() && answer->getInt(0) < 0)
                motionRefused(answer->getInt());
        });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_moving)
            stopMoving();
    });
}

MoveToDialog::~MoveToDialog() {
    // Replaced by another dialog, or the program quitting, maybe with the button held: the robot stops
    // first, and the controller gets its own project back.
    leave();
}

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

void MoveToDialog::refreshMoveType(int index) {
    m_joint = index == 0;
    m_lblMoveType->setPixmap(
        QPixmap(vx::imagePath(m_joint ? QStringLiteral("movej") : QStringLiteral("movel"),
                              QStringLiteral("png"), QStringLiteral("xcustom"))));
}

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

Node* MoveToDialog::target() {
    if (!m_definition->isEmptyMobj())
        return m_definition;
    if (!m_fetched) {
        m_fetched = std::make_unique<Node>(QStringLiteral("posture"));
        if (XService* client = xcustom::service())
            client->getAt(this, QStringLiteral("data.var"), m_name, m_fetched.get());
        xcustom::toDashboardPosture(m_fetched.get());
    }
    return m_fetched.get();
}

QString MoveToDialog::moduleText(QString* why) {
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    Node* node = target();
    if (xcustom::failed(node) || (node->cmobjCount() == 0))
        return refuse(tr("The point %1 is neither in the document nor in the controller.").arg(m_name));
    const QString name = QLatin1String(TargetName);
    // The grammar writes the declaration from a copy: the stored point keeps its own name and type. LOCAL:
    // the motion line resolves the name in this module first, whatever the controller's project declares.
    Node declaration(name);
    declaration.copyFrom(nullptr, node, true, true);
    declaration.set(nullptr, QStringLiteral("define.name"), name, true);
    declaration.set(nullptr, QStringLiteral("define.scope"), QStringLiteral("LOCAL"), true);
    declaration.set(nullptr, QStringLiteral("define.storage"), QStringLiteral("VAR"), true);
    declaration.set(nullptr, QStringLiteral("type"),
                    m_joint ? QStringLiteral("joint") : QStringLiteral("cart"), true);
    // The point comes from a document, and documents come from other people: nothing in it may change
    // what the module does.
    QString problem = Definitions::pointProblem(&declaration);
    if (problem.isEmpty())
        problem = Definitions::declarationProblem(&declaration, m_name);
    if (!problem.isEmpty())
        return refuse(tr("The target of %1 cannot be written: %2").arg(m_name, problem));
    const QString declared = vx::grammar::compile(&declaration);
    static const QRegularExpression declares(QStringLiteral("^LOCAL\\s+VAR\\s+\\w+\\s+%1\\b").arg(name),
                                             QRegularExpression::MultilineOption);
    if (declared.isEmpty() || !declares.match(declared).hasMatch())
        return refuse(tr("The target of %1 cannot be written in the controller's program language: this "
                         "controller kind has no program language.")
                          .arg(m_name));
    QStringList fields;
    for (int i = 0; i < m_offsets.size(); ++i) {
        const QString text = m_offsets.at(i)->text().trimmed();
        bool ok = text.isEmpty();
        const double value = ok ? 0.0 : text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return refuse(tr("The offset %1 is not a number: %2").arg(QStringLiteral("XYZABC").at(i), text));
        fields << (text.isEmpty() ? QStringLiteral("0") : text);
    }
    QString moveTarget = name;
    if (!m_joint && m_rdbXyz->isChecked())
        moveTarget = QStringLiteral("Offs(%1,%2,%3,%4)").arg(name, fields.at(0), fields.at(1), fields.at(2));
    else if (!m_joint && m_rdbXyzAbc->isChecked())
        moveTarget = QStringLiteral("Reltool(%1,%2,%3,%4,%5,%6,%7)")
                         .arg(name, fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4),
                              fields.at(5));
    XService* client = xcustom::service();
    const QString tool =
        client ? client->get(this, QStringLiteral("sys.toolset"))->c(QStringLiteral("key"))->getString()
               : QString();
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!tool.isEmpty() && !identifier.match(tool).hasMatch())
        return refuse(tr("The controller did not name its current tool (\"%1\").").arg(tool));
    QString text = QStringLiteral("MODULE xc_move_to_posture\n");
    text += declared;
    text += QStringLiteral("GLOBAL PROC %1()\n").arg(RoutineName);
    text += (m_joint ? QStringLiteral("MoveAbsJ ") : QStringLiteral("MoveL ")) + moveTarget +
            QStringLiteral(",%1,fine,%2\n").arg(m_cmbSpeed->currentText(), tool);
    text += QStringLiteral("ENDPROC\nENDMODULE");
    return text;
}

void MoveToDialog::confirmMotion() {
    QString why;
    const QString text = moduleText(&why);
    if (text.isEmpty()) {
        xcustom::showMessage(this, true, tr("Move to"), why);
        return;
    }
    QSaveFile file(m_tempPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        xcustom::showMessage(
            this, true, tr("Move to"),
            tr("The motion program %1 cannot be written: %2").arg(m_tempPath, file.errorString()));
        return;
    }
    XService* client = xcustom::service();
    if (!client)
        return;
    Node reload(QStringLiteral("param"));
    reload.set(nullptr, QStringLiteral("path"), QFileInfo(m_tempPath).absolutePath(), true);
    m_loaded = true;
    if (xcustom::failed(client->execCommand(this, QStringLiteral("project.reload"), &reload))) {
        xcustom::showMessage(this, true, tr("Move to"),
                             tr("The controller did not load the motion program."));
        return;
    }
    Node routine(QStringLiteral("routine"));
    routine.set(nullptr, QStringLiteral("path"), m_tempPath, true);
    routine.set(nullptr, QStringLiteral("func"), RoutineName, true);
    if (xcustom::failed(client->execCommand(this, QStringLiteral("project.pp.routine"), &routine))) {
        xcustom::showMessage(this, true, tr("Move to"),
                             tr("The controller did not set the program pointer."));
        return;
    }

    const QStringList labels = axisLabels(m_joint);
    for (int r = 1; r <= 6; ++r)
        cellLabel(m_monitor, r, 0)->setText(labels.at(r - 1));
    Node* current = client->get(this, QStringLiteral("sys.posture"));
    xcustom::toDashboardPosture(current);
    showPosture(current, 1);
    showPosture(target(), 3);
    const bool offset = !m_joint && !m_rdbNone->isChecked();
    for (int r = 1; r <= 6; ++r) {
        QLabel* cell = cellLabel(m_monitor, r, 4);
        cell->setText(m_offsets.at(r - 1)->text());
        cell->setVisible(offset && (r <= 3 || m_rdbXyzAbc->isChecked()));
    }
    cellLabel(m_monitor, 0, 4)->setVisible(offset);
    m_stack->setCurrentIndex(1);
}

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

void MoveToDialog::monitorPosture() {
    // After a stop the monitor reads on for a few ticks, so it shows where the robot came to rest.
    if (!m_moving && --m_settleTicks <= 0)
        m_timer->stop();
    XService* client = xcustom::service();
    if (!client)
        return;
    // The poll never waits for its answer: it lands in the service's node and is shown at the next tick.
    Node* answer = client->dataNode(QStringLiteral("sys.posture"));
    const bool answered = answer->hasCmobj(QStringLiteral("near"));
    if (answered) {
        xcustom::toDashboardPosture(answer);
        showPosture(answer, 1);
    }
    if (answered || !m_asked.isValid() || m_asked.hasExpired(PostureAnswerMs)) {
        answer->quiet(true);
        answer->clear(this, true, true);
        answer->quiet(false);
        client->post(this, QStringLiteral("sys.posture"));
        m_asked.start();
    }
}

void MoveToDialog::startMoving() {
    if (!m_btnStart->isHeld())
        return; // the release overtook the press: there is nothing to start
    XService* client = xcustom::service();
    if (!client)
        return;
    m_moving = true;
    m_asked.invalidate();
    Node* answer = client->commandNode(QStringLiteral("project.next"));
    answer->quiet(true);
    answer->clear(this, true, true);
    answer->quiet(false);
    m_timer->start(MonitorMs);
    if (!client->postCommand(this, QStringLiteral("project.next"), nullptr) && m_moving)
        motionRefused(XService::TimeoutCode);
}

void MoveToDialog::motionRefused(int code) {
    stopMoving();
    xcustom::showMessage(this, true, tr("Move to"),
                         tr("The controller refused to move the robot (code %1).").arg(code));
}

void MoveToDialog::stopMoving() {
    m_moving = false;
    m_settleTicks = SettleTicks;
    // Always sent, also when no motion is known to run: a stop costs nothing, a missed one a collision.
    // A fresh id: it is never refused as a duplicate of a stop still waiting for its answer.
    XService* client = xcustom::service();
    if (!client)
        return;
    Node* result = xcustom::commandResult(client->command(this, QStringLiteral("project.stop"), QVariant()),
                                          QStringLiteral("project.stop"));
    if (xcustom::failed(result))
        xcustom::showMessage(
            this, true, tr("Move to"),
            tr("The controller did not confirm the stop (code %1): use the emergency stop if "
               "the robot still moves.")
                .arg(xcustom::answerCode(result)));
}

void MoveToDialog::goBack() {
    if (m_moving)
        stopMoving();
    m_stack->setCurrentIndex(0);
}

void MoveToDialog::leave() {
    if (m_moving)
        stopMoving();
    // Back to the controller's own project once the temporary one is gone.
    if (QFile::exists(m_tempPath) && QFile::remove(m_tempPath)) {
        if (XService* client = xcustom::service())
            client->execCommand(this, QStringLiteral("project.reload"), nullptr);
    }
    m_loaded = false;
}

void MoveToDialog::reject() {
    leave();
    xcustom::PostureDialogBase::reject();
}

void MoveToDialog::hideEvent(QHideEvent* event) {
    if (m_moving)
        stopMoving();
    xcustom::PostureDialogBase::hideEvent(event);
}

void MoveToDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_moving)
        stopMoving();
    xcustom::PostureDialogBase::changeEvent(event);
}
