/*
 * Holds the process-wide registry of program writers, created empty on first use.
 */
#include <xcustom/ProgramWriters.h>

namespace xcustom {

QHash<QString, ProgramWriter>& programWriters() {
    static QHash<QString, ProgramWriter> writers;
    return writers;
}

} // namespace xcustom
