#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class BaseModule;
class DashboardWidget;
class MobjHandler;

/*!
 * The edit operations of the open document and its build, run when their trigger nodes under
 * "xcustom.dashboard.trigger" change, so the menu, the dashboard's buttons and the terminal all reach them
 * the same way. The dashboard widget is the parent of every dialog and box and the sender of every change.
 *
 * Failures are said in the dashboard's bar, where they stay until read without holding the window. Only an
 * operation started from the window asks (a confirmation, a form); one a trigger orders from elsewhere (a
 * terminal line) never waits for a person: it acts without asking, or is refused in the bar when it needs
 * what only a form gives.
 *
 * Every operation that changes the document records it first, so it can be undone ("edit.undo") and
 * redone ("edit.redo"); the history is dropped when another document is opened.
 */
class XCUSTOM_EXPORT DashboardEditor : public QObject {
    Q_OBJECT
public:
    /// The most lines of faults a failed build's notice shows; the rest are counted.
    static constexpr int MaxShownLines = 20;
    /// The most edits kept for undo.
    static constexpr int MaxHistory = 100;

    explicit DashboardEditor(DashboardWidget* widget);
    ~DashboardEditor() override;

    /*!
     * Saves the document, removes the older temporary modules beside it, writes the definitions module and
     * asks the controller to reload its project, without waiting: the answer completes the build
     * (buildFinished()). With \a silent no message follows a success; failures are always shown. False when
     * the build failed before the reload or did not run (no document); lastError() says why.
     */
    bool build(bool silent);
    QString lastError() const { return m_lastError; }
    /// Whether a build waits for the controller's reload.
    bool isBuilding() const { return m_reloading > 0; }

    void addPage();
    void editPage();
    void deletePage();
    void addModule();
    void deleteModule();
    void moveUp();
    void moveDown();
    /// Moves the selected block \a step places (up when negative); nothing at either end.
    void moveBy(int step);
    bool undo();
    bool redo();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

    /*!
     * Keeps the document as it is now for undo; the edit follows. \a what and \a subject name the edit: a
     * run of edits of the same kind on the same thing (the keystrokes of one note) is one step.
     */
    void record(const QString& what = QString(), const void* subject = nullptr);
    /// Forgets every step.
    void clearHistory();

    /*!
     * Whether an edit must not run because the dashboard is locked; when so, the window says why. Every
     * edit asks first, whoever started it (menu, shortcut, trigger node, a caller), and again after a
     * question or dialog, during which the lock may have come.
     */
    bool refusedWhileLocked();

    /// Whether the open document has changes no save or build has written yet.
    bool isDirty() const { return m_dirty; }
    /// The document as it stands has been written.
    void markSaved();

signals:
    void dirtyChanged(bool dirty);
    /// The controller answered a build's reload (or did not in time): whether the build is complete.
    void buildFinished(bool ok);
    void buildingChanged(bool building);

private:
    using Snapshot = std::unique_ptr<vx::Node>;

    vx::Node* dashboard() const;
    vx::Node* pageAt(int index) const;
    void fail(const QString& text);
    /// Asks \a text when the operation was started from the window; an order is its own confirmation.
    bool confirm(const QString& title, const QString& text);
    /// Whether the operation running was ordered by a trigger from outside the window.
    bool ordered() const { return m_ordered; }
    /// Runs \a fn for the trigger that just changed, knowing whether the window or an order fired it.
    void dispatch(const std::function<void()>& fn);
    void reloadProject(const QString& path, bool silent);
    bool reloadAnswered(vx::Node* answer, QString* error);
    Snapshot snapshot() const;
    void restore(Snapshot snap);
    void onBuildTrigger(vx::Node* node);
    void onReload();

    DashboardWidget* m_widget = nullptr;
    MobjHandler* m_handler = nullptr;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    QString m_lastWhat;
    const void* m_lastSubject = nullptr;
    QString m_lastError;
    int m_reloading = 0; // builds waiting for the controller's reload
    bool m_dirty = false;
    void setDirty(bool dirty);
    bool m_restoring = false;
    bool m_ordered = false;
};
