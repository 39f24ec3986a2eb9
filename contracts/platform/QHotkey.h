#pragma once

#include <QKeySequence>
#include <QObject>

#include <memory>

namespace platform::Internal {
class HotkeyBackend;
}

/*!
 * A global hot key: activated() fires when its key chord is pressed. On the X11 (xcb) platform the key is
 * grabbed on the X server, so it works whichever window has the focus; elsewhere (and when the X server
 * refuses the grab) it falls back to a shortcut that works in every window of the application.
 * Only the first chord of a key sequence counts.
 */
class QHotkey : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool registered READ isRegistered WRITE setRegistered NOTIFY registeredChanged)
public:
    explicit QHotkey(QObject* parent = nullptr);
    /// With \a autoRegister the key is registered at once.
    explicit QHotkey(const QKeySequence& shortcut, bool autoRegister = false, QObject* parent = nullptr);
    ~QHotkey() override;

    QKeySequence shortcut() const { return m_shortcut; }
    /// Replaces the key; a registered hot key is registered anew, also with \a autoRegister.
    bool setShortcut(const QKeySequence& shortcut, bool autoRegister = false);
    bool isRegistered() const { return m_backend != nullptr; }
    /// How the key is caught while registered: "xcb" or "application"; empty when not registered.
    QString backendName() const;

public slots:
    /// Registers or releases the key; false when it cannot be registered (an empty sequence).
    bool setRegistered(bool registered);

signals:
    void activated();
    void registeredChanged(bool registered);

private:
    QKeySequence m_shortcut;
    std::unique_ptr<platform::Internal::HotkeyBackend> m_backend;
};
