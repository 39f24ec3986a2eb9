#pragma once

#include "HotkeyBackend.h"

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;

namespace platform::Internal {

/*!
 * Grabs the chord on the X server's root window through a connection of its own, so the key reaches us
 * whichever window has the focus. Caps Lock and Num Lock do not matter: the grab is made for each of their
 * combinations.
 */
class XcbHotkey : public HotkeyBackend {
    Q_OBJECT
public:
    using HotkeyBackend::HotkeyBackend;
    ~XcbHotkey() override;
    bool grab(const QKeySequence& shortcut) override;
    QString name() const override { return QStringLiteral("xcb"); }

private:
    void readEvents();
    void ungrab();

    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_keycode = 0;
    std::uint16_t m_modifiers = 0;
    bool m_grabbed = false;
};

} // namespace platform::Internal
