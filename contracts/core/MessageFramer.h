#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QByteArray>
#include <QFlags>
#include <QList>

namespace vexa {

/*!
 * Cuts a byte stream into messages that each end with one carriage return (byte 13), as the controller
 * service and the remote terminal send them; the carriage return is not part of the message.
 *
 * Bytes after the last carriage return wait for the next chunk. The limit keeps a peer that never ends its
 * message from growing the buffer without bound: by default a message longer than maxMessageBytes() is
 * dropped, together with everything up to its carriage return, and the next message is taken as usual.
 * The options suit a protocol that keeps empty messages, bounds only what waits, or takes a long message as
 * it is. Used on one thread at a time.
 */
class VEXACORE_EXPORT MessageFramer {
public:
    enum Option {
        NoOption = 0,
        /// Empty messages (two carriage returns in a row) are handed over too; by default they are skipped.
        KeepEmpty = 0x1,
        /// The limit bounds only the bytes left waiting for their carriage return: a message that ends within
        /// the chunk it arrives in is taken at any length.
        LimitWaitingOnly = 0x2,
        /// A message that outgrows the limit while it waits is handed over as it is instead of dropped, as
        /// the last message of its call; the bytes after it start the next message. Implies LimitWaitingOnly.
        DeliverOverlong = 0x4,
    };
    Q_DECLARE_FLAGS(Options, Option)

    /// The longest message kept when the caller names no limit: 16 MiB.
    static constexpr int DefaultMaxMessageBytes = 16 * 1024 * 1024;

    /// A \a maxMessageBytes of 0 or less takes the default.
    explicit MessageFramer(int maxMessageBytes = DefaultMaxMessageBytes, Options options = NoOption);

    /// Appends \a chunk and returns the messages it completes, in order. \a overlong (may be null) receives
    /// how many messages crossed the limit in this call: each is counted once, however many chunks it spans.
    QList<QByteArray> feed(const QByteArray& chunk, int* overlong = nullptr);
    /// Hands over the bytes waiting for their carriage return as a message of their own and forgets them:
    /// for a peer's last message that never gets one. Empty when nothing waits.
    QByteArray takePartial();
    /// Forgets a message cut off by a closed connection.
    void reset();

    int maxMessageBytes() const { return m_max; }
    Options options() const { return m_options; }
    /// Bytes waiting for their carriage return.
    int pendingBytes() const { return int(m_buffer.size()); }

private:
    void take(const QByteArray& chunk, int from, int size, QList<QByteArray>* messages);

    QByteArray m_buffer;
    int m_max;
    Options m_options;
    bool m_discarding = false; // inside a dropped message: skip to its carriage return
};

} // namespace vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(vexa::MessageFramer::Options)
