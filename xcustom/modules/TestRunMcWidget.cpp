/*
 * Builds the test-run block's form: a speed slider from 1 to 100 with a label showing the value as
 * a percentage. It copies the "override" parameter in and out. The slider and both labels are
 * hidden after construction, so only the spacer takes room, while load() and save() still run.
 */
#include <xcustom/TestRunMcWidget.h>

#include <xcustom/BaseModule.h>

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

TestRunMcWidget::TestRunMcWidget(BaseModule* module, QWidget* parent)
    : BaseModuleConfigWidget(module, parent) {
    resize(351, 145);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* label = new QLabel(tr("Speed"), this);
    label->setObjectName(QStringLiteral("label"));
    m_sldSpeed = new QSlider(Qt::Horizontal, this);
    m_sldSpeed->setObjectName(QStringLiteral("sldSpeed"));
    // A stored override outside 1..100 is clamped by the slider on load, e.g. 0 becomes 1, and
    // save() then writes the clamped value back.
    m_sldSpeed->setRange(1, 100);
    m_lblValue = new QLabel(tr("%1"), this);
    m_lblValue->setObjectName(QStringLiteral("lblValue"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_sldSpeed, 0, 1);
    grid->addWidget(m_lblValue, 0, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 1);
    // Keeps the percentage label in step with the slider while it moves.
    connect(m_sldSpeed, &QSlider::valueChanged, this, &TestRunMcWidget::refreshValue);
    m_sldSpeed->hide();
    m_lblValue->hide();
    label->hide();
}

bool TestRunMcWidget::load() {
    if (!module())
        return true;
    m_sldSpeed->setValue(module()->param()->c(QStringLiteral("override"))->getInt());
    // Set directly because setValue() emits valueChanged only when the value changes, so
    // refreshValue() would not run for an unchanged value.
    m_lblValue->setText(tr("%1%").arg(m_sldSpeed->value()));
    return true; // showing the value writes nothing
}

void TestRunMcWidget::refreshValue(int value) {
    m_lblValue->setText(tr("%1%").arg(value));
}

bool TestRunMcWidget::save() {
    if (module())
        module()->param()->set(this, QStringLiteral("override"), m_sldSpeed->value(), true);
    return true;
}
