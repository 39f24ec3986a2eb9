#pragma once

#include <vexa/core/BaseCommand.h>

#include <QHash>
#include <QPointer>

namespace vexa {

/// Commands by name. A command leaves the table when it is destroyed or cancelled.
class VEXACORE_EXPORT CommandManager : public QObject {
    Q_OBJECT
public:
    static CommandManager* instance();

    /// Adds \a command under its name; a command without parent becomes owned by the manager.
    /// False when the name is taken or empty.
    bool regist(BaseCommand* command);
    /// Removes (and, when owned, deletes) the command \a name.
    bool cancel(const QString& name);
    BaseCommand* get(const QString& name) const;
    QStringList keys() const;

signals:
    void commandAdded(const QString& name);
    void commandRemoved(const QString& name);

private:
    CommandManager() = default;
    void forget(const QString& name);
    QHash<QString, QPointer<BaseCommand>> m_commands;
};

VEXACORE_EXPORT CommandManager* command();

} // namespace vexa
