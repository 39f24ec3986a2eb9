#pragma once

#include <QObject>
#include <QVariant>

namespace vexa {

/*!
 * Where a change of the tree came from, as its sender tells. A terminal session (the local window or a
 * remote client) carries the property TerminalProperty (true): a layer that keeps its own history of edits
 * (the dashboard document) then knows that a change reached its data around that history, and still counts
 * it as a change the user made.
 */
constexpr char TerminalProperty[] = "vexaTerminalSession";

/// Whether \a sender is a terminal session.
inline bool fromTerminal(const QObject* sender) {
    return sender && sender->property(TerminalProperty).toBool();
}

} // namespace vexa
