#include <vexa/terminal/UtilityCommands.h>

#include "internal/SessionHub.h"
#include <vexa/core/Credential.h>
#include <vexa/terminal/Slogans.h>
#include <vexa/terminal/TerminalSession.h>
#include <vexa/terminal/TreeCommands.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/VersionManager.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QWidget>

namespace Internal {

namespace {

/// The first word after \a option in \a text (words end at a space), or an empty text.
QString optionWord(const QString& text, const QString& option) {
    const int at = text.indexOf(option);
    if (at < 0)
        return QString();
    return text.mid(at + option.size()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

QPair<QString, QString> UtilityCommands::helloHelpText() {
    return {TerminalSession::tr("hello"), QString()};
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

void UtilityCommands::hello(TerminalSession& session, const QString& param) {
    QWidget* view = session.view();
    if (param == QLatin1String("engineer")) {
        const QStringList& list = slogans();
        session.out(list.at(int(SessionHub::instance()->random().bounded(quint32(list.size())))));
    } else if (!param.isEmpty()) {
        session.unknownOption(param);
    } else if (view && !view->isVisible()) {
        view->show();
    } else {
        // A session without a window (a remote client) gets the title line as its answer.
        if (view)
            emit session.clearRequested();
        session.out(TerminalSession::tr("Vexa Terminal") + QLatin1Char(' ') + vexa::versionText());
    }
}

void UtilityCommands::help(TerminalSession& session, const QString& param) {
    const bool detailed = param == QLatin1String("-d");
    if (!param.isEmpty() && !detailed) {
        session.unknownOption(param);
        return;
    }
    session.out(TerminalSession::tr("usage of termial:\n"));
    QList<QPair<QString, QString>> texts;
    texts.append(helloHelpText());
    texts.append(TreeCommands::helpTexts());
    texts.append(helpTexts());
    for (const auto& text : qAsConst(texts))
        session.out(helpLine(text.first, detailed ? text.second : QString()));
    session.out(QStringLiteral("----").repeated(16));
    for (const QString& name : qAsConst(SessionHub::instance()->outsideCommands())) {
        const vexa::BaseCommand* command = vexa::command()->get(name);
        if (!command)
            continue;
        QString description;
        if (detailed)
            description =
                (command->isRoot() ? QStringLiteral("(root) ") : QString()) + command->description();
        session.out(helpLine(command->usage(), description));
    }
}

void UtilityCommands::history(TerminalSession& session, const QString& param) {
    bool ok = false;
    int start = param.toInt(&ok);
    if (!ok || start < 0)
        start = 0;
    static const char* const skipped[] = {"hello", "help", "history", "sh"};
    QStringList lines;
    const QStringList entries = session.history();
    for (int i = start; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        bool skip = false;
        for (const char* prefix : skipped)
            skip = skip || entry.startsWith(QLatin1String(prefix));
        if (!skip)
            lines.append(entry);
    }
    session.out(lines.join(QLatin1Char('\n')));
}

void UtilityCommands::wait(TerminalSession& session, const QString& param) {
    bool ok = false;
    const int msec = param.toInt(&ok);
    if (!ok || msec <= 0) {
        session.out(TerminalSession::tr("unknown option: %1").arg(param));
        return;
    }
    session.startWait(msec);
}

void UtilityCommands::sh(TerminalSession& session, const QString& param) {
    const bool verbose = param.startsWith(QLatin1String("-v"));
    session.runScript(verbose ? param.mid(3) : param, verbose);
}

void UtilityCommands::log(TerminalSession& session, const QString& param) {
    // Tracking is the process's: whichever session turns it on, the lines go to every client.
    const bool enable = param != QLatin1String("-d") && param != QLatin1String("--disable");
    SessionHub* hub = SessionHub::instance();
    if (enable == hub->isLogTracking())
        return;
    hub->setLogTracking(enable);
    session.out(TerminalSession::tr("log tracking is %1")
                    .arg(enable ? TerminalSession::tr("on") : TerminalSession::tr("off")));
}

bool UtilityCommands::askCredentials(TerminalSession& session, QString* user, QString* password) {
    QDialog dialog(session.view());
    auto* grid = new QGridLayout(&dialog);
    auto* userEdit = new QLineEdit(&dialog);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(TerminalSession::tr("User"), &dialog), 0, 0);
    grid->addWidget(userEdit, 0, 1);
    grid->addWidget(new QLabel(TerminalSession::tr("Password"), &dialog), 1, 0);
    grid->addWidget(passwordEdit, 1, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(TerminalSession::tr("OK"), &dialog);
    auto* cancel = new QPushButton(TerminalSession::tr("Cancel"), &dialog);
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

void UtilityCommands::su(TerminalSession& session, const QString& param) {
    if (session.isRoot() && param.isEmpty()) {
        session.setRoot(false);
        session.out(TerminalSession::tr("root user logout"));
        return;
    }
    QString user;
    QString password;
    // Only a session shown in a window asks in a dialog; a remote client gives its credentials as options.
    QPointer<TerminalSession> alive(&session);
    if (param.isEmpty() && session.view() && session.view()->isVisible()) {
        if (!askCredentials(session, &user, &password) || !alive)
            return;
    } else {
        user = optionWord(param, QStringLiteral("-user="));
        password = optionWord(param, QStringLiteral("-passwd="));
    }
    if (user.isEmpty() || password.isEmpty()) {
        session.out(TerminalSession::tr("empty user or password"));
        return;
    }
    if (vexa::Credential::matches(vexa::Credential::digest(user, password),
                                  vexa::Credential::rootDigests())) {
        session.loginSucceeded();
        session.setRoot(true);
        session.out(TerminalSession::tr("login to root user"));
    } else {
        session.loginFailed();
        session.out(TerminalSession::tr("incorrect password attempts"));
    }
}

void UtilityCommands::process(TerminalSession& session, const QString& param) {
    if (!session.isRoot()) {
        session.out(TerminalSession::tr("Permission denied"));
        return;
    }
    const bool wait = param.startsWith(QLatin1String("-w "));
    QStringList parts = splitArguments(wait ? param.mid(3) : param);
    const QString program = parts.takeFirst();
    if (program.isEmpty()) {
        session.out(TerminalSession::tr("empty process"));
        return;
    }
    if (!wait) {
        const bool started = QProcess::startDetached(program, parts);
        session.out(TerminalSession::tr("process %1 starts %2")
                        .arg(program, started ? QStringLiteral("succeed") : QStringLiteral("failed")));
        return;
    }
    // Owned by the session; a program still running after the wait is left running and freed when it ends
    // (or when its session goes).
    QPointer<QProcess> child = new QProcess(&session);
    QObject::connect(child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), child,
                     &QObject::deleteLater);
    QObject::connect(child, &QProcess::errorOccurred, child, [child](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && child)
            child->deleteLater();
    });
    child->start(program, parts, QIODevice::ReadWrite);
    if (!child->waitForStarted(30000)) {
        session.out(TerminalSession::tr("process %1 starts %2").arg(program, QStringLiteral("failed")));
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
            session.out(QString::fromLocal8Bit(chunk));
    }
    if (!child)
        return;
    const QByteArray rest = child->readAllStandardOutput();
    if (!rest.isEmpty())
        session.out(QString::fromLocal8Bit(rest));
    const QByteArray errors = child->readAllStandardError();
    if (!errors.isEmpty())
        session.out(QString::fromLocal8Bit(errors));
}

} // namespace Internal
