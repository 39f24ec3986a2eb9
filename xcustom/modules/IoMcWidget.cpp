#include <xcustom/IoMcWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/KindSupport.h>

#include <vexax/XService.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListView>

using vx::Node;

IoMcWidget::IoMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent) {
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

    if (XService* client = xcustom::service()) {
        Node* answer = client->get(this, QStringLiteral("device.io"));
        for (Node* signal : answer->cmobjs())
            m_cmbName->addItem(signal->name(), signal->name());
        if (answer->cmobjCount() > 0)
            m_cmbValue->addItems({tr("OFF"), tr("ON")});
    }
    connect(m_cmbName, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &IoMcWidget::refreshValue);
    connectAutoSave(this);
}

bool IoMcWidget::load() {
    if (!module())
        return true;
    const XNode p = xcustom::kindParam(module());
    m_cmbName->setCurrentIndex(
        m_cmbName->findData(p.at(QStringLiteral("name")).getString(), Qt::UserRole, Qt::MatchFixedString));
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
    p->set(this, QStringLiteral("name"), m_cmbName->currentText(), true);
    if (m_cmbValue->currentIndex() >= 0)
        p->set(this, QStringLiteral("value"), m_cmbValue->currentIndex(), true);
    return true;
}

void IoMcWidget::refreshValue(int index) {
    m_cmbName->setCurrentIndex(index);
    XService* client = xcustom::service();
    if (!client)
        return;
    Node node(m_cmbName->currentText());
    client->getAt(nullptr, QStringLiteral("device.io"), node.name(), &node);
    const int value = node.getInt(0);
    m_cmbValue->setCurrentIndex(value < 0 ? -1 : value);
}
