#pragma once

#include <vexa/zuno/VexaZunoGlobal.h>

#include <QWidget>

namespace zuno {

/// An interface unit that the host places in the main window: a widget holding named items.
class VEXAZUNO_EXPORT BUnit : public QWidget {
    Q_OBJECT
public:
    explicit BUnit(QWidget* parent = nullptr);

    /// Whether the unit holds an item called \a name.
    virtual bool hasItem(const QString& name) const = 0;

protected:
    /// How log lines name the owner of an edit: a module's name(), else the object name, else the class.
    static QString ownerName(const QObject* owner);
};

} // namespace zuno
