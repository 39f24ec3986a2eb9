#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QObject>
#include <QPointer>

#include <functional>

class DashboardDocument;
class QWidget;
class XService;

/*!
 * What a block, and a dialog opened from it, works with: the controller's service client of the moment, the
 * open document, the window its dialogs are parented to, and the dashboard that shows the operator why an
 * action failed. The dashboard widget makes one and hands it to each page scene it makes; a block reaches
 * it through its scene (BaseModule::context()). Dialogs and sessions are handed what they need of it.
 *
 * A context made empty has none of these: no client, no document, no window, and its notices reach no one
 * (they are still logged). A block outside a dashboard scene works with such a one (none()).
 */
class XCUSTOM_EXPORT BlockContext : public QObject {
    Q_OBJECT
public:
    explicit BlockContext(QObject* parent = nullptr);
    ~BlockContext() override;

    /// The controller's service client now; null without one.
    XService* service() const;
    /// Where service() comes from: asked each time, so a client made or replaced later is the one used.
    void setServiceSource(std::function<XService*()> source);

    /// The open document; null outside a dashboard.
    DashboardDocument* document() const;
    void setDocument(DashboardDocument* document);

    /// The parent of the dialogs a block opens; null outside a dashboard.
    QWidget* window() const;
    void setWindow(QWidget* window);

    /// The empty context of blocks outside any dashboard.
    static BlockContext* none();

public slots:
    /// Tells the operator why an action of theirs failed (notice(), shown by the dashboard), and logs it.
    void notify(const QString& text);

signals:
    void notice(const QString& text);

private:
    std::function<XService*()> m_service;
    QPointer<DashboardDocument> m_document;
    QPointer<QWidget> m_window;
};
