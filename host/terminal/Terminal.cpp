/*
 * A developer terminal window over a local TerminalSession. instance() makes a single window on
 * demand, and a post routine deletes it at application teardown; the "show" node below the
 * terminal node opens or closes it. Lines typed in the editor go to the session through the key
 * filter, and the session's output, clear and root signals come back to appendParagraph(),
 * clearOutput() and the prompt. Tab completion fills in command names, tree paths and
 * import/export forms, or asks an outside command to complete; a second Tab within 200 ms asks for
 * hints instead. The exec handlers forward each built-in command to TreeCommands or
 * UtilityCommands on this window's session.
 */
#include <vexa/terminal/Terminal.h>

#include "internal/SessionHub.h"

#include <vexa/core/NodePaths.h>
#include <vexa/terminal/TerminalHighlighter.h>
#include <vexa/terminal/TreeCommands.h>
#include <vexa/terminal/UtilityCommands.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/VersionManager.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Registers version 9 for the terminal node when the program loads; the constructor names the flag
// so that it is kept.
const bool s_registered = vexa::ver().regist(QLatin1String(vexa::node::Terminal), 9);

// QPointers, so a deleted window or node reads as null and instance() makes a new window.
QPointer<Terminal> s_terminal;
QPointer<vexa::ModuleObject> s_showNode;

// Post routine run at application teardown; deleting a null pointer does nothing.
void destroyTerminal() {
    delete s_terminal.data();
}

/// The product name in large letters beside a round emblem, framed to 77 columns.
QStringList bannerLines() {
    static const char* const art[] = {
        "",
        "##        ##  ##########  ##        ##       ##           .-''''-.",
        "##        ##  ##           ##      ##       ####        .'  .--.  '.",
        " ##      ##   ##            ##    ##       ##  ##      /   /    \\   \\",
        " ##      ##   ##             ##  ##       ##    ##    |   |  ()  |   |",
        "  ##    ##    ########        ####       ##      ##   |   |      |   |",
        "  ##    ##    ########        ####       ##########   |   |      |   |",
        "   ##  ##     ##             ##  ##      ##      ##    \\   \\    /   /",
        "   ##  ##     ##            ##    ##     ##      ##     '.  '--'  .'",
        "    ####      ##           ##      ##    ##      ##       '-....-'",
        "     ##       ##########  ##        ##   ##      ##",
        "",
    };
    QStringList lines;
    const QString blank(77, QLatin1Char(' '));
    lines.append(QStringLiteral("<<  %1  >>").arg(blank));
    for (const char* row : art) {
        const QString text = QStringLiteral("  ") + QString::fromLatin1(row);
        // Each row is indented two blanks and padded, or cut, to 77 columns inside "<<  " and "
        // >>": a 60-character row becomes 62 characters plus 15 blanks, and every line is 85
        // characters wide. With a blank framed line above and below, the banner has 14 lines.
        lines.append(QStringLiteral("<<  %1  >>").arg(text.leftJustified(77, QLatin1Char(' '), true)));
    }
    lines.append(QStringLiteral("<<  %1  >>").arg(blank));
    return lines;
}

// The banner's family ships with the program and is registered when the terminal is made, not at start-up.
void registerBannerFont() {
    // One registration per process, even when the window is deleted and made again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Only the SourceCodePro files are added, not every bundled font.
    QDirIterator files(QStringLiteral(":/vexa/asset/font/"), {QStringLiteral("SourceCodePro-*.ttf")},
                       QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (files.hasNext())
        QFontDatabase::addApplicationFont(files.next());
}

} // namespace

Terminal* Terminal::instance() {
    // Made on first use, and again after a previous window was deleted.
    if (!s_terminal) {
        s_terminal = new Terminal();
        // The post routine is registered once, by the static's first initialisation, however often
        // a window is made.
        static const bool cleanup = (qAddPostRoutine(destroyTerminal), true);
        Q_UNUSED(cleanup)
    }
    return s_terminal.data();
}

// Never creates a window: callers that only close use it so that closing does not build one.
Terminal* Terminal::existing() {
    return s_terminal.data();
}

void Terminal::watchShowNode() {
    // Finds or makes the terminal node's "show" child.
    vexa::ModuleObject* show = vexa::m()
                                   .regist(nullptr, QLatin1String(vexa::node::Terminal))
                                   ->append(nullptr, QStringLiteral("show"));
    // Both the constructor and the root module's hot-key setup call this; the check keeps one
    // connection per node.
    if (show == s_showNode)
        return;
    s_showNode = show;
    // The node itself is the context, so the connection outlives the window; true shows a window,
    // creating one when needed, while false closes only an existing one.
    connect(show, &vexa::ModuleObject::changed, show, [](const QVariant& value) {
        if (value.toBool())
            instance()->show();
        else if (Terminal* terminal = existing())
            terminal->close();
    });
}

Terminal::Terminal(QWidget* parent)
    : QWidget(parent)
    , m_session(new TerminalSession(TerminalSession::Local, this)) {
    Q_UNUSED(s_registered)
    registerBannerFont();
    setupForm();
    m_session->setView(this);
    // All of the session's output lands here as plain paragraphs.
    connect(m_session, &TerminalSession::output, this, &Terminal::appendParagraph);
    connect(m_session, &TerminalSession::clearRequested, this, &Terminal::clearOutput);
    // "#" in root mode, ">" otherwise.
    connect(m_session, &TerminalSession::rootChanged, this,
            [this](bool root) { m_prompt->setText(root ? QStringLiteral("#") : QStringLiteral(">")); });

    const QStringList& builtIn = TerminalSession::commandNames();
    // Both highlighters start with the built-in command names.
    m_editorHighlighter = new Internal::TerminalHighlighter(m_editor->document(), false, builtIn);
    m_browserHighlighter = new Internal::TerminalHighlighter(m_browser->document(), true, builtIn);
    Internal::SessionHub* hub = Internal::SessionHub::instance();
    // Seeded with the outside commands known now, then kept in step with the hub's additions and
    // removals.
    for (const QString& name : hub->outsideCommands())
        addOutsideCommand(name);
    connect(hub, &Internal::SessionHub::outsideCommandAdded, this, &Terminal::addOutsideCommand);
    connect(hub, &Internal::SessionHub::outsideCommandRemoved, this, &Terminal::removeOutsideCommand);

    // greet() runs a command, so it comes after the connections above.
    greet();

    // Watched here too, for a window made through instance() before anyone watched the node.
    watchShowNode();
}

// The show node outlives the window: setting it again makes a new terminal.
Terminal::~Terminal() = default;

void Terminal::setupForm() {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Terminal"));
    resize(600, 480);
    setStyleSheet(
        QStringLiteral("QWidget#Terminal{background-color:#1e1e1e;}\nQWidget{font: 9pt \"Calibri\";}"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("textBrowser"));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setStyleSheet(QStringLiteral("QTextBrowser{\nbackground-color:#1e1e1e;\ncolor:white;\n}"));
    // Stretch 9 to 1: the output takes nine tenths of the height, the input row the rest.
    vertical->addWidget(m_browser, 9);

    auto* horizontal = new QHBoxLayout();
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(2);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setStyleSheet(QStringLiteral("QLabel{\ncolor:rgb(18, 184, 110);\npadding-top:1px;\n}"));
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_prompt->setText(QStringLiteral(">"));
    horizontal->addWidget(m_prompt);
    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("textEdit"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setStyleSheet(QStringLiteral("QTextEdit{\nbackground-color:#1e1e1e;\ncolor:white;\n}"));
    m_editor->setAcceptRichText(false);
    horizontal->addWidget(m_editor);
    vertical->addLayout(horizontal, 1);
    setWindowTitle(tr("Vexa Terminal"));

    // The output keeps its last 1024 paragraphs, dropping the oldest; the input holds at most 256
    // lines.
    m_browser->document()->setMaximumBlockCount(1024);
    m_editor->document()->setMaximumBlockCount(256);
    // Keys reach eventFilter() before the editor sees them.
    m_editor->installEventFilter(this);
    m_editor->setFocus();
}

void Terminal::addOutsideCommand(const QString& name) {
    // Both views highlight the same keywords.
    m_editorHighlighter->addKeyword(name);
    m_browserHighlighter->addKeyword(name);
}

void Terminal::removeOutsideCommand(const QString& name) {
    m_editorHighlighter->removeKeyword(name);
    m_browserHighlighter->removeKeyword(name);
}

void Terminal::greet() {
    // On a fresh, empty document this adds nothing, since appendParagraph() opens a new block only
    // once the document has text.
    appendParagraph(QString());
    for (const QString& line : bannerLines())
        appendParagraph(line);
    appendParagraph(QString());
    appendParagraph(tr("VEXA Termial %1").arg(vexa::versionText()));
    appendParagraph(tr("Type \"help [-d]\" for more information"));
    appendParagraph(QString());
    const QString hello = QStringLiteral("hello engineer");
    // The greeting command is shown as if typed, run, and put in the history so that Up recalls
    // it.
    appendParagraph(QStringLiteral("> ") + hello);
    execLine(hello);
    addHistory(hello);
}

// ---- lines --------------------------------------------------------------------------------------

bool Terminal::execLine(const QString& line) {
    return m_session->execLine(line);
}

void Terminal::echoLine(const QString& line) {
    {
        // The lock covers only the clear: appendParagraph(), which the session's output reaches,
        // takes the same mutex.
        QMutexLocker locker(&m_mutex);
        m_editor->clear();
    }
    m_session->echoLine(line);
}

void Terminal::addHistory(const QString& line) {
    // -1 means no history entry is being browsed; the next Up starts at the last one.
    m_historyIndex = -1;
    m_session->addHistory(line);
    // After a command the output scrolls to the end.
    m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
}

// ---- output -------------------------------------------------------------------------------------

void Terminal::appendParagraph(const QString& text) {
    // m_mutex serialises the edits of the browser and the editor made here, in clearOutput(),
    // appendInput() and echoLine().
    QMutexLocker locker(&m_mutex);
    // Always plain text: XML or HTML-looking output must show as it is, not be rendered.
    QScrollBar* bar = m_browser->verticalScrollBar();
    // Read before inserting: the view follows new output only when it was at the bottom, so a
    // reader scrolled up keeps their place.
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor cursor(m_browser->document());
    cursor.movePosition(QTextCursor::End);
    // The first paragraph goes into the empty first block; each later one opens a new block.
    if (!m_browser->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // The empty character format drops any formatting the cursor picked up.
    cursor.insertText(text, QTextCharFormat());
    if (atBottom)
        bar->setValue(bar->maximum());
}

void Terminal::clearOutput() {
    QMutexLocker locker(&m_mutex);
    m_browser->clear();
}

void Terminal::out(const QString& text) {
    m_session->out(text);
}

void Terminal::error(const QString& text) {
    m_session->error(text);
}

// Goes to the hub's broadcast, not to this window's session.
void Terminal::msg(const QString& text) {
    Internal::SessionHub::instance()->broadcast(text);
}

// Text that commands send during completion is appended at the editor's end.
void Terminal::appendInput(const QString& text) {
    QMutexLocker locker(&m_mutex);
    m_editor->moveCursor(QTextCursor::End);
    m_editor->insertPlainText(text);
}

void Terminal::unknownOption(const QString& option) {
    out(TerminalSession::tr("unknown option: %1").arg(option));
    // The usage is added only when a command emitted the signal; a direct call has no such sender.
    if (auto* command = qobject_cast<vexa::BaseCommand*>(sender()))
        out(TerminalSession::tr("usage: %1").arg(command->usage()));
}

void Terminal::execUnknown(const QString& param) {
    out(TerminalSession::tr("unknown command: %1").arg(param));
}

// ---- keys and completion ------------------------------------------------------------------------

bool Terminal::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the editor are handled; returning true consumes a key, false lets the
    // editor have it.
    if (watched != m_editor || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Ctrl+Enter adds a line break instead of running the line.
        if (key->modifiers() & Qt::ControlModifier) {
            m_editor->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
        const QString line = m_editor->toPlainText();
        echoLine(line);
        // Only lines for which the session's execLine() returns true go into the history.
        if (execLine(line))
            addHistory(line);
        return true;
    }
    case Qt::Key_Up: {
        // With three entries and no browsing, Up shows entry 2, then 1, then 0; a further Up
        // computes -1 and returns false, leaving the key to the editor.
        const int position = (m_historyIndex < 0 ? history().size() : m_historyIndex) - 1;
        if (position < 0 || position >= history().size())
            return false;
        m_editor->setPlainText(history().at(position));
        m_historyIndex = position;
        m_editor->moveCursor(QTextCursor::End);
        return true;
    }
    case Qt::Key_Down: {
        // Down past the newest entry, or when not browsing, empties the editor and stops browsing.
        if (m_historyIndex < 0 || m_historyIndex + 1 >= history().size()) {
            m_editor->clear();
            m_historyIndex = -1;
        } else {
            ++m_historyIndex;
            m_editor->setPlainText(history().at(m_historyIndex));
        }
        m_editor->moveCursor(QTextCursor::End);
        return true;
    }
    case Qt::Key_Tab:
        complete();
        m_editor->moveCursor(QTextCursor::End);
        return true;
    default:
        return false;
    }
}

void Terminal::complete() {
    const QString text = m_editor->toPlainText();
    // The number of spaces picks the case: none completes the command name, one completes the
    // argument of a known command.
    const int spaces = text.count(QLatin1Char(' '));
    bool replaced = false;
    if (spaces == 0) {
        replaced = completeCommandName(text);
    } else {
        const int space = text.indexOf(QLatin1Char(' '));
        const QString name = text.left(space);
        const QString argument = text.mid(space + 1);
        bool handled = spaces == 1;
        // "c " completes to the first child of the current node that starts with the typed text
        // and is longer than it.
        if (spaces == 1 && name == QLatin1String("c")) {
            for (const QString& child : currentMobj()->cmobjNames(false)) {
                if (child.startsWith(argument) && child.size() > argument.size()) {
                    m_editor->setPlainText(name + QLatin1Char(' ') + child);
                    replaced = true;
                    break;
                }
            }
        } else if (spaces == 1 && (name == QLatin1String("m") || name == QLatin1String("r") ||
                                   name == QLatin1String("cd"))) {
            replaced = completeTreePath(name, argument);
        } else if (spaces == 1 && (name == QLatin1String("import") || name == QLatin1String("export"))) {
            // The first letter picks the form, and import also gets its option: "import x" becomes
            // "import XML -d=", "export b" becomes "export BIN".
            const bool import = name == QLatin1String("import");
            const QChar first = argument.isEmpty() ? QChar() : argument.at(0).toLower();
            QString form;
            if (first == QLatin1Char('j'))
                form = import ? QStringLiteral("JSON -d=") : QStringLiteral("JSON");
            else if (first == QLatin1Char('x'))
                form = import ? QStringLiteral("XML -d=") : QStringLiteral("XML");
            else if (first == QLatin1Char('b'))
                form = import ? QStringLiteral("BIN -p=") : QStringLiteral("BIN");
            if (!form.isEmpty()) {
                m_editor->setPlainText(name + QLatin1Char(' ') + form);
                replaced = true;
            }
        } else {
            // Any other name, or more than one space, goes to the outside commands below.
            handled = false;
        }
        // Only a name the hub lists as an outside command is looked up in the command manager.
        QPointer<vexa::BaseCommand> command =
            !handled && Internal::SessionHub::instance()->outsideCommands().contains(name)
                ? vexa::command()->get(name)
                : nullptr;
        if (command) {
            // The command's signals reach this window only while it completes.
            connect(command, &vexa::BaseCommand::input, this, &Terminal::appendInput);
            connect(command, &vexa::BaseCommand::output, this, &Terminal::out);
            connect(command, &vexa::BaseCommand::error, this, &Terminal::error);
            if (m_hint)
                command->autoHint(currentMobj(), argument);
            else
                command->autoComplete(currentMobj(), argument);
            // Checked again: the QPointer reads null if the command was deleted during the call.
            if (command) {
                disconnect(command, &vexa::BaseCommand::input, this, &Terminal::appendInput);
                disconnect(command, &vexa::BaseCommand::output, this, &Terminal::out);
                disconnect(command, &vexa::BaseCommand::error, this, &Terminal::error);
            }
            // Counted as completed when the command changed the editor's text.
            replaced = m_editor->toPlainText() != text;
        }
    }
    // Nothing completed: Tab again within 200 ms asks for hints.
    if (!replaced && !m_hint) {
        m_hint = true;
        QTimer::singleShot(200, this, [this] { m_hint = false; });
    }
}

bool Terminal::completeCommandName(const QString& text) {
    // Built-in names come first, then outside ones; the first that starts with the typed text
    // wins.
    for (const QStringList* list :
         {&TerminalSession::commandNames(), &Internal::SessionHub::instance()->outsideCommands()}) {
        for (const QString& candidate : *list) {
            if (!candidate.startsWith(text))
                continue;
            // The name is filled up to its next dot after the typed part, plus a space: "a" with
            // "ab.cd" gives "ab ", while "ab.c" gives "ab.cd ". Empty text fills in the first
            // built-in name.
            const int dot = candidate.indexOf(QLatin1Char('.'), text.size());
            m_editor->setPlainText((dot >= 0 ? candidate.left(dot) : candidate) + QLatin1Char(' '));
            return true;
        }
    }
    return false;
}

bool Terminal::completeTreePath(const QString& name, const QString& argument) {
    // "m" paths start at the root, "r" and "cd" at the current node.
    vexa::ModuleObject* base = name == QLatin1String("m") ? vexa::m().rootMobj() : currentMobj();
    // Split at the last dot: "a.b.x" looks for children of "a.b" beginning with "x".
    const int dot = argument.lastIndexOf(QLatin1Char('.'));
    const QString parentPath = dot < 0 ? QString() : argument.left(dot);
    const QString last = dot < 0 ? argument : argument.mid(dot + 1);
    const vexa::ModuleObject* parent = dot < 0 ? base : base->rmobj(parentPath);
    const QStringList candidates = parent->cmobjNames(false);
    // In hint mode the children are listed instead, tab-separated, and hint mode ends.
    if (m_hint) {
        out(candidates.isEmpty() ? tr("no cmobj")
                                 : candidates.join(QStringLiteral("\t ")) + QLatin1Char('\n'));
        m_hint = false;
        return false;
    }
    // Nothing typed after the dot is not a choice yet: the second Tab lists the children instead.
    for (const QString& candidate : candidates) {
        if (!last.isEmpty() && candidate.startsWith(last) && candidate.size() > last.size()) {
            const QString prefix = dot < 0 ? QString() : parentPath + QLatin1Char('.');
            // The parent part is kept as typed.
            m_editor->setPlainText(name + QLatin1Char(' ') + prefix + candidate);
            return true;
        }
    }
    return false;
}

// ---- command handlers -----------------------------------------------------------------------------

// The handlers run against the window's own session.
void Terminal::execHello(const QString& param) {
    Internal::UtilityCommands::hello(*m_session, param);
}
void Terminal::execHelp(const QString& param) {
    Internal::UtilityCommands::help(*m_session, param);
}
void Terminal::execM(const QString& param) {
    Internal::TreeCommands::m(*m_session, param);
}
void Terminal::execC(const QString& param) {
    Internal::TreeCommands::c(*m_session, param);
}
void Terminal::execR(const QString& param) {
    Internal::TreeCommands::r(*m_session, param);
}
void Terminal::execP(const QString& param) {
    Internal::TreeCommands::p(*m_session, param);
}
void Terminal::execNames(const QString& param) {
    Internal::TreeCommands::names(*m_session, param);
}
void Terminal::execGet(const QString& param) {
    Internal::TreeCommands::get(*m_session, param);
}
void Terminal::execSet(const QString& param) {
    Internal::TreeCommands::set(*m_session, param);
}
void Terminal::execInsert(const QString& param) {
    Internal::TreeCommands::insert(*m_session, param);
}
void Terminal::execRemove(const QString& param) {
    Internal::TreeCommands::remove(*m_session, param);
}
void Terminal::execImport(const QString& param) {
    Internal::TreeCommands::import(*m_session, param);
}
void Terminal::execExport(const QString& param) {
    Internal::TreeCommands::exportTo(*m_session, param);
}
// Each session keeps its own wait cache, so this uses the window's.
void Terminal::execWait(const QString& param) {
    Internal::UtilityCommands::wait(*m_session, param);
}
void Terminal::execSh(const QString& param) {
    Internal::UtilityCommands::sh(*m_session, param);
}
void Terminal::execHistory(const QString& param) {
    Internal::UtilityCommands::history(*m_session, param);
}
void Terminal::execLog(const QString& param) {
    Internal::UtilityCommands::log(*m_session, param);
}
void Terminal::execCp(const QString& param) {
    Internal::TreeCommands::cp(*m_session, param);
}
void Terminal::execClear(const QString& param) {
    Internal::TreeCommands::clear(*m_session, param);
}
void Terminal::execReorder(const QString& param) {
    Internal::TreeCommands::reorder(*m_session, param);
}
void Terminal::execSu(const QString& param) {
    Internal::UtilityCommands::su(*m_session, param);
}
void Terminal::execProcess(const QString& param) {
    Internal::UtilityCommands::process(*m_session, param);
}
