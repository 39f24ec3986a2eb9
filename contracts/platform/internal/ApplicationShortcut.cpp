/*
 * The chord is caught in every window by filtering the application's key presses. The filter is
 * installed at the first grab and removed on destruction.
 */
#include "ApplicationShortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace platform::Internal {

ApplicationShortcut::~ApplicationShortcut() {
    // Skipped when the application object is already gone, or when grab() never installed the
    // filter.
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ApplicationShortcut::grab(const QKeySequence& shortcut) {
    if (shortcut.isEmpty() || !QCoreApplication::instance())
        return false;
    m_chord = shortcut[0];
    // A second grab only replaces the chord; the filter is installed just once.
    if (!m_filtering) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
    return true;
}

bool ApplicationShortcut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so a chord typed on the keypad matches the stored chord;
    // auto-repeated presses never fire.
    const int modifiers = int(key->modifiers() & ~Qt::KeypadModifier);
    if (key->isAutoRepeat() || (key->key() | modifiers) != m_chord)
        return QObject::eventFilter(watched, event);
    // Taken here, so an ignored key press travelling up to the parents does not fire again.
    emit pressed();
    return true;
}

} // namespace platform::Internal
