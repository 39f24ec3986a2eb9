#include <xcustom/DashboardModule.h>

#include <xcustom/DashboardDocument.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/KindRegistry.h>

#include <vexa/zuno/CenterWidget.h>

#include <QStackedWidget>

DashboardModule::DashboardModule(QObject* parent)
    : zuno::BModule(parent) {
    bindMobj(QLatin1String(DashboardDocument::NodePath));
    buildTemplates(this);
    m_document = new DashboardDocument(this);
    // Made where the centre widget shows its pages: its style is worked out once, not again for the whole
    // form when the page moves in.
    zuno::CenterWidget* center = zuno::instantiatedCenterWidget();
    m_widget = new DashboardWidget(m_document, center ? center->stack() : nullptr);
}

DashboardModule::~DashboardModule() {
    delete m_widget.data();
}

void DashboardModule::buildTemplates(QObject* sender) {
    xcustom::makeKindTemplates(sender);
}

QString DashboardModule::name() const {
    return QLatin1String(DashboardDocument::NodePath);
}

QWidget* DashboardModule::wgt() const {
    return m_widget.data();
}
