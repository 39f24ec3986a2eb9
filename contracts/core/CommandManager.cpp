/*
 * Keeps one process-wide table of commands by name with guarded pointers, so a destroyed command
 * reads as null; regist ties each command's destroyed signal to forget, and cancel unties it
 * before removing.
 */
#include <vexa/core/CommandManager.h>

namespace vexa {

CommandManager* CommandManager::instance() {
    static CommandManager manager;
    return &manager;
}

bool CommandManager::regist(BaseCommand* command) {
    if (!command || command->name().isEmpty() || get(command->name()))
        return false;
    const QString name = command->name();
    if (!command->parent())
        command->setParent(this);
    m_commands.insert(name, command);
    // The name is captured by value because the destroyed command can no longer report it.
    connect(command, &QObject::destroyed, this, [this, name] { forget(name); });
    emit commandAdded(name);
    return true;
}

bool CommandManager::cancel(const QString& name) {
    BaseCommand* command = get(name);
    if (!command)
        return false;
    // Untying first keeps the delete below from calling forget again; a command owned elsewhere
    // only leaves the table.
    disconnect(command, &QObject::destroyed, this, nullptr);
    forget(name);
    if (command->parent() == this)
        delete command;
    return true;
}

void CommandManager::forget(const QString& name) {
    if (m_commands.remove(name) > 0)
        emit commandRemoved(name);
}

BaseCommand* CommandManager::get(const QString& name) const {
    return m_commands.value(name).data();
}

QStringList CommandManager::keys() const {
    QStringList out;
    for (auto it = m_commands.begin(); it != m_commands.end(); ++it) {
        if (it.value())
            out.append(it.key());
    }
    return out;
}

CommandManager* command() {
    return CommandManager::instance();
}

} // namespace vexa
