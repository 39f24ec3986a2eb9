/*
 * Applies the spin box defaults and blocks wheel edits without focus.
 */
#include <vexa/zuno/DoubleSpin.h>

#include <QWheelEvent>

namespace zuno {

DoubleSpin::DoubleSpin(QWidget* parent)
    : QDoubleSpinBox(parent) {
    setDecimals(DefaultDecimals);
    setRange(-DefaultLimit, DefaultLimit);
    setGroupSeparatorShown(false);
    setFocusPolicy(Qt::StrongFocus);
    setAccelerated(true);
}

void DoubleSpin::wheelEvent(QWheelEvent* event) {
    // An ignored event goes on to the parent, so the form scrolls instead.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QDoubleSpinBox::wheelEvent(event);
}

} // namespace zuno
