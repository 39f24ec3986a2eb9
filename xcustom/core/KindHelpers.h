#pragma once

// What the block kinds share besides their context: their parameters, the texts of the "QObject" context,
// the plug-in's log and messages that wait for no one.

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexax/XNode.h>

class BaseModule;
class QWidget;

namespace xcustom {

/// The block's "param": a value the entry does not hold reads as nothing (0, empty), never as the template's.
XCUSTOM_EXPORT XNode kindParam(const BaseModule* module);
/// The node at \a path below the block's "param" (the empty node when the entry has none there).
XCUSTOM_EXPORT vx::Node* kindParamNode(const BaseModule* module, const QString& path);
/// \a source translated in the context "QObject", where the kinds' block texts live.
XCUSTOM_EXPORT QString qtr(const char* source);
/// Writes \a line to the console and to the plug-in's log.
XCUSTOM_EXPORT void logError(const QString& line);
XCUSTOM_EXPORT void logInfo(const QString& line);
/// Shows a message over \a parent without waiting for it to be read (nothing blocks behind a message).
XCUSTOM_EXPORT void showMessage(QWidget* parent, bool critical, const QString& title, const QString& text);

} // namespace xcustom
