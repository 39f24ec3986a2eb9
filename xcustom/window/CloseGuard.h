#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QObject>
#include <QPointer>

class DashboardWidget;
class MobjHandler;
class QWidget;

/*!
 * Nothing is lost when the program closes: closing the window, File → Quit and the dashboard's exit button
 * ask what becomes of unsaved changes (Save, Discard, Cancel) while the document has any. It watches the
 * top-level window of the dashboard and marks its title while changes are unsaved ("[*]"). An exit a trigger
 * orders from outside the window never waits for that question: with unsaved changes it is refused in the
 * dashboard's bar.
 */
class XCUSTOM_EXPORT CloseGuard : public QObject {
    Q_OBJECT
public:
    /// Guards the window of \a dashboard (its top-level widget); lives as long as the dashboard does.
    explicit CloseGuard(DashboardWidget* dashboard);

    /// Whether closing may go on: no unsaved changes, or they were saved or discarded.
    bool mayClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markTitle(bool dirty);

    QPointer<DashboardWidget> m_dashboard;
    QPointer<QWidget> m_window;
    MobjHandler* m_handler = nullptr;
};
