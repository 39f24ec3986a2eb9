#pragma once

#include <vexax/VexaxGlobal.h>

#include <QString>

namespace vx {

/*!
 * What the controller's answer code \a code means to an operator, as a clause that follows a colon ("the
 * power is off"). One table for every notice of the window: the controller's own codes (the virtual
 * controller's, which the in-process driver's answers carry too) and the service's. The service's time-out
 * code reads "the controller is not connected" when the controller is not \a reachable, else "the controller
 * did not answer in time"; a code nobody named keeps its number.
 */
VEXAX_EXPORT QString answerWords(int code, bool reachable);
/// The same words for a code the table names; empty for any other number.
VEXAX_EXPORT QString answerMeaning(qint64 code, bool reachable);

} // namespace vx
