#include <vexa/terminal/Terminal.h>

#include <vexa/core/NodePaths.h>

#include <vexa/terminal/TerminalHighlighter.h>
#include <vexa/terminal/TreeCommands.h>
#include <vexa/terminal/UtilityCommands.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/NetObject.h>
#include <vexa/core/VersionManager.h>

#include <QCoreApplication>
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

const bool s_registered = vexa::ver().regist(QLatin1String(vexa::node::Terminal), 9);

QPointer<Terminal> s_terminal;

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
        lines.append(QStringLiteral("<<  %1  >>").arg(text.leftJustified(77, QLatin1Char(' '), true)));
    }
    lines.append(QStringLiteral("<<  %1  >>").arg(blank));
    return lines;
}

bool isSuLine(const QString& line) {
    return line.startsWith(QLatin1String("su"));
}

} // namespace

Terminal* Terminal::instance() {
    if (!s_terminal) {
        s_terminal = new Terminal();
        static const bool cleanup = (qAddPostRoutine(destroyTerminal), true);
        Q_UNUSED(cleanup)
    }
    return s_terminal.data();
}

Terminal::Terminal(QWidget* parent)
    : QWidget(parent)
    , m_waitTimer(new QTimer(this))
    , m_tree(std::make_unique<Internal::TreeCommands>(this))
    , m_utility(std::make_unique<Internal::UtilityCommands>(this)) {
    Q_UNUSED(s_registered)
    setupForm();
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        m_waitTimer->stop();
        execLine(QString());
    });
    fillCommands();
    m_editorHighlighter = new Internal::TerminalHighlighter(m_editor->document(), false, m_commandOrder);
    m_browserHighlighter = new Internal::TerminalHighlighter(m_browser->document(), true, m_commandOrder);

    QStringList names = vexa::command()->keys();
    std::sort(names.begin(), names.end());
    for (const QString& name : qAsConst(names))
        addOutsideCommand(name);
    connect(vexa::command(), &vexa::CommandManager::commandAdded, this, &Terminal::addOutsideCommand);
    connect(vexa::command(), &vexa::CommandManager::commandRemoved, this, &Terminal::removeOutsideCommand);

    greet();

    vexa::ModuleObject* node = vexa::m().regist(this, QLatin1String(vexa::node::Terminal));
    vexa::ModuleObject* show = node->append(this, QStringLiteral("show"));
    connect(show, &vexa::ModuleObject::changed, this, [this](const QVariant& value) {
        if (value.toBool())
            this->show();
        else
            close();
    });
}

Terminal::~Terminal() {
    m_utility->stopLogTracking();
    vexa::m().cancel(this, QLatin1String(vexa::node::Terminal));
}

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

    m_browser->document()->setMaximumBlockCount(1024);
    m_editor->document()->setMaximumBlockCount(256);
    m_editor->installEventFilter(this);
    m_editor->setFocus();
}

void Terminal::fillCommands() {
    const QList<QPair<const char*, Handler>> table = {
        {"hello", &Terminal::execHello},   {"help", &Terminal::execHelp},
        {"m", &Terminal::execM},           {"c", &Terminal::execC},
        {"r", &Terminal::execR},           {"cd", &Terminal::execR},
        {"p", &Terminal::execP},           {"names", &Terminal::execNames},
        {"ls", &Terminal::execNames},      {"g", &Terminal::execGet},
        {"get", &Terminal::execGet},       {"s", &Terminal::execSet},
        {"set", &Terminal::execSet},       {"insert", &Terminal::execInsert},
        {"remove", &Terminal::execRemove}, {"import", &Terminal::execImport},
        {"export", &Terminal::execExport}, {"wait", &Terminal::execWait},
        {"sh", &Terminal::execSh},         {"history", &Terminal::execHistory},
        {"log", &Terminal::execLog},       {"cp", &Terminal::execCp},
        {"clear", &Terminal::execClear},   {"reorder", &Terminal::execReorder},
        {"su", &Terminal::execSu},         {"process", &Terminal::execProcess},
    };
    for (const auto& entry : table) {
        const QString name = QString::fromLatin1(entry.first);
        m_commands.insert(name, entry.second);
        m_commandOrder.append(name);
    }
}

void Terminal::addOutsideCommand(const QString& name) {
    vexa::BaseCommand* command = vexa::command()->get(name);
    if (!command || m_outsideCommands.contains(name))
        return;
    connect(command, &vexa::BaseCommand::message, this, &Terminal::msg, Qt::UniqueConnection);
    m_outsideCommands.append(name);
    m_editorHighlighter->addKeyword(name);
    m_browserHighlighter->addKeyword(name);
}

void Terminal::removeOutsideCommand(const QString& name) {
    m_outsideCommands.removeAll(name);
    m_editorHighlighter->removeKeyword(name);
    m_browserHighlighter->removeKeyword(name);
}

void Terminal::greet() {
    appendParagraph(QString());
    for (const QString& line : bannerLines())
        appendParagraph(line);
    appendParagraph(QString());
    appendParagraph(tr("VEXA Termial %1").arg(vexa::versionText()));
    appendParagraph(tr("Type \"help [-d]\" for more information"));
    appendParagraph(QString());
    const QString hello = QStringLiteral("hello engineer");
    appendParagraph(QStringLiteral("> ") + hello);
    execLine(hello);
    addHistory(hello);
}

vexa::ModuleObject* Terminal::currentMobj() const {
    return m_path.isEmpty() ? vexa::m().rootMobj() : vexa::m(m_path);
}

bool Terminal::isRoot() const {
    return m_origin.isEmpty() ? m_root : m_rootClients.contains(m_origin);
}

bool Terminal::isWaiting() const {
    return m_waitTimer->isActive();
}

void Terminal::setRoot(bool root) {
    if (m_origin.isEmpty()) {
        m_root = root;
        m_prompt->setText(root ? QStringLiteral("#") : QStringLiteral(">"));
    } else if (root) {
        m_rootClients.insert(m_origin);
    } else {
        m_rootClients.remove(m_origin);
    }
}

// ---- lines --------------------------------------------------------------------------------------

bool Terminal::execLine(const QString& line) {
    // A line typed or sent while another runs (a script) comes from whoever runs that one.
    const QString origin = m_depth > 0 ? m_origin : m_remoteClient;
    if (m_waitTimer->isActive()) {
        if (!line.isEmpty())
            m_pending.append({line, origin});
        return false;
    }
    PendingLine run{line, origin};
    if (!m_pending.isEmpty()) {
        if (!line.isEmpty())
            m_pending.append({line, origin});
        run = m_pending.takeFirst();
        m_waitTimer->start(2);
    }
    const QString savedOrigin = m_origin;
    m_origin = run.origin;
    ++m_depth;
    runLine(run.line);
    --m_depth;
    m_origin = savedOrigin;
    return true;
}

void Terminal::runLine(const QString& line) {
    const int space = line.indexOf(QLatin1Char(' '));
    const QString name = (space < 0 ? line : line.left(space)).trimmed();
    const QString param = space < 0 ? QString() : line.mid(space + 1).trimmed();
    if (name.isEmpty())
        return;
    const auto handler = m_commands.constFind(name);
    if (handler != m_commands.cend()) {
        (this->*handler.value())(param);
        return;
    }
    QPointer<vexa::BaseCommand> command =
        m_outsideCommands.contains(name) ? vexa::command()->get(name) : nullptr;
    if (!command) {
        execUnknown(name);
        return;
    }
    if (command->isRoot() && !isRoot()) {
        out(tr("Permission denied"));
        return;
    }
    connect(command, &vexa::BaseCommand::output, this, &Terminal::out);
    connect(command, &vexa::BaseCommand::error, this, &Terminal::error);
    connect(command, &vexa::BaseCommand::unknown, this, &Terminal::unknownOption);
    command->exec(currentMobj(), param);
    if (command) {
        disconnect(command, &vexa::BaseCommand::output, this, &Terminal::out);
        disconnect(command, &vexa::BaseCommand::error, this, &Terminal::error);
        disconnect(command, &vexa::BaseCommand::unknown, this, &Terminal::unknownOption);
    }
}

void Terminal::echoLine(const QString& line) {
    {
        QMutexLocker locker(&m_mutex);
        m_editor->clear();
    }
    out(QStringLiteral("%1> %2").arg(m_path, isSuLine(line) ? QStringLiteral("su") : line));
}

void Terminal::addHistory(const QString& line) {
    m_historyIndex = -1;
    // Credentials never stay in the history.
    const QString entry = isSuLine(line) ? QStringLiteral("su") : line;
    m_history.removeAll(entry);
    m_history.append(entry);
    while (m_history.size() > 128)
        m_history.removeFirst();
    appendParagraph(QString());
    m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
}

// ---- output -------------------------------------------------------------------------------------

void Terminal::appendParagraph(const QString& text) {
    QMutexLocker locker(&m_mutex);
    // Always plain text: XML or HTML-looking output must show as it is, not be rendered.
    QScrollBar* bar = m_browser->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor cursor(m_browser->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_browser->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(text, QTextCharFormat());
    if (atBottom)
        bar->setValue(bar->maximum());
}

void Terminal::sendToClient(const QString& name, const QByteArray& bytes) {
    vexa::NetObject* client = vexa::net(name);
    if (client && client->isConnected())
        client->sendRaw(bytes, false);
}

void Terminal::flushRemote() {
    if (m_remoteBuffer.isEmpty())
        return;
    if (!m_remoteClient.isEmpty())
        sendToClient(m_remoteClient, m_remoteBuffer);
    m_remoteBuffer.clear();
}

void Terminal::setRemoteClient(const QString& name) {
    flushRemote();
    m_remoteClient = name;
}

void Terminal::addRemoteClient(const QString& name) {
    if (!name.isEmpty() && !m_remoteClients.contains(name))
        m_remoteClients.append(name);
}

void Terminal::out(const QString& text) {
    if (m_remoteClient.isEmpty()) {
        appendParagraph(text);
        return;
    }
    if (text.isEmpty())
        return;
    // Lines are sent in batches: the bytes on the wire are the same, with far fewer hand-overs.
    m_remoteBuffer += text.toUtf8();
    m_remoteBuffer += '\r';
    if (m_remoteBuffer.size() >= 64 * 1024)
        flushRemote();
}

void Terminal::error(const QString& text) {
    out(text);
}

void Terminal::msg(const QString& text) {
    if (m_remoteClients.isEmpty()) {
        out(text);
        return;
    }
    if (text.isEmpty())
        return;
    // What the running client has been told so far goes first.
    flushRemote();
    const QByteArray bytes = text.toUtf8() + '\r';
    for (const QString& name : qAsConst(m_remoteClients))
        sendToClient(name, bytes);
}

void Terminal::appendInput(const QString& text) {
    QMutexLocker locker(&m_mutex);
    m_editor->moveCursor(QTextCursor::End);
    m_editor->insertPlainText(text);
}

void Terminal::unknownOption(const QString& option) {
    out(tr("unknown option: %1").arg(option));
    if (auto* command = qobject_cast<vexa::BaseCommand*>(sender()))
        out(tr("usage: %1").arg(command->usage()));
}

void Terminal::execUnknown(const QString& param) {
    out(tr("unknown command: %1").arg(param));
}

// ---- keys and completion ------------------------------------------------------------------------

bool Terminal::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_editor || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (key->modifiers() & Qt::ControlModifier) {
            m_editor->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
        const QString line = m_editor->toPlainText();
        echoLine(line);
        if (execLine(line))
            addHistory(line);
        return true;
    }
    case Qt::Key_Up: {
        const int position = (m_historyIndex < 0 ? m_history.size() : m_historyIndex) - 1;
        if (position < 0 || position >= m_history.size())
            return false;
        m_editor->setPlainText(m_history.at(position));
        m_historyIndex = position;
        m_editor->moveCursor(QTextCursor::End);
        return true;
    }
    case Qt::Key_Down: {
        if (m_historyIndex < 0 || m_historyIndex + 1 >= m_history.size()) {
            m_editor->clear();
            m_historyIndex = -1;
        } else {
            ++m_historyIndex;
            m_editor->setPlainText(m_history.at(m_historyIndex));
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
    const int spaces = text.count(QLatin1Char(' '));
    bool replaced = false;
    if (spaces == 0) {
        replaced = completeCommandName(text);
    } else {
        const int space = text.indexOf(QLatin1Char(' '));
        const QString name = text.left(space);
        const QString argument = text.mid(space + 1);
        bool handled = spaces == 1;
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
            handled = false;
        }
        QPointer<vexa::BaseCommand> command =
            !handled && m_outsideCommands.contains(name) ? vexa::command()->get(name) : nullptr;
        if (command) {
            connect(command, &vexa::BaseCommand::input, this, &Terminal::appendInput);
            connect(command, &vexa::BaseCommand::output, this, &Terminal::out);
            connect(command, &vexa::BaseCommand::error, this, &Terminal::error);
            if (m_hint)
                command->autoHint(currentMobj(), argument);
            else
                command->autoComplete(currentMobj(), argument);
            if (command) {
                disconnect(command, &vexa::BaseCommand::input, this, &Terminal::appendInput);
                disconnect(command, &vexa::BaseCommand::output, this, &Terminal::out);
                disconnect(command, &vexa::BaseCommand::error, this, &Terminal::error);
            }
            replaced = m_editor->toPlainText() != text;
        }
    }
    if (!replaced && !m_hint) {
        m_hint = true;
        QTimer::singleShot(200, this, [this] { m_hint = false; });
    }
}

bool Terminal::completeCommandName(const QString& text) {
    for (const QStringList* list : {&m_commandOrder, &m_outsideCommands}) {
        for (const QString& candidate : *list) {
            if (!candidate.startsWith(text))
                continue;
            const int dot = candidate.indexOf(QLatin1Char('.'), text.size());
            m_editor->setPlainText((dot >= 0 ? candidate.left(dot) : candidate) + QLatin1Char(' '));
            return true;
        }
    }
    return false;
}

bool Terminal::completeTreePath(const QString& name, const QString& argument) {
    vexa::ModuleObject* base = name == QLatin1String("m") ? vexa::m().rootMobj() : currentMobj();
    const int dot = argument.lastIndexOf(QLatin1Char('.'));
    const QString parentPath = dot < 0 ? QString() : argument.left(dot);
    const QString last = dot < 0 ? argument : argument.mid(dot + 1);
    const vexa::ModuleObject* parent = dot < 0 ? base : base->rmobj(parentPath);
    const QStringList candidates = parent->cmobjNames(false);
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
            m_editor->setPlainText(name + QLatin1Char(' ') + prefix + candidate);
            return true;
        }
    }
    return false;
}

// ---- command handlers -----------------------------------------------------------------------------

void Terminal::execHello(const QString& param) {
    m_utility->hello(param);
}
void Terminal::execHelp(const QString& param) {
    m_utility->help(param);
}
void Terminal::execM(const QString& param) {
    m_tree->m(param);
}
void Terminal::execC(const QString& param) {
    m_tree->c(param);
}
void Terminal::execR(const QString& param) {
    m_tree->r(param);
}
void Terminal::execP(const QString& param) {
    m_tree->p(param);
}
void Terminal::execNames(const QString& param) {
    m_tree->names(param);
}
void Terminal::execGet(const QString& param) {
    m_tree->get(param);
}
void Terminal::execSet(const QString& param) {
    m_tree->set(param);
}
void Terminal::execInsert(const QString& param) {
    m_tree->insert(param);
}
void Terminal::execRemove(const QString& param) {
    m_tree->remove(param);
}
void Terminal::execImport(const QString& param) {
    m_tree->import(param);
}
void Terminal::execExport(const QString& param) {
    m_tree->exportTo(param);
}
void Terminal::execWait(const QString& param) {
    m_utility->wait(param);
}
void Terminal::execSh(const QString& param) {
    m_utility->sh(param);
}
void Terminal::execHistory(const QString& param) {
    m_utility->history(param);
}
void Terminal::execLog(const QString& param) {
    m_utility->log(param);
}
void Terminal::execCp(const QString& param) {
    m_tree->cp(param);
}
void Terminal::execClear(const QString& param) {
    m_tree->clear(param);
}
void Terminal::execReorder(const QString& param) {
    m_tree->reorder(param);
}
void Terminal::execSu(const QString& param) {
    m_utility->su(param);
}
void Terminal::execProcess(const QString& param) {
    m_utility->process(param);
}
