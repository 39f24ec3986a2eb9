#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/zuno/BModule.h>

#include <QPointer>

class DashboardDocument;
class DashboardWidget;

/*!
 * The module "xcustom.dashboard": bound to the node of the open document, it fills the kinds' templates
 * ("xcustom.default.template", one per registered kind, each the common template overlaid with the kind's)
 * and the button defaults, and owns the open document and the dashboard widget that shows it.
 */
class XCUSTOM_EXPORT DashboardModule : public zuno::BModule {
    Q_OBJECT
public:
    explicit DashboardModule(QObject* parent = nullptr);
    ~DashboardModule() override;

    /*!
     * Fills "xcustom.default.template" (the built-in kinds' templates from the resources, a plug-in's kind
     * from what it registered, see registerKind()) and "xcustom.default.graphics.button".
     */
    static void buildTemplates(QObject* sender);

    /// The open document.
    DashboardDocument* document() const { return m_document; }

public slots:
    QString name() const override;
    QWidget* wgt() const override;

private:
    DashboardDocument* m_document = nullptr;
    QPointer<DashboardWidget> m_widget;
};
