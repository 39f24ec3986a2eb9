#pragma once

// What the block kinds share: their parameters, the texts of the "QObject"
// context, the dashboard widget as the parent of their dialogs, and the controller's answers.

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexax/XNode.h>

#include <functional>

class BaseModule;
class MobjHandler;
class QWidget;
class XService;

namespace xcustom {

/// The block's "param": a value the entry does not hold reads as nothing (0, empty), never as the template's.
XCUSTOM_EXPORT XNode kindParam(const BaseModule* module);
/// The node at \a path below the block's "param" (the empty node when the entry has none there).
XCUSTOM_EXPORT vx::Node* kindParamNode(const BaseModule* module, const QString& path);
/// \a source translated in the context "QObject", where the kinds' block texts live.
XCUSTOM_EXPORT QString qtr(const char* source);
/// The dashboard widget, the parent of dialogs opened from a block; null without the dashboard.
XCUSTOM_EXPORT QWidget* dashboardWidget();
/// The controller's service client, or null.
XCUSTOM_EXPORT XService* service();
/// Whether a service answer tells a failure: a negative value (refused, unknown, timed out) or nothing at
/// all.
XCUSTOM_EXPORT bool failed(const vx::Node* answer);
/// The file the dashboard has open ("xcustom.dashboard.trigger.reload").
XCUSTOM_EXPORT QString documentPath();
/// Writes \a line to the console and to the plug-in's log.
XCUSTOM_EXPORT void logError(const QString& line);
XCUSTOM_EXPORT void logInfo(const QString& line);
/// The controller's answer to the command \a key sent under a fresh id: the key's node inside the returned
/// section, or the section itself when the service wrote its own code there (time-out, duplicate).
XCUSTOM_EXPORT vx::Node* commandResult(vx::Node* answer, const QString& key);
/// Empties \a node without telling its watchers: an old answer must not pass for the one a request awaits.
XCUSTOM_EXPORT void clearQuietly(QObject* changer, vx::Node* node);
/// The code of a failed answer: its negative value, or the service's time-out code when it holds nothing.
XCUSTOM_EXPORT int answerCode(const vx::Node* answer);
/*!
 * Whether the controller kind cannot serve the command \a key ("project.pp.main") at all: no connection,
 * and the in-process supporter has no handler for it. Such a request would only come back empty.
 */
XCUSTOM_EXPORT bool kindCannot(const QString& key);
/// Whether the controller answers now: the service is connected, or the in-process driver serves reads.
XCUSTOM_EXPORT bool controllerReachable();
/*!
 * Calls \a changed with controllerReachable() whenever the service connects or loses the controller, through
 * \a handler (so the watch ends with its owner). A block that shows the controller's state refreshes it on
 * connection and shows it as unknown meanwhile: after a restart of the controller nothing on the page is
 * left from before.
 */
XCUSTOM_EXPORT void watchConnection(MobjHandler* handler, const std::function<void(bool)>& changed);
/*!
 * Calls \a read (through \a handler) once an answer for the controller data \a key has landed in the
 * service's node: the node tells of a change before its children are all written, so \a read runs from the
 * event loop right after.
 */
XCUSTOM_EXPORT void watchAnswer(MobjHandler* handler, const QString& key, const std::function<void()>& read);
/// How a block that shows controller state looks while that state is not known.
constexpr qreal UnknownOpacity = 0.45;
/// The text of a controller value not known.
XCUSTOM_EXPORT QString unknownValue();
/// Tells the operator in the dashboard's notice bar why an action of theirs failed (and logs it).
XCUSTOM_EXPORT void notify(const QString& text);
/// Shows a message over \a parent without waiting for it to be read (nothing blocks behind a message).
XCUSTOM_EXPORT void showMessage(QWidget* parent, bool critical, const QString& title, const QString& text);

} // namespace xcustom
