#pragma once

#include <vexa/platform/ExceptionCode.h>

#include <cstdint>

namespace platform {

/// What the crash handler knows about a crash when it calls the reporter. Filled without the heap.
struct CrashInfo {
    static constexpr int MaxFrames = 128;

    /// The signal, or 0 for an uncaught C++ exception.
    int signal = 0;
    int siCode = 0;
    ExceptionCode code;
    /// The instruction that faulted (for an exception: the caller of the terminate handler).
    std::uintptr_t faultAddress = 0;
    /// The memory address the signal names (si_addr), 0 when there is none.
    std::uintptr_t dataAddress = 0;
    /// Return addresses of the crashing thread, newest first, the first one being faultAddress.
    void* frames[MaxFrames] = {};
    int frameCount = 0;
    /// Whether the crash is on the thread that installed the handler (the main thread).
    bool mainThread = false;
    /// Kernel id of the crashing thread.
    long threadId = 0;
};

} // namespace platform
