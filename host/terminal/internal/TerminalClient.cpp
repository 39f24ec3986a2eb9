#include "TerminalClient.h"

#include "SessionHub.h"

#include <vexa/terminal/TerminalSession.h>

#include <vexa/core/NetManager.h>
#include <vexa/core/NetObject.h>
#include <vexa/core/QLog.h>

#include <QTimer>

namespace Internal {

namespace {

const QString s_endMarker = QStringLiteral("######\r");

/// How long a line without "\r" waits for the rest of it before it runs as the block's last line. A short
/// one is a last line sent without "\r"; a long one is still on its way and gets more time.
constexpr int LastLineWaitMs = 50;
constexpr int LongLineWaitMs = 2000;
constexpr int LongLineBytes = 64 * 1024;
/// Output is handed to the network in pieces of about this many characters.
constexpr int BatchChars = 32 * 1024;

/// A line's text. Bytes that are not UTF-8, and NUL, become the replacement character: a NUL is a bad
/// character like any other, not the end of the text.
QString textOf(const QByteArray& line) {
    QString text = QString::fromUtf8(line.constData(), line.size());
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return text;
}

} // namespace

TerminalClient::TerminalClient(const QString& name, vexa::NetObject* net, int maxLineBytes,
                               qint64 maxUnsentBytes, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_net(net)
    , m_session(new TerminalSession(TerminalSession::Remote, this))
    , m_lastLine(new QTimer(this))
    , m_maxUnsentBytes(maxUnsentBytes)
    , m_framer(maxLineBytes, vexa::MessageFramer::KeepEmpty | vexa::MessageFramer::DeliverOverlong) {
    m_lastLine->setSingleShot(true);
    connect(m_lastLine, &QTimer::timeout, this, [this] {
        const QByteArray last = m_framer.takePartial();
        if (!last.isEmpty())
            runBlock({last}, true);
    });
    connect(m_session, &TerminalSession::output, this, &TerminalClient::collect);
    connect(m_session, &TerminalSession::idle, this, [this] {
        // The cached lines have answered: the markers of their blocks follow.
        flush();
        while (m_owedMarkers > 0 && !m_closed) {
            --m_owedMarkers;
            sendMarker();
        }
    });
    if (m_net) {
        // Queued: the network object reports on its own thread, the session lives here. Bytes still queued
        // for a deleted client are dropped with it.
        connect(m_net, &vexa::NetObject::rawObtained, this, &TerminalClient::feed);
        connect(m_net, &vexa::NetObject::disconnected, this, &TerminalClient::close);
        connect(m_net, &QObject::destroyed, this, &TerminalClient::close);
    }
}

TerminalClient::~TerminalClient() {
    m_closed = true;
    if (m_net)
        vexa::net().cancel(m_name);
}

void TerminalClient::feed(const QByteArray& bytes) {
    if (m_closed)
        return;
    // The network cuts where it likes: whole lines run at once, a cut line waits for the rest of it, and the
    // end marker follows when nothing of the block is left waiting.
    m_lastLine->stop();
    int overlong = 0;
    QList<QByteArray> lines = m_framer.feed(bytes, &overlong);
    // The empty part after the last "\r" runs as an empty line too (it lets lines cached behind a wait move
    // on); a line run for its length, always the last one, had no "\r".
    if (lines.size() > overlong)
        lines.insert(lines.size() - overlong, QByteArray());
    const int waiting = m_framer.pendingBytes();
    if (waiting > 0)
        m_lastLine->start(waiting > LongLineBytes ? LongLineWaitMs : LastLineWaitMs);
    if (!lines.isEmpty())
        runBlock(lines, waiting == 0);
}

void TerminalClient::runBlock(const QList<QByteArray>& lines, bool finish) {
    QPointer<TerminalClient> alive(this);
    ++m_running;
    bool cached = false;
    for (const QByteArray& line : lines) {
        if (!alive || m_closed)
            break;
        cached = !m_session->execLine(textOf(line)) || cached;
    }
    if (!alive)
        return;
    --m_running;
    if (m_closed)
        return;
    // Lines cached behind a wait answer later; their block's marker goes after them.
    if (finish && (cached || m_session->isWaiting() || m_session->pendingCount() > 0))
        ++m_owedMarkers;
    else if (finish)
        m_output += s_endMarker; // in one piece with the last answers: a lone small write may wait
    flush();
}

void TerminalClient::collect(const QString& text) {
    if (m_closed || text.isEmpty())
        return;
    // Kept as text and encoded once per batch: far cheaper than one encoding per line.
    m_output += text;
    m_output += QLatin1Char('\r');
    // Within a block lines go out in batches; alone (a cached line, a message) at once.
    if (m_running == 0 || m_output.size() >= BatchChars)
        flush();
}

void TerminalClient::flush() {
    if (m_closed || m_output.isEmpty())
        return;
    const QByteArray bytes = m_output.toUtf8();
    m_output.resize(0); // keeps its capacity for the next batch
    if (!m_net || !m_net->sendRaw(bytes, false))
        return;
    if (m_net->unsentBytes() > m_maxUnsentBytes) {
        vexa::logW() << QStringLiteral("<vexa.server> client ") << m_name
                     << QStringLiteral(" does not read its output (") << m_net->unsentBytes()
                     << QStringLiteral(" bytes unsent): disconnected");
        close();
    }
}

void TerminalClient::sendMarker() {
    m_output += s_endMarker;
    flush();
}

void TerminalClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_lastLine->stop();
    m_framer.reset();
    m_output.clear();
    // Out of the audience at once: messages from now on are not meant for a gone client.
    SessionHub::instance()->remove(m_session);
    emit closed(this);
}

} // namespace Internal
