#pragma once

#include <QByteArray>
#include <QList>

namespace vx::Internal {

/*!
 * Cuts the service's byte stream into messages: each message ends with one carriage return (byte 13).
 *
 * Bytes after the last carriage return wait for the next chunk. A message that grows past maxMessageBytes()
 * without its carriage return is dropped, together with everything up to the next carriage return, so a
 * peer that never ends its message cannot make the buffer grow without bound. Used on one thread at a time.
 */
class MessageFramer {
public:
    /// The longest message kept: 16 MiB, far above any answer of the service (a whole project's data).
    static constexpr int DefaultMaxMessageBytes = 16 * 1024 * 1024;

    explicit MessageFramer(int maxMessageBytes = DefaultMaxMessageBytes);

    /// Appends \a chunk and returns the complete, non-empty messages it finishes, in order (without their
    /// carriage return). \a overlong (may be null) receives how many messages crossed the limit in this call:
    /// each is reported once, however many chunks it still spans.
    QList<QByteArray> feed(const QByteArray& chunk, int* overlong = nullptr);
    /// Forgets a message cut off by a closed connection.
    void reset();

    int maxMessageBytes() const { return m_max; }
    /// Bytes waiting for their carriage return.
    int pendingBytes() const { return int(m_buffer.size()); }

private:
    QByteArray m_buffer;
    int m_max;
    bool m_discarding = false; // inside an overlong message: skip to its carriage return
};

} // namespace vx::Internal
