/*
 * Installs process-wide handlers for fatal signals and for std::terminate that fill one shared
 * CrashInfo with the signal, addresses, thread and stack frames, pass it to the reporter given to
 * install(), then let the default action end the process. Both handlers first go through
 * enterReport(), whose atomic thread id lets only the first crashing thread report. Signal
 * handlers run on a separate stack mapped at install, so a stack overflow still leaves room to
 * report. uninstall() puts back the signal and terminate handlers that install() saved.
 */
#include <vexa/platform/CrashHandler.h>

#include <vexa/platform/SignalSafeText.h>
#include <vexa/platform/StackWalker.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
// Big enough for the reporter's work (symbols, files, a message box) after a stack overflow.
constexpr std::size_t kAltStackSize = 4 * 1024 * 1024;

CrashHandler::Reporter s_reporter = nullptr;
// Indexed in the order of kSignals; filled by install() and read back by uninstall().
struct sigaction s_previous[kSignalCount];
std::terminate_handler s_previousTerminate = nullptr;
bool s_installed = false;
long s_mainThread = 0;
void* s_altStack = nullptr;
// Zero while no report runs, otherwise the kernel thread id of the reporting thread; it is set by
// compare-exchange and never reset.
std::atomic<long> s_crashingThread{0};
// Static and reused by both handlers; enterReport() lets only one report run, so they never fill
// it at the same time.
CrashInfo s_info;

long currentThread() {
    return long(syscall(SYS_gettid));
}

// Zero when there is no context or on another architecture; captureFrames() then falls back to its
// skip count and takes the first remaining frame as the fault address.
std::uintptr_t instructionPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return 0;
#if defined(__x86_64__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return std::uintptr_t(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

std::uintptr_t stackPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return 0;
#if defined(__x86_64__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    return std::uintptr_t(uc->uc_mcontext.sp);
#else
    return 0;
#endif
}

// A stack overflow faults just below the stack pointer, in the guard page; ordinary bad pointers do not.
bool inStackGuard(std::uintptr_t faultAddress, std::uintptr_t sp) {
    if (sp == 0 || faultAddress == 0)
        return false;
    // Counts faults from 256 KiB below the stack pointer up to one page above it: with sp
    // 0x100000, a fault at 0xFFFF8 counts, one at 0x100 does not.
    return faultAddress + 256 * 1024 >= sp && faultAddress <= sp + 4096;
}

void restoreDefaults() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    // With SIG_DFL in place, the next raise of these signals ends the process instead of entering
    // onSignal again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

// Keeps the frames from the one that faulted on: the handler's own frames and the kernel's trampoline go.
__attribute__((noinline)) void captureFrames(CrashInfo& info, int skip) {
    info.frameCount = StackWalker::capture(info.frames, CrashInfo::MaxFrames);
    int first = -1;
    for (int i = 0; i < info.frameCount; ++i) {
        if (reinterpret_cast<std::uintptr_t>(info.frames[i]) == info.faultAddress) {
            first = i;
            break;
        }
    }
    // Without a frame at the faulting instruction, the first skip frames are dropped, or none when
    // fewer were captured.
    if (first < 0)
        first = skip < info.frameCount ? skip : 0;
    // With 10 frames and first 2, frames 2 to 9 move down to 0 to 7 and frameCount becomes 8.
    std::memmove(info.frames, info.frames + first, sizeof(void*) * std::size_t(info.frameCount - first));
    info.frameCount -= first;
    if (info.faultAddress == 0 && info.frameCount > 0)
        info.faultAddress = reinterpret_cast<std::uintptr_t>(info.frames[0]);
}

// True when this thread may report; false when a report is running already (then this does not return on
// another thread, and on the same thread the caller ends the process).
bool enterReport() {
    const long self = currentThread();
    long expected = 0;
    // On failure, expected holds the id of the thread already reporting.
    if (s_crashingThread.compare_exchange_strong(expected, self))
        return true;
    SignalSafeText line;
    if (expected == self) {
        line.append("crash inside the crash report, ending the process\n");
        line.writeTo(STDERR_FILENO);
        restoreDefaults();
        return false;
    }
    // Another thread is reporting; its default action will end the process.
    for (;;)
        pause();
}

void onSignal(int sig, siginfo_t* si, void* context) {
    if (!enterReport()) {
        // The same thread crashed during its own report: defaults are back, so this raise ends the
        // process.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    CrashInfo& info = s_info;
    info = CrashInfo();
    info.signal = sig;
    info.siCode = si ? si->si_code : 0;
    info.dataAddress = si ? reinterpret_cast<std::uintptr_t>(si->si_addr) : 0;
    info.faultAddress = instructionPointer(context);
    info.threadId = currentThread();
    info.mainThread = info.threadId == s_mainThread;
    const bool guard = sig == SIGSEGV && inStackGuard(info.dataAddress, stackPointer(context));
    info.code = exceptionCodeFor(sig, info.siCode, guard);
    captureFrames(info, 2);

    if (s_reporter)
        s_reporter(info);

    // The default action ends the process once the handler returns (the signal is blocked until then).
    restoreDefaults();
    raise(sig);
}

// The exception's text, kept where the reporter can read it.
SignalSafeText s_exceptionText;

void onTerminate() {
    if (!enterReport()) {
        signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    const char* what = "unknown exception";
    // Rethrowing is the only way to read what(); exceptions of other types keep "unknown
    // exception".
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    }
    s_exceptionText.clear();
    // Static text, so the description pointer stays valid while the reporter runs.
    s_exceptionText.append("uncaught C++ exception: ").append(what);

    CrashInfo& info = s_info;
    info = CrashInfo();
    info.code = exceptionCodeByValue(exception_code::CppException);
    info.code.description = s_exceptionText.data();
    info.threadId = currentThread();
    info.mainThread = info.threadId == s_mainThread;
    captureFrames(info, 2);

    if (s_reporter)
        s_reporter(info);

    restoreDefaults();
    std::abort();
}

} // namespace

bool CrashHandler::install(Reporter reporter) {
    // The reporter is replaced even when the handlers are already installed.
    s_reporter = reporter;
    if (s_installed)
        return true;
    StackWalker::prepare();
    s_mainThread = currentThread();

    // Mapped at most once and kept after uninstall().
    if (!s_altStack) {
        void* stack =
            mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack != MAP_FAILED) {
            stack_t alt;
            alt.ss_sp = stack;
            alt.ss_size = kAltStackSize;
            alt.ss_flags = 0;
            if (sigaltstack(&alt, nullptr) == 0)
                s_altStack = stack;
            else
                munmap(stack, kAltStackSize);
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = onSignal;
    // SA_ONSTACK puts the handler on the alternate stack, which a stack overflow needs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int i = 0; i < kSignalCount; ++i)
        ok = sigaction(kSignals[i], &action, &s_previous[i]) == 0 && ok;
    s_previousTerminate = std::set_terminate(onTerminate);
    s_installed = true;
    // False also when no alternate stack could be set up, although the handlers are in place.
    return ok && s_altStack;
}

void CrashHandler::uninstall() {
    if (!s_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &s_previous[i], nullptr);
    std::set_terminate(s_previousTerminate);
    s_installed = false;
    s_reporter = nullptr;
}

bool CrashHandler::isInstalled() {
    return s_installed;
}

} // namespace platform
