/*
 * Builds the window's top strip: a QMenuBar on the left and a stretching right-hand area, each
 * TopMenu listed in a process-wide registry from construction to destruction for
 * instantiatedTopMenu(). Entries pass canAdd(), then ensureMenu() finds or creates the titled
 * menu, and the resulting action is kept in m_entries under its id.
 */
#include <vexa/zuno/TopMenu.h>

#include <vexa/zuno/Registrar.h>

#include <vexa/core/QLog.h>

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>

namespace zuno {

namespace {

// Every live TopMenu in order of construction, built on first use.
QList<TopMenu*>& liveTopMenus() {
    static QList<TopMenu*> menus;
    return menus;
}

} // namespace

TopMenu::TopMenu(QWidget* parent)
    : BUnit(parent) {
    setObjectName(QStringLiteral("zunoTopMenu"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnbTop"));
    // Keeps the bar inside this widget, beside the right-hand area, instead of handing it to a
    // platform-wide menu bar.
    m_menuBar->setNativeMenuBar(false);
    layout->addWidget(m_menuBar);

    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("wgtRight"));
    m_rightLayout = new QHBoxLayout(m_right);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(0);
    // The right-hand area takes the spare width so a title label there can stretch.
    layout->addWidget(m_right, 1);

    liveTopMenus().append(this);
}

TopMenu::~TopMenu() {
    liveTopMenus().removeOne(this);
}

bool TopMenu::addMenu(QObject* owner, const QString& id, const QString& menuTitle, QAction* action) {
    if (!action) {
        vexa::logW() << "<zuno> top menu entry \"" << id << "\" of " << ownerName(owner) << " has no action";
        return false;
    }
    if (!canAdd(owner, id, menuTitle))
        return false;
    ensureMenu(menuTitle)->addAction(action);
    m_entries.insert(id, action);
    return true;
}

bool TopMenu::addSeparator(QObject* owner, const QString& id, const QString& menuTitle) {
    if (!canAdd(owner, id, menuTitle))
        return false;
    // QMenu::addSeparator() returns the separator as an action, so it gets an id like any other
    // entry.
    m_entries.insert(id, ensureMenu(menuTitle)->addSeparator());
    return true;
}

bool TopMenu::canAdd(QObject* owner, const QString& id, const QString& menuTitle) const {
    if (id.isEmpty() || menuTitle.isEmpty()) {
        vexa::logW() << "<zuno> top menu entry \"" << id << "\" of " << ownerName(owner)
                     << " needs an id and a menu title";
        return false;
    }
    if (hasItem(id)) {
        vexa::logW() << "<zuno> top menu entry \"" << id << "\" of " << ownerName(owner) << " exists already";
        return false;
    }
    return true;
}

bool TopMenu::addRight(QObject* owner, QWidget* widget, int index) {
    if (!widget || m_rightLayout->indexOf(widget) >= 0) {
        vexa::logW() << "<zuno> top menu cannot place the widget of " << ownerName(owner) << " at the right";
        return false;
    }
    // With two widgets, an index of -1 or 5 becomes 2 and appends.
    if (index < 0 || index > m_rightLayout->count())
        index = m_rightLayout->count();
    m_rightLayout->insertWidget(index, widget);
    return true;
}

bool TopMenu::hasItem(const QString& id) const {
    // A QPointer turns null once its action is deleted, so that id reads as absent and may be
    // added again, the insert replacing the stale pointer.
    return !m_entries.value(id).isNull();
}

QMenu* TopMenu::menu(const QString& title) const {
    const QList<QAction*> actions = m_menuBar->actions();
    for (QAction* action : actions) {
        // Titles match the action text exactly; the first matching menu wins.
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QMenu* TopMenu::ensureMenu(const QString& title) {
    if (QMenu* existing = menu(title))
        return existing;
    return m_menuBar->addMenu(title);
}

TopMenu* instantiatedTopMenu() {
    // Null when no TopMenu is alive.
    return liveTopMenus().value(0, nullptr);
}

} // namespace zuno

// Registers the class as interface unit "topmenu" while the library loads.
ZUNO_REGISTER_BUNIT("topmenu", zuno::TopMenu);
