#include <xcustom/DashboardModule.h>

#include "internal/KindTemplates.h"

#include <xcustom/DashboardWidget.h>

#include <vexa/zuno/CenterWidget.h>

DashboardModule::DashboardModule(QObject* parent)
    : zuno::BModule(parent) {
    bindMobj(QStringLiteral("xcustom.dashboard"));
    buildTemplates(this);
    m_widget = new DashboardWidget(zuno::instantiatedCenterWidget());
}

DashboardModule::~DashboardModule() {
    delete m_widget.data();
}

void DashboardModule::buildTemplates(QObject* sender) {
    xcustom::Internal::makeKindTemplates(sender);
}

QString DashboardModule::name() const {
    return QStringLiteral("xcustom.dashboard");
}

QWidget* DashboardModule::wgt() const {
    return m_widget.data();
}
