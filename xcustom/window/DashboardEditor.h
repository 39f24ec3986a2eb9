#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>

#include <functional>

class DashboardDocument;
class DashboardWidget;
class MobjHandler;

/*!
 * The edit operations of the window over the open document, run when their trigger nodes under
 * "xcustom.dashboard.trigger" change, so the menu, the dashboard's buttons and the terminal all reach them
 * the same way. It asks what the document cannot know (the page or block selected, a confirmation, a form)
 * and hands the edit to the document, which keeps it as a step to undo. The dashboard widget is the parent
 * of every dialog and box.
 *
 * Only an operation started from the window asks (a confirmation, a form); one a trigger orders from
 * elsewhere (a terminal line) never waits for a person: it acts without asking, or is refused in the bar
 * when it needs what only a form gives.
 */
class XCUSTOM_EXPORT DashboardEditor : public QObject {
    Q_OBJECT
public:
    DashboardEditor(DashboardDocument* document, DashboardWidget* widget);
    ~DashboardEditor() override;

    void addPage();
    void editPage();
    void deletePage();
    void addModule();
    void deleteModule();
    void moveUp();
    void moveDown();
    /// Moves the selected block \a step places (up when negative); nothing at either end.
    void moveBy(int step);

private:
    vx::Node* dashboard() const;
    /// Asks \a text when the operation was started from the window; an order is its own confirmation.
    bool confirm(const QString& title, const QString& text);
    /// Runs \a fn for the trigger that just changed, knowing whether the window or an order fired it.
    void dispatch(const std::function<void()>& fn);

    DashboardDocument* m_document = nullptr;
    DashboardWidget* m_widget = nullptr;
    MobjHandler* m_handler = nullptr;
    bool m_ordered = false;
};
