/*
 * Disables each non-null held control while waiting and shows the busy pointer over pointerOver,
 * restoring both afterwards.
 */
#include <xcustom/WaitingControls.h>

#include <QWidget>

namespace xcustom {

void showWaiting(bool waiting, QWidget* pointerOver, std::initializer_list<QWidget*> held) {
    for (QWidget* control : held)
        if (control)
            control->setEnabled(!waiting);
    if (!pointerOver)
        return;
    if (waiting)
        pointerOver->setCursor(Qt::BusyCursor);
    else
        pointerOver->unsetCursor();
}

} // namespace xcustom
