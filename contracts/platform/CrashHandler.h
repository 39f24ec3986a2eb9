#pragma once

#include <vexa/platform/CrashInfo.h>

namespace platform {

/*!
 * Catches the signals of a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT) on an alternate signal
 * stack, and uncaught C++ exceptions through the terminate handler, and hands them to one reporter. After the
 * reporter returns, the signal's default action ends the process.
 *
 * The reporter runs inside the signal handler on the crashing thread. A second crash while it runs does not
 * loop: on the same thread the default action ends the process at once; another thread that crashes
 * meanwhile waits until the first report has ended the process.
 */
class CrashHandler {
public:
    using Reporter = void (*)(const CrashInfo& info);

    /// Installs the handlers; call it on the main thread. False when a handler could not be set.
    static bool install(Reporter reporter);
    /// Puts the previous handlers back.
    static void uninstall();
    static bool isInstalled();
};

} // namespace platform
