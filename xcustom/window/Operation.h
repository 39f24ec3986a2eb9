#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/BModule.h>

#include <QPointer>

class QAction;

/*!
 * The module "xcustom.operation": the dashboard's menu of file, page and module actions in the window's
 * top menu. Each action only fires its trigger node below "xcustom.dashboard.trigger"; the dashboard
 * carries the operation out, so the terminal can fire the same nodes. Without a top menu, or when
 * "xcustom.editable" is not true, the module removes itself and there is no menu.
 */
class XCUSTOM_EXPORT Operation : public zuno::BModule {
    Q_OBJECT
public:
    /// One row of the menu: the action id (the trigger's path below "trigger"), its untranslated text and
    /// menu title, and its shortcut; a separator has no text.
    struct Entry {
        const char* id;
        const char* text;
        const char* shortcut;
        const char* menu;
    };
    /// The rows in the order they are added.
    static const QList<Entry>& entries();

    explicit Operation(QObject* parent = nullptr);
    ~Operation() override;

    /// The actions made by init(), in order (separators not included).
    QList<QAction*> actions() const;
    /// Whether the action \a id changes the document, and so is disabled while the dashboard is locked.
    static bool isEdit(const QString& id);

public slots:
    QString name() const override;
    void init() override;

private:
    /// Enables the edit actions unless the dashboard is locked.
    void followLock();

    QPointer<zuno::BModule> m_dashboard;
    QPointer<vx::Node> m_locked;
    QList<QPointer<QAction>> m_actions;
};
