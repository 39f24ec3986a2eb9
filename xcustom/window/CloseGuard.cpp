/*
 * Keeps the top-level window of a dashboard from losing unsaved changes. The event filter sends
 * every close of that window through mayClose, which asks Save, Discard or Cancel while the
 * document is dirty and saves to the path held in "trigger.reload". A change of "trigger.exit"
 * closes the window only when the window made the change or nothing is unsaved. markTitle,
 * connected to dirtyChanged, keeps the "[*]" placeholder in the title so the window shows the
 * modified mark.
 */
#include <xcustom/CloseGuard.h>

#include <xcustom/DashboardDocument.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/Prompt.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/MobjHandler.h>

#include <QCloseEvent>
#include <QFileInfo>

CloseGuard::CloseGuard(DashboardWidget* dashboard)
    : QObject(dashboard)
    , m_dashboard(dashboard)
    , m_window(dashboard->window())
    , m_handler(new MobjHandler(this)) {
    // With the filter on the window itself, a close from any source, Quit included, reaches
    // mayClose.
    m_window->installEventFilter(this);
    // The dashboard's exit button and File → Quit close the window, which asks first. An order from
    // elsewhere (a terminal line) is not held by that question: with unsaved changes it is refused.
    m_handler->watchChanged(
        dashboard->document()->node()->r(QStringLiteral("trigger.exit")), [this](vx::Node*) {
            // The window is held through a QPointer and may already be gone when the trigger
            // fires.
            if (!m_window)
                return;
            if (m_dashboard && !m_dashboard->fromWindow(m_handler->lastChanger()) &&
                m_dashboard->document()->isDirty()) {
                m_dashboard->showNotice(tr("Not closed: the document has unsaved changes. Save it first."));
                return;
            }
            m_window->close();
        });
    connect(dashboard->document(), &DashboardDocument::dirtyChanged, this, &CloseGuard::markTitle);
    // Called once here so the placeholder and the mark are right from the start, not only after
    // the first change.
    markTitle(dashboard->document()->isDirty());
}

void CloseGuard::markTitle(bool dirty) {
    if (!m_window)
        return;
    // The modified mark appears only where the title holds "[*]". The check appends it once,
    // however often this runs.
    if (!m_window->windowTitle().contains(QLatin1String("[*]")))
        m_window->setWindowTitle(m_window->windowTitle() + QStringLiteral("[*]"));
    m_window->setWindowModified(dirty);
}

bool CloseGuard::mayClose() {
    if (!m_dashboard || !m_dashboard->document()->isDirty())
        return true;
    // The file saved to is the path stored in "trigger.reload".
    const QString path = m_dashboard->document()->node()->r(QStringLiteral("trigger.reload"))->getString();
    switch (xcustom::prompt::unsavedChanges(
        m_window, tr("Unsaved changes"),
        tr("%1 has changes that are not saved. Save them before closing?").arg(QFileInfo(path).fileName()))) {
    case xcustom::prompt::Changes::Save: {
        QString why;
        // If either opening or saving fails, the window stays open and the reason, if the save
        // gave one, goes into the notice.
        if (!m_dashboard->document()->ensureOpen() || !m_dashboard->document()->save(path, &why)) {
            // Said as any failed save: in the bar until read, the window open and free.
            m_dashboard->showNotice(why.isEmpty() ? tr("Save to %1 failed!").arg(path)
                                                  : tr("Save to %1 failed: %2").arg(path, why));
            return false;
        }
        // The document is marked saved only after a successful save.
        m_dashboard->document()->markSaved();
        return true;
    }
    case xcustom::prompt::Changes::Discard:
        return true;
    case xcustom::prompt::Changes::Cancel:
        return false;
    }
    return false;
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event) {
    // An event ignored and reported as handled stops the close. Every other event goes on to the
    // base filter.
    if (watched == m_window && event->type() == QEvent::Close && !mayClose()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
