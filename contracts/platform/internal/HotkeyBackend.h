#pragma once

#include <QKeySequence>
#include <QObject>

namespace platform::Internal {

/// One way of catching a hot key; emits pressed() for its chord.
class HotkeyBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// Starts catching the first chord of \a shortcut; false when that is impossible.
    virtual bool grab(const QKeySequence& shortcut) = 0;
    virtual QString name() const = 0;

signals:
    void pressed();
};

} // namespace platform::Internal
