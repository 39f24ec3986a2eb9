#pragma once

#include <xcustom/XCustomGlobal.h>

#include <initializer_list>

class QWidget;

namespace xcustom {

/*!
 * Shows that a request to the controller is out: the busy pointer over \a pointerOver, and the \a held
 * controls take no press until the answer is in (then both come back).
 */
XCUSTOM_EXPORT void showWaiting(bool waiting, QWidget* pointerOver, std::initializer_list<QWidget*> held);

} // namespace xcustom
