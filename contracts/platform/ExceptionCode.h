#pragma once

#include <cstdint>

namespace platform {

/*!
 * The crash report's exception codes. The report keeps the controller PC's well-known codes, so a signal is
 * mapped to the code an engineer already knows: SIGSEGV is ACCESS_VIOLATION (STACK_OVERFLOW when the fault
 * hits the stack guard), SIGFPE one of the integer or floating point codes by its si_code, and so on.
 */
struct ExceptionCode {
    std::uint32_t code = 0;
    /// Upper-case name such as "ACCESS_VIOLATION"; null for codes outside the table.
    const char* name = nullptr;
    /// The Chinese description of the table, or the signal's own description for codes of our own.
    const char* description = nullptr;
};

namespace exception_code {
inline constexpr std::uint32_t AccessViolation = 0xc0000005;
inline constexpr std::uint32_t StackOverflow = 0xc00000fd;
inline constexpr std::uint32_t IntDivideByZero = 0xc0000094;
inline constexpr std::uint32_t IntOverflow = 0xc0000095;
inline constexpr std::uint32_t IllegalInstruction = 0xc000001d;
inline constexpr std::uint32_t DatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t Breakpoint = 0x80000003;
/// Our code for an abort (the code the C runtime of the controller PC uses for abort()).
inline constexpr std::uint32_t Abort = 0x40000015;
/// Our code for an uncaught C++ exception (the code the controller PC's runtime throws with).
inline constexpr std::uint32_t CppException = 0xe06d7363;
/// Base of our codes for other signals: the signal number is added.
inline constexpr std::uint32_t OtherSignal = 0xe0000000;
} // namespace exception_code

/// The code for signal \a signal with \a siCode; \a stackGuard tells a SIGSEGV in the stack guard apart.
/// Safe to call inside a signal handler.
ExceptionCode exceptionCodeFor(int signal, int siCode, bool stackGuard = false);

/// The table entry of \a code; name and description are null when the code is not in the table.
ExceptionCode exceptionCodeByValue(std::uint32_t code);

} // namespace platform
