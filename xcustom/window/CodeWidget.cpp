/*
 * Shows a block's script in a plain text editor with a Build button below it. A build asks the
 * module to build itself, then shows either its script again or the reason it failed in place of
 * the text. saveModule writes the text shown into the module's "script" value.
 */
#include <xcustom/CodeWidget.h>

#include <xcustom/BaseModule.h>

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>

CodeWidget::CodeWidget(BaseModule* module, QWidget* parent)
    : QWidget(parent)
    , m_module(module) {
    setObjectName(QStringLiteral("CodeWidget"));
    resize(240, 316);
    setAttribute(Qt::WA_StyledBackground);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_pte = new QPlainTextEdit(this);
    m_pte->setObjectName(QStringLiteral("pte"));
    m_pte->setFrameShape(QFrame::Box);
    m_pte->setFrameShadow(QFrame::Plain);
    m_gridLayout->addWidget(m_pte, 0, 0, 1, 2);
    m_btnBuild = new QPushButton(tr("Build"), this);
    m_btnBuild->setObjectName(QStringLiteral("btnBuild"));
    m_gridLayout->addWidget(m_btnBuild, 1, 0, 1, 2);

    // Without a module the editor stays empty and both slots return without acting.
    if (m_module)
        m_pte->setPlainText(m_module->script());
    connect(m_btnBuild, &QPushButton::clicked, this, &CodeWidget::buildModule);
}

CodeWidget::~CodeWidget() = default;

void CodeWidget::buildModule() {
    if (!m_module)
        return;
    // After a successful build the editor is refilled from the module's script, replacing whatever
    // was typed.
    if (m_module->build())
        m_pte->setPlainText(m_module->script());
    else
        m_pte->setPlainText(
            tr("@ Build failed: %1")
                .arg(m_module->log().isEmpty() ? tr("the block did not say why.") : m_module->log()));
}

void CodeWidget::saveModule() {
    if (m_module)
        m_module->mobj()->set(this, QStringLiteral("script"), m_pte->toPlainText(), true);
}
