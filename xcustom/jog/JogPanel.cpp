/*
 * Builds the jog panel's widgets and turns their touches into JogSession calls. A press on an axis
 * button starts a jog with the chosen mode, frame, step and speed; a release, or a change of
 * setting, focus or visibility, stops it. Presses reach press() queued and releases reach
 * release() directly, so if the release is handled first the button is no longer held and a
 * continuous start is skipped. A timer that runs only while the panel is shown asks for the
 * posture and writes joint and Cartesian values beside each axis. Refusals show in a red label
 * that the next press clears.
 */
#include <xcustom/JogPanel.h>

#include <xcustom/JogSession.h>
#include <xcustom/PostureShape.h>

#include <vexa/zuno/TouchButton.h>
#include <vexax/XService.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

using vx::Node;

namespace {

// The Cartesian axis names in row order; in Cartesian mode the letter itself is what the session
// receives as the axis.
const QStringList CartAxes{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                           QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
const QString Degree(QChar(0x00B0));

} // namespace

JogPanel::JogPanel(XService* client, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
    , m_session(new JogSession(client, this))
    , m_monitor(new QTimer(this)) {
    setObjectName(QStringLiteral("JogPanel"));
    setWindowTitle(tr("Jog"));
    // A plain QWidget subclass paints the QWidget#JogPanel background rule only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The dashboard's dark face: its light texts must stay readable beside the page.
    setStyleSheet(QStringLiteral("QWidget#JogPanel { background: #2f2f2f; }"
                                 "QLabel { color: #e6e6e6; }"
                                 "QLabel#lblRefusal { color: #ff6b6b; }"));

    auto* layout = new QVBoxLayout(this);
    auto* settings = new QGridLayout;
    m_cmbMode = new QComboBox(this);
    m_cmbMode->setObjectName(QStringLiteral("cmbMode"));
    m_cmbMode->addItem(tr("Joint"), QStringLiteral("joint"));
    m_cmbMode->addItem(tr("Cartesian"), QStringLiteral("cart"));
    m_cmbFrame = new QComboBox(this);
    m_cmbFrame->setObjectName(QStringLiteral("cmbFrame"));
    m_cmbFrame->addItem(tr("Base"), QStringLiteral("base"));
    m_cmbFrame->addItem(tr("Tool"), QStringLiteral("tool"));
    m_cmbStep = new QComboBox(this);
    m_cmbStep->setObjectName(QStringLiteral("cmbStep"));
    // Data 0.0 marks continuous; step() reads it back, and press and the session test for exactly
    // zero.
    m_cmbStep->addItem(tr("Continuous"), 0.0);
    for (double size : {0.1, 1.0, 10.0})
        m_cmbStep->addItem(QString::number(size), size);
    // A list view, so the style sheet's item rules apply to the open list too.
    for (QComboBox* box : {m_cmbMode, m_cmbFrame, m_cmbStep})
        box->setView(new QListView(box));
    m_sldSpeed = new QSlider(Qt::Horizontal, this);
    m_sldSpeed->setObjectName(QStringLiteral("sldSpeed"));
    // The speed in percent, starting at 10; the slider's value goes to the session unchanged.
    m_sldSpeed->setRange(1, 100);
    m_sldSpeed->setValue(10);
    m_lblSpeed = new QLabel(this);
    m_lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
    settings->addWidget(new QLabel(tr("Mode"), this), 0, 0);
    settings->addWidget(m_cmbMode, 0, 1);
    settings->addWidget(new QLabel(tr("Frame"), this), 1, 0);
    settings->addWidget(m_cmbFrame, 1, 1);
    settings->addWidget(new QLabel(tr("Step"), this), 2, 0);
    settings->addWidget(m_cmbStep, 2, 1);
    settings->addWidget(new QLabel(tr("Speed"), this), 3, 0);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(m_sldSpeed, 1);
    speedRow->addWidget(m_lblSpeed);
    settings->addLayout(speedRow, 3, 1);
    layout->addLayout(settings);

    auto* rows = new QGridLayout;
    // Row i serves axis i + 1; every per-axis list gets its widgets in the same order, which
    // button() and monitorPosture() index by position.
    for (int i = 0; i < 6; ++i) {
        auto* name = new QLabel(this);
        name->setObjectName(QStringLiteral("lblAxis%1").arg(i + 1));
        auto* minus = new zuno::TouchButton(QString(QChar(0x2212)), this);
        minus->setObjectName(QStringLiteral("btnMinus%1").arg(i + 1));
        auto* plus = new zuno::TouchButton(QStringLiteral("+"), this);
        plus->setObjectName(QStringLiteral("btnPlus%1").arg(i + 1));
        auto* joint = new QLabel(this);
        joint->setObjectName(QStringLiteral("lblJoint%1").arg(i + 1));
        joint->setMinimumWidth(110);
        auto* cart = new QLabel(this);
        cart->setObjectName(QStringLiteral("lblCart%1").arg(i + 1));
        cart->setMinimumWidth(120);
        rows->addWidget(name, i, 0);
        rows->addWidget(minus, i, 1);
        rows->addWidget(plus, i, 2);
        rows->addWidget(joint, i, 3);
        rows->addWidget(cart, i, 4);
        m_axisNames << name;
        m_minus << minus;
        m_plus << plus;
        m_jointValues << joint;
        m_cartValues << cart;
        // dir = dir copies the binding into the capture, because a structured binding cannot be
        // captured directly before C++20.
        for (const auto& [button, dir] : {std::pair{minus, -1}, std::pair{plus, 1}}) {
            // The start waits its turn (and is dropped when the release overtook it); the stop goes at once.
            connect(
                button, &zuno::TouchButton::touchBegun, this, [this, i, dir = dir] { press(i + 1, dir); },
                Qt::QueuedConnection);
            connect(button, &zuno::TouchButton::touchEnded, this, &JogPanel::release);
        }
    }
    layout->addLayout(rows);

    m_lblRefusal = new QLabel(this);
    m_lblRefusal->setObjectName(QStringLiteral("lblRefusal"));
    m_lblRefusal->setWordWrap(true);
    // Plain text, so the controller's words are shown as they are and not read as markup.
    m_lblRefusal->setTextFormat(Qt::PlainText);
    m_lblRefusal->setStyleSheet(QStringLiteral("color:#e04040;"));
    m_lblRefusal->hide();
    layout->addWidget(m_lblRefusal);
    layout->addStretch();

    m_monitor->setInterval(MonitorMs);
    connect(m_monitor, &QTimer::timeout, this, &JogPanel::monitorPosture);
    connect(m_session, &JogSession::refused, this, &JogPanel::showRefusal);
    // Changing the mode also relabels the axes; changing the frame or the step only stops what
    // runs, because a running jog was started with the old settings.
    connect(m_cmbMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &JogPanel::modeChanged);
    for (QComboBox* box : {m_cmbFrame, m_cmbStep})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &JogPanel::stopJog);
    connect(m_sldSpeed, &QSlider::valueChanged, this,
            [this](int value) { m_lblSpeed->setText(QStringLiteral("%1 %").arg(value)); });
    // The label is set once by hand, because setValue(10) ran before the connection existed.
    m_lblSpeed->setText(QStringLiteral("%1 %").arg(m_sldSpeed->value()));
    // Another window taking the focus ends the hold, as a released button does.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        // The jog stops only while one runs and only when this panel's window is not the active
        // one.
        if (m_session->isJogging() && !isActiveWindow())
            stopJog();
    });
    // Labels the axes and enables or disables the frame box for the initial mode.
    modeChanged();
}

JogPanel::~JogPanel() {
    stopJog();
}

zuno::TouchButton* JogPanel::button(int axis, int dir) const {
    // An axis outside 1..6 gives null; a negative dir picks the minus list and any other value the
    // plus list: axis 3, dir -1 gives m_minus.at(2).
    if (axis < 1 || axis > 6)
        return nullptr;
    return (dir < 0 ? m_minus : m_plus).at(axis - 1);
}

QString JogPanel::refusal() const {
    return m_lblRefusal->isVisible() || !m_lblRefusal->isHidden() ? m_lblRefusal->text() : QString();
}

bool JogPanel::cartesian() const {
    // Index 1 is Cartesian because the items were added joint first.
    return m_cmbMode->currentIndex() == 1;
}

double JogPanel::step() const {
    return m_cmbStep->currentData().toDouble();
}

void JogPanel::modeChanged() {
    stopJog();
    m_cmbFrame->setEnabled(cartesian());
    for (int i = 0; i < 6; ++i)
        m_axisNames.at(i)->setText(cartesian() ? CartAxes.at(i) : QStringLiteral("J%1").arg(i + 1));
}

void JogPanel::press(int axis, int dir) {
    zuno::TouchButton* held = button(axis, dir);
    // A step is one press, however short; a continuous jog only starts while the button is still held.
    const bool continuous = step() == 0.0;
    // With step 1.0, a tap whose release was handled before this queued call still moves one step;
    // with Continuous it does nothing.
    if (continuous && (!held || !held->isHeld()))
        return;
    // The previous refusal is cleared before the new attempt.
    showRefusal(QString());
    // Joint mode sends the number 1..6 and Cartesian mode the letter: axis 4 in Cartesian becomes
    // "A".
    const QVariant axisValue = cartesian() ? QVariant(CartAxes.at(axis - 1)) : QVariant(axis);
    m_session->start(m_cmbMode->currentData().toString(), axisValue, dir,
                     m_cmbFrame->currentData().toString(), step(), m_sldSpeed->value());
}

void JogPanel::release() {
    // A step ends by itself; a continuous jog ends with the hold.
    if (m_session->isContinuous())
        stopJog();
}

void JogPanel::stopJog() {
    // The guard keeps hiding, closing or defocusing an idle panel from sending a stop.
    if (m_session->isJogging())
        m_session->stop();
}

void JogPanel::showRefusal(const QString& words) {
    m_lblRefusal->setText(words);
    // Empty words hide the label, so showRefusal(QString()) clears it.
    m_lblRefusal->setVisible(!words.isEmpty());
}

void JogPanel::monitorPosture() {
    xcustom::pollPosture(m_client, this, &m_asked, [this](Node* answer) {
        for (int i = 0; i < 6; ++i) {
            // Joints arrive in radians: 1.5708 shows as "J1 90.000°".
            const double joint = answer->r(QStringLiteral("near.#%1").arg(i))->getDouble() * 180.0 / M_PI;
            m_jointValues.at(i)->setText(
                QStringLiteral("J%1 %2%3").arg(i + 1).arg(QString::number(joint, 'f', 3), Degree));
            // The first three Cartesian values are multiplied by 1000 and shown in mm, so 0.25
            // becomes 250.000 mm; the last three are converted from radians like the joints.
            const double cart =
                i < 3 ? answer->r(QStringLiteral("trans.#%1").arg(i))->getDouble() * 1000.0
                      : answer->r(QStringLiteral("rot.#%1").arg(i - 3))->getDouble() * 180.0 / M_PI;
            m_cartValues.at(i)->setText(QStringLiteral("%1 %2 %3")
                                            .arg(CartAxes.at(i), QString::number(cart, 'f', 3),
                                                 i < 3 ? QStringLiteral("mm") : Degree));
        }
    });
}

void JogPanel::showEvent(QShowEvent* event) {
    // An invalid m_asked means no request is out, so the poll right after this one asks anew.
    m_asked.invalidate();
    m_monitor->start();
    // Polls once right away, without waiting for the first timer tick.
    monitorPosture();
    QWidget::showEvent(event);
}

void JogPanel::hideEvent(QHideEvent* event) {
    // Hiding stops both the jog and the polling; showing restarts only the polling.
    stopJog();
    m_monitor->stop();
    QWidget::hideEvent(event);
}

void JogPanel::closeEvent(QCloseEvent* event) {
    stopJog();
    QWidget::closeEvent(event);
}

void JogPanel::changeEvent(QEvent* event) {
    // Losing activation stops the jog, alongside the focus-window watch set up in the constructor.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        stopJog();
    QWidget::changeEvent(event);
}
