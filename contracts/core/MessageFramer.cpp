/*
 * Splits each chunk at its carriage returns: feed walks the chunk piece by piece, keeps a tail
 * without a carriage return in m_buffer for the next call, and hands each finished piece to take,
 * which joins it with what waited. The flag m_discarding carries a dropped message across calls
 * until its carriage return arrives.
 */
#include <vexa/core/MessageFramer.h>

namespace vexa {

namespace {
constexpr char CarriageReturn = '\r';
}

MessageFramer::MessageFramer(int maxMessageBytes, Options options)
    : m_max(maxMessageBytes > 0 ? maxMessageBytes : DefaultMaxMessageBytes)
    , m_options(options) {
    // The whole-message check in feed is skipped under LimitWaitingOnly, so a message that ends
    // inside its chunk is never cut.
    if (m_options & DeliverOverlong)
        m_options |= LimitWaitingOnly;
}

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
                // still inside the dropped message
            } else if (m_buffer.size() + rest <= m_max) {
                m_buffer.append(chunk.constData() + from, rest);
            } else if (m_options & DeliverOverlong) {
                ++crossed;
                take(chunk, from, rest, &messages);
            } else {
                ++crossed;
                m_buffer.clear();
                m_discarding = true;
            }
            break;
        }
        const int piece = end - from;
        if (m_discarding) {
            // This carriage return ends the dropped message, so its last bytes are skipped and it
            // is not counted again.
            m_discarding = false;
        } else if (!(m_options & LimitWaitingOnly) && m_buffer.size() + piece > m_max) {
            ++crossed;
            m_buffer.clear();
        } else {
            take(chunk, from, piece, &messages);
        }
        from = end + 1;
    }
    if (overlong)
        *overlong = crossed;
    return messages;
}

QByteArray MessageFramer::takePartial() {
    QByteArray partial;
    partial.swap(m_buffer);
    return partial;
}

void MessageFramer::reset() {
    m_buffer.clear();
    m_discarding = false;
}

void MessageFramer::take(const QByteArray& chunk, int from, int size, QList<QByteArray>* messages) {
    // Nothing waited, so the piece is copied straight from the chunk; an empty piece is skipped
    // unless KeepEmpty is set.
    if (m_buffer.isEmpty()) {
        if (size > 0 || (m_options & KeepEmpty))
            messages->append(chunk.mid(from, size));
        return;
    }
    m_buffer.append(chunk.constData() + from, size);
    messages->append(m_buffer);
    m_buffer.clear();
}

} // namespace vexa
