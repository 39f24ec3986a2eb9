#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QString>

class QObject;

namespace vexa {

/*!
 * Who may reach which files. A remote terminal client outside root mode may read and write files only inside
 * the workspace (the working folder, which holds the program's log folder). Everything it changes in the tree
 * names it as the sender; a sender confined this way carries the property ConfinedProperty (true), so a layer
 * that opens or writes a file at a path the tree holds can refuse a path such a sender put there.
 */
constexpr char ConfinedProperty[] = "vexaConfinedToWorkspace";

/// Whether \a sender may reach files only inside the workspace.
VEXACORE_EXPORT bool confinedToWorkspace(const QObject* sender);

/// Whether \a path, with its links and ".." resolved (for a file not there yet, its folder), lies inside
/// the workspace (which holds the program's log folder).
VEXACORE_EXPORT bool insideWorkspace(const QString& path);

} // namespace vexa
