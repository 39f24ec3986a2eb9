/*
 * Module bound to the document's node path that builds the kind templates and creates one
 * DashboardDocument parented to itself and one DashboardWidget parented to the center widget;
 * because the widget belongs to another parent, the destructor deletes it explicitly.
 */
#include <xcustom/DashboardModule.h>

#include "internal/KindTemplates.h"

#include <xcustom/DashboardDocument.h>
#include <xcustom/DashboardWidget.h>

#include <vexa/zuno/CenterWidget.h>

DashboardModule::DashboardModule(QObject* parent)
    : zuno::BModule(parent) {
    bindMobj(QLatin1String(DashboardDocument::NodePath));
    buildTemplates(this);
    m_document = new DashboardDocument(this);
    m_widget = new DashboardWidget(m_document, zuno::instantiatedCenterWidget());
}

DashboardModule::~DashboardModule() {
    delete m_widget.data();
}

void DashboardModule::buildTemplates(QObject* sender) {
    xcustom::Internal::makeKindTemplates(sender);
}

QString DashboardModule::name() const {
    return QLatin1String(DashboardDocument::NodePath);
}

QWidget* DashboardModule::wgt() const {
    return m_widget.data();
}
