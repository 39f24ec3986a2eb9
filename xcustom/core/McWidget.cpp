/*
 * Heads the configuration frame with a name label over a stretch, and keeps it hidden until
 * refreshModule gets a module; each call stores the module, then hides the frame on null, or shows
 * it headed by the name.
 */
#include <xcustom/McWidget.h>

#include <xcustom/BaseModule.h>

#include <QLabel>
#include <QVBoxLayout>

McWidget::McWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("McWidget"));
    setWindowTitle(tr("ModuleConfiguration"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("McWidget,QScrollArea QWidget#wgtContent{\nbackground:#383838;\n}"));
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_lblName = new QLabel(tr("Name"), this);
    m_lblName->setObjectName(QStringLiteral("lblName"));
    m_layout->addWidget(m_lblName);
    m_layout->addStretch();
    refreshModule(nullptr);
}

McWidget::~McWidget() = default;

void McWidget::refreshModule(BaseModule* bm) {
    m_module = bm;
    if (!bm) {
        hide();
        return;
    }
    show();
    // The name is HTML-escaped because the label renders it as rich text inside <h1>.
    m_lblName->setText(QStringLiteral("<h1>%1</h1>").arg(bm->displayName().toHtmlEscaped()));
}
