/*
 * Runs lines for one terminal session. A static table sends built-in names to TreeCommands and
 * UtilityCommands, and any other name goes to an outside command that the SessionHub lists and the
 * command manager supplies. execLine is the single way in. While the wait timer runs, lines queue
 * in m_pending; each timeout then calls execLine with an empty line, which takes the next queued
 * line. su lines are held back by a brake that grows with failed logins and is kept per peer
 * address for remote sessions. All output leaves through out() and the output signal.
 */
#include <vexa/terminal/TerminalSession.h>

#include "internal/SessionHub.h"
#include <vexa/terminal/TreeCommands.h>
#include <vexa/terminal/UtilityCommands.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/EditOrigin.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/WorkspaceReach.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QWidget>

namespace {

using Handler = void (*)(TerminalSession&, const QString&);

// names keeps the table's order for listing, and handlers gives lookup by name. Aliases such as
// cd, ls, g and s are separate entries that share a handler.
struct CommandTable {
    QHash<QString, Handler> handlers;
    QStringList names;
};

const CommandTable& commandTable() {
    // Built once, on the first call, as a function-local static.
    static const CommandTable table = [] {
        using Internal::TreeCommands;
        using Internal::UtilityCommands;
        const QList<QPair<const char*, Handler>> entries = {
            {"hello", &UtilityCommands::hello},
            {"help", &UtilityCommands::help},
            {"m", &TreeCommands::m},
            {"c", &TreeCommands::c},
            {"r", &TreeCommands::r},
            {"cd", &TreeCommands::r},
            {"p", &TreeCommands::p},
            {"names", &TreeCommands::names},
            {"ls", &TreeCommands::names},
            {"g", &TreeCommands::get},
            {"get", &TreeCommands::get},
            {"s", &TreeCommands::set},
            {"set", &TreeCommands::set},
            {"insert", &TreeCommands::insert},
            {"remove", &TreeCommands::remove},
            {"import", &TreeCommands::import},
            {"export", &TreeCommands::exportTo},
            {"wait", &UtilityCommands::wait},
            {"sh", &UtilityCommands::sh},
            {"history", &UtilityCommands::history},
            {"log", &UtilityCommands::log},
            {"cp", &TreeCommands::cp},
            {"clear", &TreeCommands::clear},
            {"reorder", &TreeCommands::reorder},
            {"su", &UtilityCommands::su},
            {"process", &UtilityCommands::process},
        };
        CommandTable built;
        for (const auto& entry : entries) {
            const QString name = QString::fromLatin1(entry.first);
            built.handlers.insert(name, entry.second);
            built.names.append(name);
        }
        return built;
    }();
    return table;
}

// Only the prefix is tested, so a su line with or without credentials is reduced to "su" when
// echoed or stored.
bool isSuLine(const QString& line) {
    return line.startsWith(QLatin1String("su"));
}

/// The command name of a line: the part before the first space, trimmed.
QString commandOf(const QString& line) {
    // For example, "get  a.b" gives "get", and a line with no space gives the whole line trimmed.
    const int space = line.indexOf(QLatin1Char(' '));
    return (space < 0 ? line : line.left(space)).trimmed();
}

} // namespace

TerminalSession::TerminalSession(Kind kind, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_waitTimer(new QTimer(this)) {
    m_waitTimer->setSingleShot(true);
    // The empty line matters: execLine queues nothing for it and only takes the next pending line.
    connect(m_waitTimer, &QTimer::timeout, this, [this] { execLine(QString()); });
    // What a remote client outside root mode writes into the tree is checked where files are reached, and
    // every change a session makes is known as the user's where a layer keeps its own history.
    setProperty(vexa::ConfinedProperty, m_kind == Remote && !m_root);
    setProperty(vexa::TerminalProperty, true);
    Internal::SessionHub::instance()->add(this);
}

TerminalSession::~TerminalSession() {
    Internal::SessionHub::instance()->remove(this);
}

const QStringList& TerminalSession::commandNames() {
    return commandTable().names;
}

vexa::ModuleObject* TerminalSession::currentMobj() const {
    // An empty path stands for the root.
    return m_path.isEmpty() ? vexa::m().rootMobj() : vexa::m(m_path);
}

QWidget* TerminalSession::view() const {
    return m_view;
}

void TerminalSession::setView(QWidget* view) {
    m_view = view;
}

void TerminalSession::setRoot(bool root) {
    // Returns early when nothing changes, so rootChanged is emitted only on a real change.
    // Dropping or gaining root recomputes the confined property.
    if (root == m_root)
        return;
    m_root = root;
    setProperty(vexa::ConfinedProperty, m_kind == Remote && !m_root);
    emit rootChanged(root);
}

void TerminalSession::startWait(int msec) {
    // m_busy records that idle must be emitted once the wait and the queue are both done.
    m_busy = true;
    m_waitTimer->start(msec);
}

bool TerminalSession::isWaiting() const {
    return m_waitTimer->isActive();
}

// ---- root brake ---------------------------------------------------------------------------------

namespace {

/// The brakes of the remote peers, by address, for as long as the program runs.
QHash<QString, TerminalSession::Brake>& peerBrakes() {
    // Entries outlive their sessions, so reconnecting from the same address does not reset its
    // failure count.
    static QHash<QString, TerminalSession::Brake> brakes;
    return brakes;
}

} // namespace

TerminalSession::Brake& TerminalSession::brake() {
    // The non-const lookup creates the peer's entry on first use. The const overload below never
    // inserts and falls back to m_brake.
    return m_kind == Remote && !m_peer.isEmpty() ? peerBrakes()[m_peer] : m_brake;
}

const TerminalSession::Brake& TerminalSession::brake() const {
    if (m_kind != Remote || m_peer.isEmpty())
        return m_brake;
    const auto found = peerBrakes().constFind(m_peer);
    return found == peerBrakes().cend() ? m_brake : found.value();
}

void TerminalSession::loginFailed() {
    Brake& b = brake();
    ++b.failures;
    b.lastFailure.start();
}

void TerminalSession::loginSucceeded() {
    Brake& b = brake();
    b.failures = 0;
    b.lastFailure.invalidate();
}

int TerminalSession::brakeRemainingMs() const {
    const Brake& b = brake();
    if (b.failures <= 0 || !b.lastFailure.isValid())
        return 0;
    // The delay doubles from FirstBrakeMs with each failure after the first: 1 failure gives
    // FirstBrakeMs, 2 gives twice that, 3 gives four times. MaxBrakeMs caps it, and the time since
    // the last failure is subtracted, floored at 0.
    const int doublings = qMin(b.failures - 1, 5); // 1 s << 5 is past the ceiling already
    const qint64 delay = qMin<qint64>(qint64(FirstBrakeMs) << doublings, MaxBrakeMs);
    return int(qMax<qint64>(0, delay - b.lastFailure.elapsed()));
}

// ---- lines --------------------------------------------------------------------------------------

bool TerminalSession::execLine(const QString& line) {
    // An empty line is a timer tick and is dropped here, so no blank entry enters the queue.
    if (m_waitTimer->isActive()) {
        if (!line.isEmpty())
            m_pending.append(line);
        return false;
    }
    QString run = line;
    // Queued lines run before the new one, in arrival order. The 2 ms restart takes the next one
    // on a later tick, so the event loop runs between queued lines.
    if (!m_pending.isEmpty()) {
        if (!line.isEmpty())
            m_pending.append(line);
        run = m_pending.takeFirst();
        m_waitTimer->start(2);
    }
    // A braked login waits at the head of the cache; whatever follows it keeps its place behind it.
    if (commandOf(run) == QLatin1String("su")) {
        const int brake = brakeRemainingMs();
        if (brake > 0) {
            // Prepending keeps the braked su line first in the queue, and the wait lasts exactly
            // the remaining brake time.
            m_pending.prepend(run);
            startWait(brake);
            return false;
        }
    }
    runLine(run);
    // A line that starts a wait, such as the wait command, leaves the timer active, so the session
    // stays busy until the queue drains.
    if (m_busy && !m_waitTimer->isActive() && m_pending.isEmpty()) {
        m_busy = false;
        emit idle();
    }
    return true;
}

QString TerminalSession::fileProblem(const QString& path, bool writing) const {
    const QFileInfo info(path);
    // Returns an empty string when access is allowed. Only reading demands that an existing path
    // be a regular file.
    if (!writing && info.exists() && !info.isFile())
        return tr("%1 is not a regular file").arg(path);
    // Sessions that are not confined pass any path, and confined ones pass only paths inside the
    // workspace.
    if (!vexa::confinedToWorkspace(this) || vexa::insideWorkspace(path))
        return QString();
    return tr("Permission denied: %1 is outside the workspace (su first)").arg(path);
}

void TerminalSession::runScript(const QString& path, bool verbose) {
    const QString why = fileProblem(path, false);
    QFile file(path);
    if (!why.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        out(tr("cannot open sh file: %1").arg(why.isEmpty() ? path : why));
        return;
    }
    // Bounds how deep scripts can run one another through sh, so a script that runs itself stops
    // at MaxScriptDepth.
    if (m_scriptDepth >= MaxScriptDepth) {
        out(tr("sh file %1 not run: scripts run one another deeper than %2").arg(path).arg(MaxScriptDepth));
        return;
    }
    ++m_scriptDepth;
    // The caller's place is saved so that a nested script restores it for the outer script's
    // messages.
    const QString outer = m_scriptPlace;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        ++number;
        // readLine keeps the newline, so a blank line reads as "\n" and reaches execLine, where
        // runLine drops it as an empty name.
        if (line.isEmpty())
            continue;
        // The place reads like "init.sh:3": the file name without directories, then the line
        // number.
        m_scriptPlace = QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(number);
        if (verbose)
            echoLine(line);
        // While a wait runs, execLine only queues the line and returns false, so the line is not
        // recorded. The loop keeps reading, and the rest of the file queues behind the wait.
        const bool ran = execLine(line);
        if (verbose && ran)
            addHistory(line);
    }
    m_scriptPlace = outer;
    --m_scriptDepth;
}

void TerminalSession::runLine(const QString& line) {
    // For example, "set  a.b 3" gives the name "set" and the parameter "a.b 3".
    const int space = line.indexOf(QLatin1Char(' '));
    const QString name = (space < 0 ? line : line.left(space)).trimmed();
    const QString param = space < 0 ? QString() : line.mid(space + 1).trimmed();
    if (name.isEmpty())
        return;
    const CommandTable& table = commandTable();
    const auto handler = table.handlers.constFind(name);
    // Built-in names are looked up first, so an outside command sharing a built-in's name is never
    // reached from here.
    if (handler != table.handlers.cend())
        handler.value()(*this, param);
    else
        runOutside(name, param);
}

void TerminalSession::runOutside(const QString& name, const QString& param) {
    // The QPointer lets the code see whether the command was deleted while it ran.
    QPointer<vexa::BaseCommand> command = Internal::SessionHub::instance()->outsideCommands().contains(name)
                                              ? vexa::command()->get(name)
                                              : nullptr;
    if (!command) {
        // A script's unknown line is named by its place, not printed back: "sh" of a file that is no
        // script must not show what the file holds.
        out(m_scriptPlace.isEmpty() ? tr("unknown command: %1").arg(name)
                                    : tr("unknown command at %1").arg(m_scriptPlace));
        return;
    }
    // Commands marked root need the session in root mode.
    if (command->isRoot() && !m_root) {
        out(tr("Permission denied"));
        return;
    }
    // This session hears the command only while it runs the command's line.
    QPointer<TerminalSession> self(this);
    connect(command, &vexa::BaseCommand::output, this, &TerminalSession::out);
    connect(command, &vexa::BaseCommand::error, this, &TerminalSession::error);
    connect(command, &vexa::BaseCommand::unknown, this, &TerminalSession::unknownOption);
    command->exec(currentMobj(), param);
    // Skipped when either object was destroyed during exec, since Qt drops a destroyed object's
    // connections itself.
    if (command && self) {
        disconnect(command, &vexa::BaseCommand::output, this, &TerminalSession::out);
        disconnect(command, &vexa::BaseCommand::error, this, &TerminalSession::error);
        disconnect(command, &vexa::BaseCommand::unknown, this, &TerminalSession::unknownOption);
    }
}

void TerminalSession::echoLine(const QString& line) {
    // For example, path "a.b" and line "get x" print "a.b> get x". At the root the path is empty,
    // so the line starts with "> ".
    out(QStringLiteral("%1> %2").arg(m_path, isSuLine(line) ? QStringLiteral("su") : line));
}

void TerminalSession::addHistory(const QString& line) {
    // Credentials never stay in the history.
    const QString entry = isSuLine(line) ? QStringLiteral("su") : line;
    // removeAll then append moves a repeated line to the end instead of storing it twice, and the
    // oldest entries are dropped past HistorySize.
    m_history.removeAll(entry);
    m_history.append(entry);
    while (m_history.size() > HistorySize)
        m_history.removeFirst();
    out(QString());
}

// ---- output -------------------------------------------------------------------------------------

void TerminalSession::out(const QString& text) {
    emit output(text);
}

void TerminalSession::error(const QString& text) {
    // Errors reach the view exactly like ordinary output.
    out(text);
}

void TerminalSession::unknownOption(const QString& option) {
    out(tr("unknown option: %1").arg(option));
    // sender() is the command only when this slot runs through the connection made in runOutside.
    // Otherwise the cast yields null and no usage line is printed.
    if (auto* command = qobject_cast<vexa::BaseCommand*>(sender()))
        out(tr("usage: %1").arg(command->usage()));
}
