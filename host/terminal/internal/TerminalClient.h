#pragma once

#include <vexa/core/MessageFramer.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class TerminalSession;

namespace vexa {
class NetObject;
}

namespace Internal {

/*!
 * One remote terminal client: its network object, its session, and the framing between the two.
 *
 * Bytes received are cut into lines at "\r" and run in the client's own session, empty lines included; a line
 * cut by the network waits for its rest (and runs as it is once it passes maxLineBytes or nothing more
 * comes). What the lines print goes back to this client only, each line followed by "\r", sent in batches;
 * after a block's lines the end marker "######\r" follows, and when the block left lines cached behind a wait
 * (or a braked login) the marker waits for their answers.
 *
 * Memory is bounded: a line waits for at most maxLineBytes, output is handed to the network in batches of
 * about 32 K characters, and a client whose unsent output passes maxUnsentBytes (it does not read) is dropped
 * with one log line. Dropped or gone, the client emits closed() once and sends nothing more; its owner
 * deletes it, which frees the session, the buffers and the network object.
 *
 * Threads: GUI thread only; the network object's signals arrive queued.
 */
class TerminalClient : public QObject {
    Q_OBJECT
public:
    /// Takes \a net (registered under \a name) and cancels it when destroyed.
    TerminalClient(const QString& name, vexa::NetObject* net, int maxLineBytes, qint64 maxUnsentBytes,
                   QObject* parent = nullptr);
    ~TerminalClient() override;

    QString name() const { return m_name; }
    TerminalSession* session() const { return m_session; }
    bool isClosed() const { return m_closed; }

    /// Takes bytes received from the client.
    void feed(const QByteArray& bytes);

signals:
    /// The connection is gone or was dropped; emitted once.
    void closed(Internal::TerminalClient* client);

private:
    void runBlock(const QList<QByteArray>& lines, bool finish);
    void collect(const QString& text);
    void flush();
    void sendMarker();
    void close();

    const QString m_name;
    QPointer<vexa::NetObject> m_net;
    TerminalSession* m_session = nullptr; // child
    QTimer* m_lastLine = nullptr;         // child: runs a last line that never gets its "\r"
    const qint64 m_maxUnsentBytes;
    vexa::MessageFramer m_framer; // holds the part after the last "\r", waiting for the rest of its line
    QString m_output;             // printed, not handed to the network yet
    int m_running = 0;            // blocks being run right now
    int m_owedMarkers = 0;
    bool m_closed = false;
};

} // namespace Internal
