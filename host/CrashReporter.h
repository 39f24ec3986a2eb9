#pragma once

#include <memory>

#include <QCoreApplication>

namespace platform {
struct CrashInfo;
}

/*!
 * The crash report: the exception code, the fault address and the call stack to the console and the global
 * log, every top-level node of the tree saved as "./crash/<node>.crsx", and, for a crash on the main thread
 * with someone at the screen, a message box. Then the process ends by the signal's default action.
 *
 * The lines that need no heap are written to the console first; symbols, log files, tree files and the
 * message box come after, so a broken heap still leaves the code and address behind.
 */
namespace vexa {
class ModuleObject;
}

class CrashReporter {
    Q_DECLARE_TR_FUNCTIONS(CrashReporter)
public:
    /// Installs the report as the process's crash handler. False when a signal handler could not be set.
    static bool install();
    /// Writes the report of \a info; called by the crash handler on the crashing thread.
    static void report(const platform::CrashInfo& info);
    /// Whether a message box can be answered: a main thread crash with a real display.
    static bool canAsk(const platform::CrashInfo& info);
    /// The placeholder that stands for a secret in a crash record.
    static constexpr char Hidden[] = "<hidden>";
    /*!
     * The copy of \a node that a crash record holds: the same tree, except that the profile's root
     * credential digests and the credential pad and salt settings read as Hidden. Crash records are sent
     * around for diagnosis; a digest with its pad and salt is enough to attack the root password offline.
     */
    static std::unique_ptr<vexa::ModuleObject> recordedCopy(const vexa::ModuleObject* node);
};
