/*
 * Builds the dashboard's file and edit menus in the top menu from a fixed table of rows. Each
 * action fires a trigger node named by its id and does none of the work itself. init() either
 * removes the module or adds one separator or action per row in table order, and keeps the actions
 * in m_actions. followLock() walks the same table again, so the n-th row with text matches
 * m_actions[n]. Changes of the lock node call it again to grey or enable the edit rows.
 */
#include <xcustom/Operation.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/TopMenu.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

using vx::Node;

const QList<Operation::Entry>& Operation::entries() {
    // Built once on the first call and returned by reference, so init() and followLock() see the
    // same rows in the same order; rows with a null text become separators.
    static const QList<Entry> rows{
        {"file.new", QT_TRANSLATE_NOOP("Operation", "New"), "Ctrl+N", QT_TRANSLATE_NOOP("Operation", "File")},
        {"file.open", QT_TRANSLATE_NOOP("Operation", "Open"), "Ctrl+O", "File"},
        {"file.save", QT_TRANSLATE_NOOP("Operation", "Save"), "Ctrl+S", "File"},
        {"file_s0", nullptr, nullptr, "File"},
        {"file.build", QT_TRANSLATE_NOOP("Operation", "Build"), "", "File"},
        {"file_s1", nullptr, nullptr, "File"},
        // The window asks about unsaved changes before it closes.
        {"exit", QT_TRANSLATE_NOOP("Operation", "Quit"), "Ctrl+Q", "File"},
        {"page.add", QT_TRANSLATE_NOOP("Operation", "Add Page"), "", QT_TRANSLATE_NOOP("Operation", "Edit")},
        {"page.edit", QT_TRANSLATE_NOOP("Operation", "Edit Page"), "", "Edit"},
        {"page.del", QT_TRANSLATE_NOOP("Operation", "Del Page"), "", "Edit"},
        {"edit_s0", nullptr, nullptr, "Edit"},
        {"module.add", QT_TRANSLATE_NOOP("Operation", "Add Module"), "Alt+M", "Edit"},
        {"module.del", QT_TRANSLATE_NOOP("Operation", "Del Module"), "Del", "Edit"},
        {"module.move_up", QT_TRANSLATE_NOOP("Operation", "Move Up Module"), "Alt+Up", "Edit"},
        {"module.move_down", QT_TRANSLATE_NOOP("Operation", "Move Down Module"), "Alt+Down", "Edit"},
        // The edit history, after the page and module actions.
        {"edit_s1", nullptr, nullptr, "Edit"},
        {"edit.undo", QT_TRANSLATE_NOOP("Operation", "Undo"), "Ctrl+Z", "Edit"},
        {"edit.redo", QT_TRANSLATE_NOOP("Operation", "Redo"), "Ctrl+Shift+Z", "Edit"},
    };
    return rows;
}

// Decided by id prefix alone: "module.del" and "edit.undo" count as edits, while "file.save" and
// "exit" do not.
bool Operation::isEdit(const QString& id) {
    return id.startsWith(QLatin1String("page.")) || id.startsWith(QLatin1String("module.")) ||
           id.startsWith(QLatin1String("edit."));
}

Operation::Operation(QObject* parent)
    : zuno::BModule(parent) {}

Operation::~Operation() = default;

QString Operation::name() const {
    return QStringLiteral("xcustom.operation");
}

QList<QAction*> Operation::actions() const {
    QList<QAction*> list;
    // Actions deleted elsewhere leave null pointers in m_actions; they are skipped here, so the
    // list can be shorter than the number of text rows.
    for (const QPointer<QAction>& action : m_actions) {
        if (action)
            list.append(action);
    }
    return list;
}

void Operation::init() {
    zuno::TopMenu* menu = zuno::instantiatedTopMenu();
    const bool editable = vexa::m(QStringLiteral("xcustom.editable"))->getBool(false);
    if (!menu || !editable) {
        if (zuno::BModule* parent = parentModule())
            parent->removeSubmodule(this);
        // deleteLater() defers the deletion, so the object outlives the call that is still running
        // it.
        deleteLater();
        return;
    }
    m_dashboard = zuno::bModule(QStringLiteral("xcustom.dashboard"));
    // The trigger node is taken from the dashboard module when it exists, otherwise looked up by
    // its full path.
    Node* trigger = m_dashboard ? m_dashboard->mobj()->c(QStringLiteral("trigger"))
                                : vexa::m(QStringLiteral("xcustom.dashboard.trigger"));
    for (const Entry& entry : entries()) {
        const QString menuTitle = QCoreApplication::translate("Operation", entry.menu);
        if (!entry.text) {
            menu->addSeparator(this, QLatin1String(entry.id), menuTitle);
            continue;
        }
        auto* action = new QAction(QCoreApplication::translate("Operation", entry.text), this);
        // A null or empty shortcut, as for "file.build", leaves the action without one.
        if (entry.shortcut && *entry.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(entry.shortcut)));
        // The node is looked up when the action fires: it may be made after the menu (the history's).
        const QString path = QLatin1String(entry.id);
        const QPointer<Node> triggers(trigger);
        connect(action, &QAction::triggered, this, [this, triggers, path] {
            if (triggers)
                triggers->r(path)->trigger(this);
        });
        // The menu id uses the untranslated menu and text, e.g. "xcustom_File_New", so it does not
        // change with the language.
        const QString id =
            QStringLiteral("xcustom_%1_%2").arg(QLatin1String(entry.menu), QLatin1String(entry.text));
        menu->addMenu(this, id, menuTitle, action);
        m_actions.append(action);
    }
    // Locked, the edit actions are greyed and their shortcuts (Del among them) do nothing.
    m_locked = (m_dashboard ? m_dashboard->mobj() : vexa::m(QStringLiteral("xcustom.dashboard")))
                   ->c(QStringLiteral("locked"));
    if (m_locked && !m_locked->isEmptyMobj())
        connect(m_locked, &Node::changed, this, &Operation::followLock);
    followLock();
}

void Operation::followLock() {
    const bool locked = m_locked && m_locked->getBool(false);
    const QList<Entry>& rows = entries();
    int i = 0;
    for (const Entry& entry : rows) {
        if (!entry.text)
            continue;
        // i counts only text rows, in the order init() appended the actions: "page.add" is the
        // sixth text row and so m_actions[5].
        if (i < m_actions.size() && m_actions.at(i))
            m_actions.at(i)->setEnabled(!(locked && isEdit(QLatin1String(entry.id))));
        ++i;
    }
}
