#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/*!
 * A line of text built without the heap, for use inside a signal handler: a fixed buffer that appends
 * texts and numbers and writes itself with write(2). Text beyond the capacity is cut.
 */
class SignalSafeText {
public:
    static constexpr std::size_t Capacity = 1024;

    SignalSafeText& append(const char* text);
    SignalSafeText& append(const char* text, std::size_t length);
    SignalSafeText& append(char c);
    /// Hexadecimal, at least \a width digits padded with "0".
    SignalSafeText& appendHex(std::uint64_t value, int width = 0, bool upper = false);
    SignalSafeText& appendDec(std::int64_t value);

    const char* data() const { return m_text; }
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void clear();

    /// Writes the whole text to \a fd, retrying short writes; false when the descriptor refuses it.
    bool writeTo(int fd) const;

private:
    char m_text[Capacity + 1] = {};
    std::size_t m_size = 0;
};

} // namespace platform
