#include "SessionHub.h"

#include <vexa/terminal/TerminalSession.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>

#include <QDateTime>

#include <algorithm>

namespace Internal {

namespace {

QtMessageHandler s_previousHandler = nullptr;
thread_local bool s_inHandler = false;

/// Drops the colour sequence in front and the reset behind that the program's log lines carry.
QString withoutColour(const QString& text) {
    if (text.startsWith(QLatin1String("\033[")) && text.endsWith(QLatin1String("\033[0m")) &&
        text.size() >= 9)
        return text.mid(5, text.size() - 9);
    return text;
}

void trackMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The console still gets every line; a line logged while passing one on is not passed on again.
    if (s_previousHandler)
        s_previousHandler(type, context, text);
    if (s_inHandler)
        return;
    s_inHandler = true;
    // Always queued: a line logged while a session prints must not re-enter it.
    QMetaObject::invokeMethod(SessionHub::instance(), "broadcast", Qt::QueuedConnection,
                              Q_ARG(QString, withoutColour(text)));
    s_inHandler = false;
}

} // namespace

SessionHub* SessionHub::instance() {
    static SessionHub hub;
    return &hub;
}

SessionHub::SessionHub()
    : m_random(quint32(QDateTime::currentMSecsSinceEpoch())) {
    QStringList names = vexa::command()->keys();
    std::sort(names.begin(), names.end());
    for (const QString& name : qAsConst(names))
        addOutsideCommand(name);
    connect(vexa::command(), &vexa::CommandManager::commandAdded, this, &SessionHub::addOutsideCommand);
    connect(vexa::command(), &vexa::CommandManager::commandRemoved, this, &SessionHub::removeOutsideCommand);
}

SessionHub::~SessionHub() {
    setLogTracking(false);
}

void SessionHub::addOutsideCommand(const QString& name) {
    vexa::BaseCommand* command = vexa::command()->get(name);
    if (!command || m_outsideCommands.contains(name))
        return;
    connect(command, &vexa::BaseCommand::message, this, &SessionHub::broadcast, Qt::UniqueConnection);
    m_outsideCommands.append(name);
    emit outsideCommandAdded(name);
}

void SessionHub::removeOutsideCommand(const QString& name) {
    if (m_outsideCommands.removeAll(name) > 0)
        emit outsideCommandRemoved(name);
}

void SessionHub::add(TerminalSession* session) {
    if (!m_sessions.contains(session))
        m_sessions.append(session);
}

void SessionHub::remove(TerminalSession* session) {
    m_sessions.removeAll(session);
}

int SessionHub::remoteCount() const {
    return int(std::count_if(m_sessions.cbegin(), m_sessions.cend(), [](const TerminalSession* session) {
        return session->kind() == TerminalSession::Remote;
    }));
}

void SessionHub::broadcast(const QString& text) {
    const bool remote = remoteCount() > 0;
    // Remote clients are never sent empty lines; the window shows them as a paragraph break.
    if (remote && text.isEmpty())
        return;
    const TerminalSession::Kind kind = remote ? TerminalSession::Remote : TerminalSession::Local;
    // A session may close while it is told (its client stops reading): walk a copy.
    const QList<TerminalSession*> sessions = m_sessions;
    for (TerminalSession* session : sessions) {
        if (session->kind() == kind && m_sessions.contains(session))
            session->out(text);
    }
}

void SessionHub::setLogTracking(bool on) {
    if (on == m_logTracking)
        return;
    m_logTracking = on;
    if (on) {
        s_previousHandler = qInstallMessageHandler(trackMessage);
    } else {
        qInstallMessageHandler(s_previousHandler);
        s_previousHandler = nullptr;
    }
}

} // namespace Internal
