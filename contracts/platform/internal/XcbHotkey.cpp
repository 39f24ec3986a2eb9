/*
 * One key chord is grabbed on the X server's root window, over a connection of its own, and
 * presses of it are reported. grab() maps the chord to a keycode and modifier mask, asks for a
 * grab under each combination of Caps Lock and Num Lock, and watches the connection's descriptor.
 * readEvents() then drains the queued events. ungrab() undoes whatever part of this exists, so
 * grab() and the destructor can call it in any state a failure left.
 */
#include "XcbHotkey.h"

#include "X11KeyMap.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace platform::Internal {

namespace {
// Lock modifiers that must not stop the key: Caps Lock and Num Lock (Mod2).
const std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                       XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these bits are compared in readEvents, so lock keys active during a press do not stop the
// match.
const std::uint16_t kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
} // namespace

XcbHotkey::~XcbHotkey() {
    ungrab();
}

bool XcbHotkey::grab(const QKeySequence& shortcut) {
    // Releases any earlier grab, so grabbing again replaces the key.
    ungrab();
    if (shortcut.isEmpty())
        return false;
    const int chord = shortcut[0];
    const std::uint32_t keysym = x11Keysym(chord & ~int(Qt::KeyboardModifierMask));
    if (keysym == 0)
        return false;
    m_modifiers = x11Modifiers(chord & int(Qt::KeyboardModifierMask));

    // xcb_connect returns a connection object even on failure, so the error is checked here and
    // ungrab() frees the connection.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        ungrab();
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_root = xcb_setup_roots_iterator(setup).data->root;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t* codes = symbols ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
    // When the keysym maps to several keycodes, only the first is grabbed; 0 means no key produces
    // the keysym.
    m_keycode = codes ? codes[0] : 0;
    std::free(codes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    if (m_keycode == 0) {
        ungrab();
        return false;
    }

    bool refused = false;
    for (std::uint16_t lock : kLockVariants) {
        // X matches modifiers exactly, so one grab is requested per lock variant. Checked requests
        // let each refusal be collected with xcb_request_check.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, m_modifiers | lock,
                                                        m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Set before the refusal test so that ungrab() releases the variants that were granted.
    m_grabbed = true;
    if (refused) {
        // Another client holds the chord.
        ungrab();
        return false;
    }
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbHotkey::readEvents);
    return true;
}

void XcbHotkey::readEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The high bit of response_type marks events sent by another client; masking it out
        // matches those presses too.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (press->detail == m_keycode && (press->state & kRelevant) == m_modifiers)
                emit pressed();
        }
        std::free(event);
    }
}

void XcbHotkey::ungrab() {
    delete m_notifier;
    m_notifier = nullptr;
    if (!m_connection)
        return;
    if (m_grabbed && !xcb_connection_has_error(m_connection)) {
        for (std::uint16_t lock : kLockVariants)
            xcb_ungrab_key(m_connection, m_keycode, m_root, m_modifiers | lock);
        xcb_flush(m_connection);
    }
    m_grabbed = false;
    xcb_disconnect(m_connection);
    m_connection = nullptr;
}

} // namespace platform::Internal
