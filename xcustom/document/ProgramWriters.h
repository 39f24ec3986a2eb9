#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QHash>
#include <QString>

namespace xcustom {

/*!
 * The program text a block kind adds to the document's definitions module when the document is built (data
 * and routines the controller must hold, such as a pallet's slots), made from the block's entry. Empty when
 * the block adds nothing; \a error names the fault when it cannot be written.
 */
using ProgramWriter = QString (*)(const vx::Node* entry, QString* error);

/// The program writers by module key; a kind without one adds nothing to the build.
XCUSTOM_EXPORT QHash<QString, ProgramWriter>& programWriters();

} // namespace xcustom
