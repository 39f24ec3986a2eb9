/*
 * Maps crash signals to the report's exception codes and fills in name and description from a
 * fixed table. exceptionCodeFor picks a code from the signal and its si_code, then
 * exceptionCodeByValue looks that code up in the table. Signals outside the table get a code built
 * here, with the system's signal description in place of a table entry. Every name and description
 * points to constant text.
 */
#include <vexa/platform/ExceptionCode.h>

#include <csignal>
#include <cstring>

namespace platform {

namespace {

// exceptionCodeByValue scans this table in order; each code appears once, so the first match is
// the only one.
const ExceptionCode kTable[] = {
    {0x80000002, "DATATYPE_MISALIGNMENT", "线程视图在不支持对齐的硬件上读写未对齐的数据"},
    {0x80000003, "BREAKPOINT", "遇到一个断点"},
    {0x80000004, "SINGLE_STEP", "单步"},
    {0xc0000005, "ACCESS_VIOLATION", "读写内存非法"},
    {0xc0000006, "IN_PAGE_ERROR", "线程视图访问未加载的虚拟内存页或者不能加载的虚拟内存页"},
    {0xc0000008, "INVALID_HANDLE", "句柄无效"},
    {0xc000001d, "ILLEGAL_INSTRUCTION", "线程视图执行无效指令"},
    {0xc0000025, "NONCONTINUABLE_EXCEPTION", "线程试图在一个不可继续执行的异常发生后继续执行"},
    {0xc0000026, "INVALID_DISPOSITION", "异常处理程序给异常调度器返回了一个无效配置"},
    {0xc000008c, "ARRAY_BOUNDS_EXCEEDED", "数组访问越界"},
    {0xc000008d, "FLT_DENORMAL_OPERAND", "浮点操作的一个操作数不正规，给定的浮点数无法表示"},
    {0xc000008e, "FLT_DIVIDE_BY_ZERO", "浮点数除0操作"},
    {0xc000008f, "FLT_INEXACT_RESULT", "浮点数操作的结果无法表示"},
    {0xc0000090, "FLT_INVALID_OPERATION", "其他浮点数异常"},
    {0xc0000091, "FLT_OVERFLOW", "浮点操作的指数超过了相应类型的最大值"},
    {0xc0000092, "STACK_CHECK", "栈越界或者栈向下溢出"},
    {0xc0000093, "FLT_UNDERFLOW", "浮点数操作的指数小于相应类型的最小值"},
    {0xc0000094, "INT_DIVIDE_BY_ZERO", "整数除0异常"},
    {0xc0000095, "INT_OVERFLOW", "整数操作越界"},
    {0xc0000096, "PRIV_INSTRUCTION", "线程试图执行当前机器模式不支持的指令"},
    {0xc00000fd, "STACK_OVERFLOW", "栈溢出"},
};

// si_code picks the SIGFPE code. A subscript-out-of-range fault takes the ARRAY_BOUNDS_EXCEEDED
// entry, and any si_code not listed falls back to FLT_INVALID_OPERATION.
std::uint32_t fpeCode(int siCode) {
    switch (siCode) {
    case FPE_INTDIV:
        return 0xc0000094;
    case FPE_INTOVF:
        return 0xc0000095;
    case FPE_FLTDIV:
        return 0xc000008e;
    case FPE_FLTOVF:
        return 0xc0000091;
    case FPE_FLTUND:
        return 0xc0000093;
    case FPE_FLTRES:
        return 0xc000008f;
    case FPE_FLTSUB:
        return 0xc000008c;
    default:
        return 0xc0000090;
    }
}

} // namespace

ExceptionCode exceptionCodeByValue(std::uint32_t code) {
    for (const ExceptionCode& entry : kTable) {
        if (entry.code == code)
            return entry;
    }
    // A code outside the table keeps its value but leaves name and description null.
    ExceptionCode unknown;
    unknown.code = code;
    return unknown;
}

ExceptionCode exceptionCodeFor(int signal, int siCode, bool stackGuard) {
    switch (signal) {
    case SIGSEGV:
        return exceptionCodeByValue(stackGuard ? exception_code::StackOverflow
                                               : exception_code::AccessViolation);
    case SIGFPE:
        return exceptionCodeByValue(fpeCode(siCode));
    case SIGILL:
        // A privileged-opcode fault takes the PRIV_INSTRUCTION entry; every other SIGILL is
        // ILLEGAL_INSTRUCTION.
        return exceptionCodeByValue(siCode == ILL_PRVOPC ? 0xc0000096 : exception_code::IllegalInstruction);
    case SIGBUS:
        return exceptionCodeByValue(exception_code::DatatypeMisalignment);
    case SIGTRAP:
        return exceptionCodeByValue(exception_code::Breakpoint);
    default:
        break;
    }
    // Outside the table: a code of our own and the signal's description (a constant text, signal-safe).
    ExceptionCode own;
    // Signal 10, for example, gives 0xe000000a. The name stays null because these codes are not in
    // the table.
    own.code =
        signal == SIGABRT ? exception_code::Abort : exception_code::OtherSignal + std::uint32_t(signal);
    // sigdescr_np returns null for a number it does not know, hence the fallback text.
    own.description = sigdescr_np(signal);
    if (!own.description)
        own.description = "Unknown signal";
    return own;
}

} // namespace platform
