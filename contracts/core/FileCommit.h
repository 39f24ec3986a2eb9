#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QString>

class QSaveFile;

namespace vexa {

/*!
 * Commits \a file only when every byte written to it reached the disk. A save file's commit alone does not
 * see a write the system cut short (a full disk, a file size limit): it would put a truncated file in place
 * of the old one and report success. On failure the old file stays, the temporary one goes, and \a why (when
 * given) holds the system's reason, such as "No space left on device".
 */
VEXACORE_EXPORT bool commitWhole(QSaveFile& file, QString* why = nullptr);

} // namespace vexa
