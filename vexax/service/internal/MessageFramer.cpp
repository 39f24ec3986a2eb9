/*
 * Splits incoming byte chunks at carriage returns. It carries an unfinished tail across calls in
 * m_buffer and uses m_discarding to skip the rest of a message once it has crossed the limit.
 */
#include "MessageFramer.h"

namespace vx::Internal {

namespace {
constexpr char CarriageReturn = '\r';
}

MessageFramer::MessageFramer(int maxMessageBytes)
    : m_max(maxMessageBytes > 0 ? maxMessageBytes : DefaultMaxMessageBytes) {}

QList<QByteArray> MessageFramer::feed(const QByteArray& chunk, int* overlong) {
    QList<QByteArray> messages;
    int crossed = 0;
    int from = 0;
    const int size = int(chunk.size());
    while (from < size) {
        const int end = chunk.indexOf(CarriageReturn, from);
        if (end < 0) {
            const int rest = size - from;
            if (m_discarding) {
                // still inside the overlong message
            } else if (m_buffer.size() + rest > m_max) {
                ++crossed;
                m_buffer.clear();
                m_discarding = true;
            } else {
                m_buffer.append(chunk.constData() + from, rest);
            }
            break;
        }
        const int piece = end - from;
        if (m_discarding) {
            // This carriage return ends the overlong message; its last piece is dropped and
            // framing resumes after it.
            m_discarding = false;
        } else if (m_buffer.size() + piece > m_max) {
            ++crossed;
            m_buffer.clear();
        } else if (m_buffer.isEmpty()) {
            // With nothing buffered the piece is copied straight out; two carriage returns in a
            // row give an empty piece and no message.
            if (piece > 0)
                messages.append(chunk.mid(from, piece));
        } else {
            m_buffer.append(chunk.constData() + from, piece);
            messages.append(m_buffer);
            m_buffer.clear();
        }
        from = end + 1;
    }
    if (overlong)
        *overlong = crossed;
    return messages;
}

void MessageFramer::reset() {
    m_buffer.clear();
    m_discarding = false;
}

} // namespace vx::Internal
