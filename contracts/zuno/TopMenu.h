#pragma once

#include <vexa/zuno/BUnit.h>

#include <QHash>
#include <QPointer>

class QAction;
class QHBoxLayout;
class QMenu;
class QMenuBar;

namespace zuno {

/*!
 * The window's top menu: a menu bar on the left and an area on the right for widgets such as a title label.
 * Entries carry ids so that a module can tell whether its entry is there (hasItem()); an entry goes when its
 * action is deleted. The owner of an entry is whoever adds it and is named in log lines.
 */
class VEXAZUNO_EXPORT TopMenu : public BUnit {
    Q_OBJECT
public:
    explicit TopMenu(QWidget* parent = nullptr);
    ~TopMenu() override;

    /// Adds \a action to the menu titled \a menuTitle (made if missing) as entry \a id. False for an empty
    /// id or title, a null action, or an id in use.
    bool addMenu(QObject* owner, const QString& id, const QString& menuTitle, QAction* action);
    /// Adds a separator to the menu titled \a menuTitle (made if missing) as entry \a id.
    bool addSeparator(QObject* owner, const QString& id, const QString& menuTitle);
    /// Puts \a widget in the right-hand area at \a index (-1 or beyond the end: last). False for null or a
    /// widget already there.
    bool addRight(QObject* owner, QWidget* widget, int index = -1);

    /// Whether an entry with this id is in a menu.
    bool hasItem(const QString& id) const override;

    QMenuBar* menuBar() const { return m_menuBar; }
    /// The menu titled \a title, or null.
    QMenu* menu(const QString& title) const;
    QWidget* rightArea() const { return m_right; }

private:
    QMenu* ensureMenu(const QString& title);
    bool canAdd(QObject* owner, const QString& id, const QString& menuTitle) const;

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_right = nullptr;
    QHBoxLayout* m_rightLayout = nullptr;
    QHash<QString, QPointer<QAction>> m_entries;
};

/// The live top menu (the earliest made when there are several), or null.
VEXAZUNO_EXPORT TopMenu* instantiatedTopMenu();

} // namespace zuno
