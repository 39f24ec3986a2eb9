/*
 * Call stacks are captured with backtrace(), and dl_iterate_phdr places each address in a loaded
 * module. libdw, opened with dlopen, resolves the addresses to functions, files and lines. libdw()
 * loads the library once and shares its function pointers; each StackWalker builds its own Dwfl
 * session over the running process's modules, which resolve() then queries. prepare() must run
 * before a crash so that capture() finds the unwinder loaded and locate() finds the executable's
 * path recorded.
 */
#include <vexa/platform/StackWalker.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// libdw is loaded when a stack is first resolved, not with the program: only a crash report needs it, and
// loading it with its own libraries at every start costs the start-up for nothing.
constexpr char LibdwName[] = "libdw.so.1";

// Holds function pointers bound from libdw by name; loaded is true only when every one of them was
// found.
struct Libdw {
    decltype(&dwfl_begin) begin = nullptr;
    decltype(&dwfl_linux_proc_report) linuxProcReport = nullptr;
    decltype(&dwfl_report_end) reportEnd = nullptr;
    decltype(&dwfl_end) end = nullptr;
    decltype(&dwfl_errno) errorNumber = nullptr;
    decltype(&dwfl_errmsg) errorMessage = nullptr;
    decltype(&dwfl_addrmodule) addressModule = nullptr;
    decltype(&dwfl_module_info) moduleInfo = nullptr;
    decltype(&dwfl_module_addrname) moduleAddressName = nullptr;
    decltype(&dwfl_module_getsrc) moduleSource = nullptr;
    decltype(&dwfl_lineinfo) lineInfo = nullptr;
    Dwfl_Callbacks callbacks{};
    bool loaded = false;
};

template <typename Function> bool bind(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

Libdw loadLibdw() {
    Libdw dw;
    void* library = dlopen(LibdwName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return dw;
    decltype(&dwfl_linux_proc_find_elf) findElf = nullptr;
    decltype(&dwfl_standard_find_debuginfo) findDebugInfo = nullptr;
    // The && chain stops at the first missing symbol, which leaves later pointers null and loaded
    // false. Callers therefore check loaded before calling any of them.
    dw.loaded =
        bind(library, "dwfl_begin", &dw.begin) &&
        bind(library, "dwfl_linux_proc_report", &dw.linuxProcReport) &&
        bind(library, "dwfl_report_end", &dw.reportEnd) && bind(library, "dwfl_end", &dw.end) &&
        bind(library, "dwfl_errno", &dw.errorNumber) && bind(library, "dwfl_errmsg", &dw.errorMessage) &&
        bind(library, "dwfl_addrmodule", &dw.addressModule) &&
        bind(library, "dwfl_module_info", &dw.moduleInfo) &&
        bind(library, "dwfl_module_addrname", &dw.moduleAddressName) &&
        bind(library, "dwfl_module_getsrc", &dw.moduleSource) &&
        bind(library, "dwfl_lineinfo", &dw.lineInfo) && bind(library, "dwfl_linux_proc_find_elf", &findElf) &&
        bind(library, "dwfl_standard_find_debuginfo", &findDebugInfo);
    dw.callbacks = Dwfl_Callbacks{findElf, findDebugInfo, nullptr, nullptr};
    return dw; // the library stays loaded for the rest of the process
}

const Libdw& libdw() {
    // A function-local static: the library is opened once, on first use, and concurrent first
    // calls wait for that one initialisation.
    static const Libdw dw = loadLibdw();
    return dw;
}

// The error of the last failed look-up; -1 when libdw is missing or names none.
int lastError() {
    const Libdw& dw = libdw();
    // dwfl_errno gives 0 when no error is recorded; that case and a missing libdw both become -1.
    const int error = dw.loaded ? dw.errorNumber() : -1;
    return error != 0 ? error : -1;
}

// The executable's own path: dl_iterate_phdr names it "", and reading it later is not signal-safe.
char s_executable[4096] = "";

// Falls back to the raw symbol when it is not a mangled C++ name or demangling fails. The
// demangled buffer is malloc'd by the runtime and freed here.
QString demangle(const char* symbol) {
    int status = 0;
    char* plain = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || !plain)
        return QString::fromUtf8(symbol);
    const QString text = QString::fromUtf8(plain);
    std::free(plain);
    return text;
}

struct LocateRequest {
    std::uintptr_t address;
    CodeLocation* location;
    bool found;
};

// dl_iterate_phdr callback. Only PT_LOAD headers are counted, so the segment number is 1-based
// among load segments, and returning 1 stops the iteration at the first module holding the
// address. For example, an address 0x40 past the start of a module's second load segment yields
// segment 2, offset 0x40.
int locateIn(dl_phdr_info* info, size_t, void* data) {
    auto* request = static_cast<LocateRequest*>(data);
    int segment = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++segment;
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (request->address >= start && request->address < start + header.p_memsz) {
            // The main executable has an empty dlpi_name, so the path recorded by prepare() is
            // used instead; before prepare() runs, that path is empty as well.
            request->location->module =
                info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : s_executable;
            request->location->segment = segment;
            request->location->offset = request->address - start;
            request->found = true;
            return 1;
        }
    }
    return 0;
}

} // namespace

StackWalker::StackWalker() {
    const Libdw& dw = libdw();
    if (!dw.loaded)
        return;
    // The process's modules are reported once here, so every later resolve() queries the same
    // session. If begin fails, m_dwfl stays null and resolve() returns frames with only the
    // address and error numbers.
    m_dwfl = dw.begin(&dw.callbacks);
    if (m_dwfl) {
        dw.linuxProcReport(m_dwfl, getpid());
        dw.reportEnd(m_dwfl, nullptr, nullptr);
    }
}

StackWalker::~StackWalker() {
    if (m_dwfl)
        libdw().end(m_dwfl);
}

void StackWalker::prepare() {
    // The first backtrace() loads the unwinder; do it now, not in a signal handler.
    void* frames[4];
    backtrace(frames, 4);
    // readlink does not terminate the text, so one byte is kept for the terminator. A failure (-1)
    // leaves the path empty.
    const ssize_t n = readlink("/proc/self/exe", s_executable, sizeof(s_executable) - 1);
    s_executable[n > 0 ? n : 0] = '\0';
}

int StackWalker::capture(void** frames, int max) {
    return backtrace(frames, max);
}

bool StackWalker::locate(std::uintptr_t address, CodeLocation* location) {
    LocateRequest request{address, location, false};
    dl_iterate_phdr(locateIn, &request);
    return request.found;
}

StackFrame StackWalker::resolve(std::uintptr_t address, bool returnAddress) {
    StackFrame frame;
    frame.address = address;
    if (!m_dwfl) {
        frame.symbolError = frame.lineError = lastError();
        return frame;
    }
    const Libdw& dw = libdw();
    // A return address can already lie in the next line or function, so stepping back one byte
    // keeps the lookup inside the call instruction. Address 0 is not stepped back.
    const Dwarf_Addr lookup = returnAddress && address > 0 ? address - 1 : address;
    Dwfl_Module* module = dw.addressModule(m_dwfl, lookup);
    if (!module) {
        frame.symbolError = frame.lineError = lastError();
        return frame;
    }
    const char* mainFile = nullptr;
    const char* name = dw.moduleInfo(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
    // Prefers the module's main file path and falls back to the module's name.
    frame.module = QString::fromUtf8(mainFile ? mainFile : name);

    // The symbol and line look-ups fail independently, so a frame can carry a function name
    // without a file and line, each failure with its own error number.
    if (const char* symbol = dw.moduleAddressName(module, lookup))
        frame.function = demangle(symbol);
    else
        frame.symbolError = lastError();

    if (Dwfl_Line* line = dw.moduleSource(module, lookup)) {
        int number = 0;
        const char* file = dw.lineInfo(line, nullptr, &number, nullptr, nullptr, nullptr);
        frame.file = QString::fromUtf8(file);
        frame.line = number;
    } else {
        frame.lineError = lastError();
    }
    return frame;
}

QList<StackFrame> StackWalker::walk(int skip) {
    void* frames[128];
    const int count = capture(frames, 128);
    QList<StackFrame> result;
    // One more to leave out: this function's own frame.
    for (int i = skip + 1; i < count; ++i)
        result.append(resolve(reinterpret_cast<std::uintptr_t>(frames[i]), true));
    return result;
}

// Negative numbers come from lastError() and mean that libdw gave no number; only non-negative
// ones are passed to libdw for a message.
QString StackWalker::errorText(int error) {
    const Libdw& dw = libdw();
    if (!dw.loaded)
        return QStringLiteral("the symbol reader (%1) cannot be loaded").arg(QLatin1String(LibdwName));
    if (error < 0)
        return QStringLiteral("no module or symbol at this address");
    return QString::fromUtf8(dw.errorMessage(error));
}

} // namespace platform
