#include <vexa/platform/StackWalker.h>

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

const Dwfl_Callbacks kCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, nullptr};

// The executable's own path: dl_iterate_phdr names it "", and reading it later is not signal-safe.
char s_executable[4096] = "";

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
    m_dwfl = dwfl_begin(&kCallbacks);
    if (m_dwfl) {
        dwfl_linux_proc_report(m_dwfl, getpid());
        dwfl_report_end(m_dwfl, nullptr, nullptr);
    }
}

StackWalker::~StackWalker() {
    if (m_dwfl)
        dwfl_end(m_dwfl);
}

void StackWalker::prepare() {
    // The first backtrace() loads the unwinder; do it now, not in a signal handler.
    void* frames[4];
    backtrace(frames, 4);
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
        frame.symbolError = frame.lineError = dwfl_errno();
        return frame;
    }
    const Dwarf_Addr lookup = returnAddress && address > 0 ? address - 1 : address;
    Dwfl_Module* module = dwfl_addrmodule(m_dwfl, lookup);
    if (!module) {
        frame.symbolError = frame.lineError = dwfl_errno();
        if (frame.symbolError == 0)
            frame.symbolError = frame.lineError = -1;
        return frame;
    }
    const char* mainFile = nullptr;
    const char* name =
        dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
    frame.module = QString::fromUtf8(mainFile ? mainFile : name);

    if (const char* symbol = dwfl_module_addrname(module, lookup))
        frame.function = demangle(symbol);
    else
        frame.symbolError = dwfl_errno() ? dwfl_errno() : -1;

    if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
        int number = 0;
        const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr);
        frame.file = QString::fromUtf8(file);
        frame.line = number;
    } else {
        frame.lineError = dwfl_errno() ? dwfl_errno() : -1;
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

QString StackWalker::errorText(int error) {
    if (error < 0)
        return QStringLiteral("no module or symbol at this address");
    return QString::fromUtf8(dwfl_errmsg(error));
}

} // namespace platform
