#include <vexa/terminal/UtilityCommands.h>

#include <vexa/core/Credential.h>
#include <vexa/terminal/Slogans.h>
#include <vexa/terminal/Terminal.h>
#include <vexa/terminal/TreeCommands.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/VersionManager.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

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
    const QString line = withoutColour(text);
    // Always queued: a line logged while the terminal itself prints must not re-enter it.
    if (Terminal* terminal = Terminal::instance())
        QMetaObject::invokeMethod(terminal, "msg", Qt::QueuedConnection, Q_ARG(QString, line));
    s_inHandler = false;
}

/// The first word after \a option in \a text (words end at a space), or an empty text.
QString optionWord(const QString& text, const QString& option) {
    const int at = text.indexOf(option);
    if (at < 0)
        return QString();
    return text.mid(at + option.size()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

UtilityCommands::UtilityCommands(Terminal* terminal)
    : m_terminal(terminal)
    , m_random(quint32(QDateTime::currentMSecsSinceEpoch())) {}

QPair<QString, QString> UtilityCommands::helloHelpText() {
    return {Terminal::tr("hello"), QString()};
}

QList<QPair<QString, QString>> UtilityCommands::helpTexts() {
    return {
        {QStringLiteral("wait <msec>"), QStringLiteral("Wait for a period and cache future commands")},
        {QStringLiteral("sh [-v] <path>"), QStringLiteral("Run shell file with given path")},
        {QStringLiteral("history [count]"),
         QStringLiteral("List last commands, meaningless will be ignored")},
        {QStringLiteral("log [-d | --disable]"), QStringLiteral("Install LOG message handler")},
        {QStringLiteral("su [-user=<user_name> -passwd=<password>]"),
         QStringLiteral("Enter root mode with given login info, you can also use dialog to input by input no "
                        "parameters")},
        {QStringLiteral("process [-w] <program> [params]"),
         QStringLiteral("(root) Start a local program process, with -w for waiting output, note inside space "
                        "\" \" must be replaced with \"\\ \"")},
    };
}

QString UtilityCommands::helpLine(const QString& usage, const QString& description) {
    QString line = QStringLiteral("  ") + usage;
    if (usage.size() < 56)
        line += QString(56 - usage.size(), QLatin1Char(' ')) + QLatin1Char('\t');
    return line + QLatin1Char(' ') + description;
}

QStringList UtilityCommands::splitArguments(const QString& text) {
    QStringList parts;
    QString part;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' ')) {
            part += QLatin1Char(' ');
            ++i;
        } else if (ch == QLatin1Char(' ')) {
            parts.append(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    parts.append(part);
    return parts;
}

void UtilityCommands::hello(const QString& param) {
    if (param == QLatin1String("engineer")) {
        const QStringList& list = slogans();
        m_terminal->appendParagraph(list.at(int(m_random.bounded(quint32(list.size())))));
    } else if (!param.isEmpty()) {
        m_terminal->unknownOption(param);
    } else if (m_terminal->isVisible()) {
        {
            QMutexLocker locker(&m_terminal->m_mutex);
            m_terminal->m_browser->clear();
        }
        m_terminal->out(Terminal::tr("Vexa Terminal") + QLatin1Char(' ') + vexa::versionText());
    } else {
        m_terminal->show();
    }
}

void UtilityCommands::help(const QString& param) {
    const bool detailed = param == QLatin1String("-d");
    if (!param.isEmpty() && !detailed) {
        m_terminal->unknownOption(param);
        return;
    }
    m_terminal->out(Terminal::tr("usage of termial:\n"));
    QList<QPair<QString, QString>> texts;
    texts.append(helloHelpText());
    texts.append(TreeCommands::helpTexts());
    texts.append(helpTexts());
    for (const auto& text : qAsConst(texts))
        m_terminal->out(helpLine(text.first, detailed ? text.second : QString()));
    m_terminal->out(QStringLiteral("----").repeated(16));
    for (const QString& name : qAsConst(m_terminal->m_outsideCommands)) {
        const vexa::BaseCommand* command = vexa::command()->get(name);
        if (!command)
            continue;
        QString description;
        if (detailed)
            description =
                (command->isRoot() ? QStringLiteral("(root) ") : QString()) + command->description();
        m_terminal->out(helpLine(command->usage(), description));
    }
}

void UtilityCommands::history(const QString& param) {
    bool ok = false;
    int start = param.toInt(&ok);
    if (!ok || start < 0)
        start = 0;
    static const char* const skipped[] = {"hello", "help", "history", "sh"};
    QStringList lines;
    const QStringList& entries = m_terminal->m_history;
    for (int i = start; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        bool skip = false;
        for (const char* prefix : skipped)
            skip = skip || entry.startsWith(QLatin1String(prefix));
        if (!skip)
            lines.append(entry);
    }
    m_terminal->out(lines.join(QLatin1Char('\n')));
}

void UtilityCommands::wait(const QString& param) {
    bool ok = false;
    const int msec = param.toInt(&ok);
    if (!ok || msec <= 0) {
        m_terminal->out(Terminal::tr("unknown option: %1").arg(param));
        return;
    }
    m_terminal->m_waitTimer->start(msec);
}

void UtilityCommands::sh(const QString& param) {
    const bool verbose = param.startsWith(QLatin1String("-v"));
    const QString path = verbose ? param.mid(3) : param;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        m_terminal->out(Terminal::tr("cannot open sh file: %1").arg(param));
        return;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (line.isEmpty())
            continue;
        if (verbose)
            m_terminal->echoLine(line);
        const bool ran = m_terminal->execLine(line);
        if (verbose && ran)
            m_terminal->addHistory(line);
    }
}

void UtilityCommands::log(const QString& param) {
    const bool enable = param != QLatin1String("-d") && param != QLatin1String("--disable");
    if (enable == m_terminal->m_logTracking)
        return;
    m_terminal->m_logTracking = enable;
    m_terminal->out(
        Terminal::tr("log tracking is %1").arg(enable ? Terminal::tr("on") : Terminal::tr("off")));
    if (enable)
        s_previousHandler = qInstallMessageHandler(trackMessage);
    else
        stopLogTracking();
}

void UtilityCommands::stopLogTracking() {
    if (!m_terminal->m_logTracking && !s_previousHandler)
        return;
    m_terminal->m_logTracking = false;
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
}

bool UtilityCommands::askCredentials(QString* user, QString* password) {
    QDialog dialog(m_terminal);
    auto* grid = new QGridLayout(&dialog);
    auto* userEdit = new QLineEdit(&dialog);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(Terminal::tr("User"), &dialog), 0, 0);
    grid->addWidget(userEdit, 0, 1);
    grid->addWidget(new QLabel(Terminal::tr("Password"), &dialog), 1, 0);
    grid->addWidget(passwordEdit, 1, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(Terminal::tr("OK"), &dialog);
    auto* cancel = new QPushButton(Terminal::tr("Cancel"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    dialog.resize(dialog.sizeHint());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *user = userEdit->text();
    *password = passwordEdit->text();
    return true;
}

void UtilityCommands::su(const QString& param) {
    if (m_terminal->isRoot() && param.isEmpty()) {
        m_terminal->setRoot(false);
        m_terminal->out(Terminal::tr("root user logout"));
        return;
    }
    QString user;
    QString password;
    // A remote client never opens a dialog on this screen: it gives its credentials as options.
    const bool local = m_terminal->m_origin.isEmpty();
    if (param.isEmpty() && local && m_terminal->isVisible()) {
        const QString origin = m_terminal->m_origin;
        if (!askCredentials(&user, &password))
            return;
        m_terminal->m_origin = origin;
    } else {
        user = optionWord(param, QStringLiteral("-user="));
        password = optionWord(param, QStringLiteral("-passwd="));
    }
    if (user.isEmpty() || password.isEmpty()) {
        m_terminal->out(Terminal::tr("empty user or password"));
        return;
    }
    if (vexa::Credential::matches(vexa::Credential::digest(user, password),
                                  vexa::Credential::rootDigests())) {
        m_terminal->setRoot(true);
        m_terminal->out(Terminal::tr("login to root user"));
    } else {
        m_terminal->out(Terminal::tr("incorrect password attempts"));
    }
}

void UtilityCommands::process(const QString& param) {
    if (!m_terminal->isRoot()) {
        m_terminal->out(Terminal::tr("Permission denied"));
        return;
    }
    const bool wait = param.startsWith(QLatin1String("-w "));
    QStringList parts = splitArguments(wait ? param.mid(3) : param);
    const QString program = parts.takeFirst();
    if (program.isEmpty()) {
        m_terminal->out(Terminal::tr("empty process"));
        return;
    }
    if (!wait) {
        const bool started = QProcess::startDetached(program, parts);
        m_terminal->out(Terminal::tr("process %1 starts %2")
                            .arg(program, started ? QStringLiteral("succeed") : QStringLiteral("failed")));
        return;
    }
    // Owned by the terminal; a program still running after the wait is left running and freed when it ends.
    QPointer<QProcess> child = new QProcess(m_terminal);
    QObject::connect(child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), child,
                     &QObject::deleteLater);
    QObject::connect(child, &QProcess::errorOccurred, child, [child](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && child)
            child->deleteLater();
    });
    child->start(program, parts, QIODevice::ReadWrite);
    if (!child->waitForStarted(30000)) {
        m_terminal->out(Terminal::tr("process %1 starts %2").arg(program, QStringLiteral("failed")));
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (child && child->state() != QProcess::NotRunning && elapsed.elapsed() < 30000) {
        child->waitForReadyRead(int(qMin<qint64>(100, 30000 - elapsed.elapsed())));
        if (!child)
            break;
        const QByteArray chunk = child->readAllStandardOutput();
        if (!chunk.isEmpty())
            m_terminal->out(QString::fromLocal8Bit(chunk));
    }
    if (!child)
        return;
    const QByteArray rest = child->readAllStandardOutput();
    if (!rest.isEmpty())
        m_terminal->out(QString::fromLocal8Bit(rest));
    const QByteArray errors = child->readAllStandardError();
    if (!errors.isEmpty())
        m_terminal->out(QString::fromLocal8Bit(errors));
}

} // namespace Internal
