#pragma once

// How blocks, dialogs and sessions read the controller's answers and whether it answers at all. Each takes
// the service client it asks about: whoever holds one hands it over, nothing here looks one up.

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <functional>

class MobjHandler;
class QObject;
class XService;

namespace xcustom {

/// What a request needs its answer to carry to count as done.
enum class Needs {
    Nothing, ///< a command: the controller may answer 0, a result or nothing at all
    Value    ///< a read: an answer with nothing in it read nothing
};
/*!
 * Whether a service answer tells a failure. A negative value always does (refused, unknown, timed out, the
 * controller away: the service writes its own code then). An answer with nothing in it fails only where the
 * request \a needs a value: a command the controller answers with null is done, while a read of a sub-key the
 * controller does not know comes back as an error on its parent key and leaves the node waiting for it empty.
 */
XCUSTOM_EXPORT bool failed(const vx::Node* answer, Needs needs);
/// The controller's answer to the command \a key sent under a fresh id: the key's node inside the returned
/// section, or the section itself when the service wrote its own code there (time-out, duplicate).
XCUSTOM_EXPORT vx::Node* commandResult(vx::Node* answer, const QString& key);
/// Empties \a node without telling its watchers: an old answer must not pass for the one a request awaits.
XCUSTOM_EXPORT void clearQuietly(QObject* changer, vx::Node* node);
/// The code of a failed answer: its negative value, or the service's time-out code when it holds nothing.
XCUSTOM_EXPORT int answerCode(const vx::Node* answer);
/*!
 * What the controller's answer code \a code means to an operator, as a clause that follows "because" or a
 * colon ("the power is off"). The service's time-out code reads "the controller is not connected" when
 * \a client does not reach the controller, else "the controller did not answer in time"; a code nobody
 * named keeps its number.
 */
XCUSTOM_EXPORT QString codeWords(int code, const XService* client);
/// The code of \a answer in words, as codeWords() says it.
XCUSTOM_EXPORT QString answerWords(const vx::Node* answer, const XService* client);
/*!
 * Whether the controller kind cannot serve the command \a key ("project.pp.main") at all: \a client is not
 * connected, and the in-process supporter has no handler for it. Such a request would only come back empty.
 */
XCUSTOM_EXPORT bool kindCannot(const XService* client, const QString& key);
/// Whether the controller answers now: \a client is connected, or the in-process driver serves reads.
/// False without a client.
XCUSTOM_EXPORT bool controllerReachable(const XService* client);
/*!
 * Calls \a changed with controllerReachable() of the client \a client gives at that moment whenever the
 * service connects or loses the controller, through \a handler (so the watch ends with its owner). A block
 * that shows the controller's state refreshes it on connection and shows it as unknown meanwhile: after a
 * restart of the controller nothing on the page is left from before.
 */
XCUSTOM_EXPORT void watchConnection(MobjHandler* handler, const std::function<XService*()>& client,
                                    const std::function<void(bool)>& changed);
/*!
 * Calls \a read (through \a handler) once an answer for the controller data \a key has landed in the node
 * of \a client: the node tells of a change before its children are all written, so \a read runs from the
 * event loop right after. Nothing is watched without a client.
 */
XCUSTOM_EXPORT void watchAnswer(MobjHandler* handler, XService* client, const QString& key,
                                const std::function<void()>& read);
/// How a block that shows controller state looks while that state is not known.
constexpr qreal UnknownOpacity = 0.45;
/// The text of a controller value not known.
XCUSTOM_EXPORT QString unknownValue();

} // namespace xcustom
