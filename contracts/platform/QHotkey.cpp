/*
 * Registering a QHotkey means creating a backend that catches its chord, trying an X server grab
 * on xcb first and falling back to an application-wide shortcut. Holding a backend is what being
 * registered means: releasing destroys it, which ends the catching. activated() is forwarded from
 * the backend's pressed().
 */
#include <vexa/platform/QHotkey.h>

#include "internal/ApplicationShortcut.h"
#ifdef VEXA_HAVE_XCB
#include "internal/XcbHotkey.h"
#endif

#include <QGuiApplication>
#include <QtDebug>

using platform::Internal::HotkeyBackend;

QHotkey::QHotkey(QObject* parent)
    : QObject(parent) {}

QHotkey::QHotkey(const QKeySequence& shortcut, bool autoRegister, QObject* parent)
    : QObject(parent)
    , m_shortcut(shortcut) {
    if (autoRegister)
        setRegistered(true);
}

QHotkey::~QHotkey() = default;

bool QHotkey::setShortcut(const QKeySequence& shortcut, bool autoRegister) {
    // The old backend is released first so that a fresh backend grabs the new key. The result is
    // true when nothing needs registering.
    const bool wasRegistered = isRegistered();
    if (wasRegistered)
        setRegistered(false);
    m_shortcut = shortcut;
    return (wasRegistered || autoRegister) ? setRegistered(true) : true;
}

QString QHotkey::backendName() const {
    return m_backend ? m_backend->name() : QString();
}

bool QHotkey::setRegistered(bool registered) {
    // Asking for the current state succeeds without emitting registeredChanged.
    if (registered == isRegistered())
        return true;
    if (!registered) {
        m_backend.reset();
        emit registeredChanged(false);
        return true;
    }
    if (m_shortcut.isEmpty())
        return false;

    std::unique_ptr<HotkeyBackend> backend;
#ifdef VEXA_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        backend = std::make_unique<platform::Internal::XcbHotkey>();
        if (!backend->grab(m_shortcut)) {
            qWarning().noquote() << "<hotkey> the X server refused" << m_shortcut.toString()
                                 << "- it works in this application's windows only";
            backend.reset();
        }
    }
#endif
    if (!backend) {
        backend = std::make_unique<platform::Internal::ApplicationShortcut>();
        if (!backend->grab(m_shortcut))
            return false;
    }
    // The backend is stored, connected and announced only after a successful grab, so a failure
    // leaves the hot key unregistered and emits nothing.
    connect(backend.get(), &HotkeyBackend::pressed, this, &QHotkey::activated);
    m_backend = std::move(backend);
    emit registeredChanged(true);
    return true;
}
