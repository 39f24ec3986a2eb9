#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct Dwfl;

namespace platform {

/// One resolved frame of a call stack.
struct StackFrame {
    std::uintptr_t address = 0;
    /// Demangled function name; empty when no symbol covers the address.
    QString function;
    /// Source file and line; empty and 0 without debug information.
    QString file;
    int line = 0;
    /// File of the module (executable or shared library) holding the address.
    QString module;
    /// libdw error numbers of the failed look-ups, 0 when the look-up succeeded, -1 when libdw gave no
    /// number or cannot be loaded.
    int symbolError = 0;
    int lineError = 0;
};

/// Where an address lies: the module's file, the index of its load segment and the offset in it.
struct CodeLocation {
    const char* module = nullptr;
    int segment = 0;
    std::uintptr_t offset = 0;
};

/*!
 * Walks and resolves call stacks with libdw (elfutils): function names demangled, file and line where debug
 * information exists. capture() and locate() are safe in a signal handler once prepare() has run; resolving
 * reads the process's modules and allocates, so it comes after the plain report is out. libdw itself is
 * loaded by the first walker made, not with the program.
 */
class StackWalker {
public:
    StackWalker();
    ~StackWalker();
    StackWalker(const StackWalker&) = delete;
    StackWalker& operator=(const StackWalker&) = delete;

    /// Loads what capture() needs so that it never loads anything inside a signal handler.
    static void prepare();
    /// Return addresses of the calling thread's stack, newest first; at most \a max.
    static int capture(void** frames, int max);
    /// The module, load segment (1-based) and offset of \a address; false when no module holds it.
    static bool locate(std::uintptr_t address, CodeLocation* location);

    /// Resolves \a address. A return address is looked up one byte back so that the call's line is found.
    StackFrame resolve(std::uintptr_t address, bool returnAddress = true);
    /// Captures and resolves the calling thread's stack, leaving out the \a skip newest frames.
    QList<StackFrame> walk(int skip = 0);

    /// The text of a libdw error number.
    static QString errorText(int error);

private:
    Dwfl* m_dwfl = nullptr;
};

} // namespace platform
