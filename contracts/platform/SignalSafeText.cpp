/*
 * Text is appended into the fixed buffer, anything past Capacity is dropped, the text stays
 * NUL-terminated, and writeTo sends it out with write(2). Numbers are formatted by hand: digits
 * are collected backwards in a small local array, then appended in order.
 */
#include <vexa/platform/SignalSafeText.h>

#include <cerrno>
#include <unistd.h>

namespace platform {

SignalSafeText& SignalSafeText::append(const char* text) {
    // A null text appends nothing.
    if (!text)
        return *this;
    std::size_t length = 0;
    while (text[length])
        ++length;
    return append(text, length);
}

SignalSafeText& SignalSafeText::append(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length && m_size < Capacity; ++i)
        m_text[m_size++] = text[i];
    // m_text holds Capacity + 1 chars, so the terminator fits even when the buffer is full.
    m_text[m_size] = '\0';
    return *this;
}

SignalSafeText& SignalSafeText::append(char c) {
    return append(&c, 1);
}

SignalSafeText& SignalSafeText::appendHex(std::uint64_t value, int width, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[16];
    int count = 0;
    // The do-while writes one digit for zero. For example, 0x2a with width 4 gives "002a".
    do {
        reversed[count++] = digits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    for (int i = count; i < width; ++i)
        append('0');
    while (count > 0)
        append(reversed[--count]);
    return *this;
}

SignalSafeText& SignalSafeText::appendDec(std::int64_t value) {
    // Works on the magnitude as unsigned so the most negative value survives.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    if (value < 0)
        append('-');
    // Twenty digits hold any 64-bit magnitude. For example, -42 appends '-', then '4' and '2'.
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        append(reversed[--count]);
    return *this;
}

void SignalSafeText::clear() {
    m_size = 0;
    m_text[0] = '\0';
}

bool SignalSafeText::writeTo(int fd) const {
    std::size_t done = 0;
    while (done < m_size) {
        const ssize_t n = ::write(fd, m_text + done, m_size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as refusal, which keeps the loop from spinning forever.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace platform
