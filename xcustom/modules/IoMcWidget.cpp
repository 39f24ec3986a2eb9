/*
 * A block's form for choosing an I/O signal and its value. The signal names arrive asynchronously
 * from the controller's device.io, and choosing a name asks for that signal's present state.
 * fillSignals fills the boxes with their signals blocked and then loads the stored choice. load
 * and save move the name and the value index between the boxes and the block's parameters. Each
 * state answer for the chosen name is saved and refreshes the block; answers for a name no longer
 * chosen are dropped.
 */
#include <xcustom/IoMcWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BlockContext.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/KindHelpers.h>
#include <xcustom/WaitingControls.h>

#include <vexax/XService.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>

using vx::Node;

namespace {

const QString IoKey = QStringLiteral("device.io");

} // namespace

IoMcWidget::IoMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent)
    , m_signals(std::make_unique<Node>(QStringLiteral("signals")))
    , m_value(std::make_unique<Node>(QStringLiteral("value"))) {
    resize(240, 428);
    setWindowTitle(tr("Form"));
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_cmbName = new QComboBox(this);
    m_cmbName->setObjectName(QStringLiteral("cmbName"));
    m_cmbValue = new QComboBox(this);
    m_cmbValue->setObjectName(QStringLiteral("cmbValue"));
    auto* label = new QLabel(tr("Name"), this);
    label->setObjectName(QStringLiteral("label"));
    auto* label3 = new QLabel(tr("Value"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    form->addRow(label, m_cmbName);
    form->addRow(label3, m_cmbValue);
    for (QComboBox* combo : {m_cmbName, m_cmbValue})
        combo->setView(new QListView(combo));

    // Without a service the name box stays empty, so save keeps whatever is stored.
    if (XService* client = context()->service()) {
        // The list comes from the controller; until it answers the form shows that it waits.
        m_cmbName->setPlaceholderText(tr("Reading the signals…"));
        xcustom::showWaiting(true, m_cmbName, {m_cmbName});
        client->getAsync(this, IoKey, QString(), m_signals.get(),
                         [this](Node* answer) { fillSignals(answer); });
    }
    connect(m_cmbName, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &IoMcWidget::refreshValue);
    connectAutoSave(this);
}

IoMcWidget::~IoMcWidget() = default;

void IoMcWidget::fillSignals(Node* answer) {
    xcustom::showWaiting(false, m_cmbName, {m_cmbName});
    // On failure the placeholder tells the user and the boxes stay empty, which makes save leave
    // the stored signal alone.
    if (xcustom::failed(answer, xcustom::Needs::Value)) {
        m_cmbName->setPlaceholderText(tr("The controller did not list its signals."));
        return;
    }
    m_cmbName->setPlaceholderText(QString());
    {
        // Blocked so that adding items and loading do not trigger refreshValue and its controller
        // read on each index change.
        const QSignalBlocker nameQuiet(m_cmbName);
        const QSignalBlocker valueQuiet(m_cmbValue);
        for (Node* signal : answer->cmobjs())
            m_cmbName->addItem(signal->name(), signal->name());
        // OFF goes in at index 0 and ON at 1, and only when signals exist, so a stored value of 1
        // selects ON.
        if (answer->cmobjCount() > 0)
            m_cmbValue->addItems({tr("OFF"), tr("ON")});
        load();
    }
}

bool IoMcWidget::load() {
    if (!module())
        return true;
    const XNode p = xcustom::kindParam(module());
    // The stored name is matched against item data without regard to case (MatchFixedString); an
    // unknown name gives -1 and an empty selection.
    m_cmbName->setCurrentIndex(
        m_cmbName->findData(p.at(QStringLiteral("name")).getString(), Qt::UserRole, Qt::MatchFixedString));
    // The stored value is used directly as the index: 0 selects OFF and 1 selects ON.
    m_cmbValue->setCurrentIndex(p.at(QStringLiteral("value")).getInt());
    return true;
}

bool IoMcWidget::save() {
    if (!module())
        return true;
    // Without the controller's list there is nothing to choose from: the stored signal stays as it is,
    // rather than an empty name and -1 overwriting what the user set up.
    if (m_cmbName->count() == 0 || m_cmbName->currentIndex() < 0)
        return true;
    Node* p = module()->param();
    // The name is taken from the text, which equals the item data because both were set from the
    // signal's name.
    p->set(this, QStringLiteral("name"), m_cmbName->currentText(), true);
    // The value is written only when one is chosen; -1 leaves the stored value untouched.
    if (m_cmbValue->currentIndex() >= 0)
        p->set(this, QStringLiteral("value"), m_cmbValue->currentIndex(), true);
    return true;
}

void IoMcWidget::refreshValue(int index) {
    m_cmbName->setCurrentIndex(index);
    XService* client = context()->service();
    if (!client)
        return;
    const QString name = m_cmbName->currentText();
    // Each choice asks for that signal's state; the waiting mark on the value box clears as soon
    // as any answer comes.
    xcustom::showWaiting(true, m_cmbValue, {m_cmbValue});
    client->getAsync(this, IoKey, name, m_value.get(), [this, name](Node* answer) {
        xcustom::showWaiting(false, m_cmbValue, {m_cmbValue});
        if (m_cmbName->currentText() != name)
            return; // another signal was chosen meanwhile; its own answer follows
        const int value = answer->getInt(0);
        // A negative answer clears the selection; 0 and 1 select OFF and ON.
        m_cmbValue->setCurrentIndex(value < 0 ? -1 : value);
        // The choice of the signal was stored with the state shown before the controller's came.
        if (module() && !xcustom::failed(answer, xcustom::Needs::Value)) {
            // Saving and refreshing happen only for an answer that carries a value.
            save();
            module()->refresh();
        }
    });
}
