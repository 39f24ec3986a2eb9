/*
 * Qt Test suite that drives the terminal singleton through its window and separate TerminalSession
 * objects through SessionProbe. initTestCase registers two ProbeCommand objects and a profile with
 * stored user digests once, and every test slot depends on them. Before each slot, init returns to
 * the module tree's top node, leaves root mode, hides the window and clears the browser. That way
 * history, registered commands and the module tree are the only state carried between slots. Slots
 * either call execLine through runOutput, or press keys in the editor through type() so the key
 * handling, echo and history paths also run.
 */
#include "TerminalFixture.h"

#include <vexa/core/Credential.h>
#include <vexa/terminal/Slogans.h>
#include <vexa/terminal/TerminalHighlighter.h>
#include <vexa/terminal/UtilityCommands.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/core/VersionManager.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using vexa::ModuleObject;

namespace {

/// An outside command that records its runs and offers a completion.
class ProbeCommand : public vexa::BaseCommand {
public:
    // A true root flag makes the command root-only (see outsideCommands); an empty usageText
    // leaves usage() falling back to the name.
    ProbeCommand(const QString& name, bool root, const QString& usageText = QString())
        : BaseCommand(name, root)
        , m_usage(usageText) {}
    // rootprobe gets a 60-character usage so helpLayout can check how usages of 56 characters or
    // more are laid out.
    QString usage() const override { return m_usage.isEmpty() ? name() : m_usage; }
    QString description() const override { return QStringLiteral("probe"); }
    QStringList runs;

protected:
    // Every text is appended to runs before anything else, so a test can see which calls reached
    // the command and which were refused.
    bool execute(ModuleObject*, const QString& text) override {
        runs.append(text);
        // "-bad" emits unknown, which the terminal prints as "unknown option: -bad" followed by
        // "usage: " and usage(); the return value stays true in both branches.
        if (text == QLatin1String("-bad"))
            emit unknown(text);
        else
            emit output(QStringLiteral("ran ") + text);
        return true;
    }
    // Ignores the typed text and emits "-done" as input, which the terminal inserts at the cursor:
    // "xprobe.run -a b" becomes "xprobe.run -a b-done".
    void complete(ModuleObject*, const QString& text) override { emit input(QStringLiteral("-done")); }

private:
    QString m_usage;
};

// Looked up by object name on each call; findChild gives nullptr if the window has no such child.
QTextEdit* editor() {
    return Terminal::instance()->findChild<QTextEdit*>(QStringLiteral("textEdit"));
}

// The prompt label reads ">" normally and "#" in root mode (see suPrompt).
QString promptText() {
    return Terminal::instance()->findChild<QLabel*>(QStringLiteral("lblPrompt"))->text();
}

// Unlike runOutput, this goes through the editor's key handling, so echo, history and Tab
// completion are exercised. The cursor is moved to the end first so completion and Return act on
// the whole text.
void type(const QString& text, Qt::Key key = Qt::Key_Return) {
    editor()->setPlainText(text);
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor(), key);
}

} // namespace

class TerminalConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void greetingAndNode();
    void history();
    void historyCommand_data();
    void historyCommand();
    void historyKeys();
    void waitCachesLines();
    void waitRefusesBadTimes_data();
    void waitRefusesBadTimes();
    void completion_data();
    void completion();
    void secondTabListsChildren();
    void helpLayout();
    void outsideCommands();
    void credentialDigest();
    void su_data();
    void su();
    void suPrompt();
    void suBrake();
    void processArguments_data();
    void processArguments();
    void process();
    void sh();
    void logTracking();
    void hello();
    void highlighter();

private:
    // Kept so tests can inspect runs; they stay registered with the command manager for the whole
    // run.
    ProbeCommand* m_probe = nullptr;
    ProbeCommand* m_rootProbe = nullptr;
    // Holds the script files written by sh(); QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TerminalConsoleTest::initTestCase() {
    m_probe = new ProbeCommand(QStringLiteral("xprobe.run"), false);
    QVERIFY(vexa::command()->regist(m_probe));
    QVERIFY(Terminal::instance());
    // Registered after the terminal exists: it follows the command manager.
    m_rootProbe = new ProbeCommand(QStringLiteral("rootprobe"), true, QString(60, QLatin1Char('u')));
    QVERIFY(vexa::command()->regist(m_rootProbe));
    // credentialDigest later writes credential.pad and credential.salt under this node, and the su
    // tests look up users under vexa.profile.root.
    vexa::m().regist(this, QStringLiteral("vexa.profile"));
    ModuleObject* root = vexa::m().regist(this, QStringLiteral("vexa.profile.root"));
    // "other" stores a literal 32-character value rather than a digest, while "eng" and "a" are
    // digested with the pad and salt in effect at this point.
    root->append(this, QStringLiteral("other"))
        ->set(this, QStringLiteral("0123456789abcdef0123456789abcdef"));
    root->append(this, QStringLiteral("eng"))
        ->set(this, vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")));
    root->append(this, QStringLiteral("a"))
        ->set(this, vexa::Credential::digest(QStringLiteral("a"), QStringLiteral("secret")));
    QVERIFY(m_dir.isValid());
}

// "m" without a name resets the current module node, which waitCachesLines and sh move. In root
// mode a bare "su" logs out, so every slot starts as a normal user.
void TerminalConsoleTest::init() {
    runOutput(QStringLiteral("m"));
    if (Terminal::instance()->isRoot())
        runOutput(QStringLiteral("su"));
    // Hidden so hello() and greetingAndNode() can see the window become visible.
    Terminal::instance()->hide();
    clearBrowser();
}

void TerminalConsoleTest::greetingAndNode() {
    Terminal* terminal = Terminal::instance();
    QCOMPARE(terminal->objectName(), QStringLiteral("Terminal"));
    // The greeting line is recorded in the history when the terminal starts, so it is there before
    // any test types anything.
    QVERIFY(terminal->history().contains(QStringLiteral("hello engineer")));
    QCOMPARE(vexa::ver(QStringLiteral("vexa.terminal")), 9);
    ModuleObject* show = vexa::m(QStringLiteral("vexa.terminal.show"));
    QVERIFY(!show->isEmptyMobj());
    // Writing the "show" node's value drives the window's visibility in both directions.
    show->set(this, true);
    QVERIFY(terminal->isVisible());
    show->set(this, false);
    QVERIFY(!terminal->isVisible());
}

void TerminalConsoleTest::history() {
    Terminal* terminal = Terminal::instance();
    for (int i = 0; i < 129; ++i)
        terminal->addHistory(QStringLiteral("line %1").arg(i));
    QCOMPARE(terminal->history().size(), 128);
    QCOMPARE(terminal->history().first(), QStringLiteral("line 1"));
    // Re-adding an existing entry moves it to the end instead of duplicating it, so the size stays
    // 128.
    terminal->addHistory(QStringLiteral("line 5"));
    QCOMPARE(terminal->history().size(), 128);
    QCOMPARE(terminal->history().last(), QStringLiteral("line 5"));
    QCOMPARE(terminal->history().count(QStringLiteral("line 5")), 1);

    // Credentials are neither echoed nor kept.
    clearBrowser();
    // Typed with Return, the line is echoed and stored as the bare "su", so neither the password
    // nor the user reaches the window or the history.
    type(QStringLiteral("su -user=a -passwd=secret"));
    QCOMPARE(terminal->history().last(), QStringLiteral("su"));
    QVERIFY(!browserText().contains(QLatin1String("secret")));
    QVERIFY(browserText().startsWith(QLatin1String("> su\n")));

    // Enter on an empty editor records one empty entry.
    type(QString());
    // Two Enters on an empty editor leave a single empty entry, because the second add moves the
    // first to the end.
    type(QString());
    QCOMPARE(terminal->history().last(), QString());
    QCOMPARE(terminal->history().count(QString()), 1);
}

void TerminalConsoleTest::historyCommand_data() {
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("output");
    // The expected listings leave out "help", "sh x", "hello" and "history 2", so those entries
    // are kept in the history but not listed.
    QTest::newRow("all") << ""
                         << "ls\ng\n\nm";
    QTest::newRow("not a number lists all") << "abc"
                                            << "ls\ng\n\nm";
    QTest::newRow("negative lists all") << "-2"
                                        << "ls\ng\n\nm";
    // Index 123 is "sh x", so listing from there shows only the empty entry and "m".
    QTest::newRow("from the fourth") << "3"
                                     << "\nm";
    // 120 + 99 = 219 lies past the end of the history, so nothing is printed.
    QTest::newRow("past the end") << "99"
                                  << "";
}

void TerminalConsoleTest::historyCommand() {
    QFETCH(QString, param);
    QFETCH(QString, output);
    Terminal* terminal = Terminal::instance();
    // 128 fillers push out whatever came before: the entries start at index 120.
    for (int i = 0; i < 128; ++i)
        terminal->addHistory(QStringLiteral("f%1").arg(i));
    const QStringList entries = {
        QStringLiteral("ls"),    QStringLiteral("help"),      QStringLiteral("g"), QStringLiteral("sh x"),
        QStringLiteral("hello"), QStringLiteral("history 2"), QString(),           QStringLiteral("m")};
    for (const QString& entry : entries)
        terminal->addHistory(entry);
    QCOMPARE(terminal->history().indexOf(QStringLiteral("ls")), 120);
    // toInt gives 0 for "" and "abc" and -2 for "-2". Those rows run the parameter as typed and
    // check only the tail, since the fillers are listed ahead of it.
    const bool plain = param.toInt() <= 0;
    const QString line =
        plain ? QStringLiteral("history ") + param : QStringLiteral("history %1").arg(120 + param.toInt());
    const QString text = runOutput(line);
    if (plain)
        QVERIFY2(text.endsWith(output), qPrintable(text));
    else
        QCOMPARE(text, output);
}

void TerminalConsoleTest::historyKeys() {
    Terminal* terminal = Terminal::instance();
    for (const char* line : {"k1", "k2", "k3"})
        terminal->addHistory(QString::fromLatin1(line));
    editor()->clear();
    // Up walks from the newest entry backwards, and Down past the newest gives an empty editor.
    QTest::keyClick(editor(), Qt::Key_Up);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("k3"));
    QTest::keyClick(editor(), Qt::Key_Up);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("k2"));
    QTest::keyClick(editor(), Qt::Key_Down);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("k3"));
    QTest::keyClick(editor(), Qt::Key_Down);
    QCOMPARE(editor()->toPlainText(), QString());
    // Up from the oldest entry stays there.
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(editor(), Qt::Key_Up);
    QCOMPARE(editor()->toPlainText(), terminal->history().first());
    QTest::keyClick(editor(), Qt::Key_Down);
    QCOMPARE(editor()->toPlainText(), terminal->history().at(1));
    editor()->clear();

    // Control+Return makes multi-line input instead of running it.
    editor()->setPlainText(QStringLiteral("first"));
    editor()->moveCursor(QTextCursor::End);
    // With Control held, Return inserts a line feed and the line is not executed.
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("first\n"));
    editor()->clear();
}

void TerminalConsoleTest::waitCachesLines() {
    Terminal* terminal = Terminal::instance();
    // Cancelled first so a "wt" node left by an earlier run cannot hold children already.
    vexa::m().cancel(this, QStringLiteral("wt"));
    ModuleObject* node = vexa::m().regist(this, QStringLiteral("wt"));
    runOutput(QStringLiteral("m wt"));
    clearBrowser();
    // "wait 300" is stored in the history and then puts the terminal into waiting mode for 300 ms.
    type(QStringLiteral("wait 300"));
    QVERIFY(terminal->isWaiting());
    type(QStringLiteral("insert first"));
    type(QStringLiteral("insert second"));
    // While waiting, execLine returns false: the line is queued rather than run, whether it came
    // from the editor or from this direct call.
    QVERIFY(!terminal->execLine(QStringLiteral("insert third")));
    // Cached lines stay out of the history and have not run yet.
    QCOMPARE(terminal->history().last(), QStringLiteral("wait 300"));
    QVERIFY(!terminal->history().contains(QStringLiteral("insert first")));
    QCOMPARE(terminal->pendingCount(), 3);
    QCOMPARE(node->cmobjCount(), 0);
    // The three cached lines run in order once the wait ends; the 10 s timeout leaves wide room
    // over the 300 ms wait.
    QTRY_COMPARE_WITH_TIMEOUT(
        node->cmobjNames(),
        (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}), 10000);
    QTRY_VERIFY(!terminal->isWaiting());
    QCOMPARE(terminal->pendingCount(), 0);
    QVERIFY(browserText().contains(QLatin1String("first inserted\nsecond inserted\nthird inserted")));
    vexa::m().cancel(this, QStringLiteral("wt"));
}

void TerminalConsoleTest::waitRefusesBadTimes_data() {
    QTest::addColumn<QString>("param");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("word") << "soon";
}

void TerminalConsoleTest::waitRefusesBadTimes() {
    QFETCH(QString, param);
    // Zero, negative and non-numeric times are all refused with the same message, and waiting mode
    // is never entered.
    QCOMPARE(runOutput(QStringLiteral("wait ") + param), QStringLiteral("unknown option: ") + param);
    QVERIFY(!Terminal::instance()->isWaiting());
}

void TerminalConsoleTest::completion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("completed");
    // Completed command names get a trailing space; "hi" reaches "history" because no other name
    // starts with "hi".
    QTest::newRow("command name") << "he"
                                  << "hello ";
    QTest::newRow("longer name") << "hi"
                                 << "history ";
    // For dotted outside names only the first level is completed: "xpr" gives "xprobe ", not
    // "xprobe.run".
    QTest::newRow("dotted outside name, one level") << "xpr"
                                                    << "xprobe ";
    QTest::newRow("unknown name stays") << "zzz"
                                        << "zzz";
    // Module paths are completed without a trailing space so that a further "." can follow.
    QTest::newRow("c child") << "c vex"
                             << "c vexa";
    QTest::newRow("m path") << "m vexa.ter"
                            << "m vexa.terminal";
    QTest::newRow("m deeper") << "m vexa.terminal.sh"
                              << "m vexa.terminal.show";
    QTest::newRow("cd from current") << "cd vexa.terminal.s"
                                     << "cd vexa.terminal.show";
    // Import formats are matched regardless of case and written in upper case, followed by their
    // option prefix: "-d=" for JSON and XML, "-p=" for BIN. Export formats get no option.
    QTest::newRow("import json") << "import j"
                                 << "import JSON -d=";
    QTest::newRow("import XML") << "import X"
                                << "import XML -d=";
    QTest::newRow("import bin") << "import b"
                                << "import BIN -p=";
    QTest::newRow("export json") << "export J"
                                 << "export JSON";
    QTest::newRow("export bin") << "export b"
                                << "export BIN";
    QTest::newRow("outside command completes itself") << "xprobe.run -a b"
                                                      << "xprobe.run -a b-done";
}

void TerminalConsoleTest::completion() {
    QFETCH(QString, text);
    QFETCH(QString, completed);
    // A Tab within the hint time after the previous one counts as a second Tab, so each row waits
    // that time out first.
    QTest::qWait(250); // no hint pending from the row before
    type(text, Qt::Key_Tab);
    QCOMPARE(editor()->toPlainText(), completed);
    // The cursor must end after the inserted text so typing can continue from it.
    QCOMPARE(editor()->textCursor().position(), completed.size());
    editor()->clear();
}

void TerminalConsoleTest::secondTabListsChildren() {
    QTest::qWait(250);
    const QStringList children = vexa::m(QStringLiteral("vexa"))->cmobjNames();
    QVERIFY(!children.isEmpty());
    // A first Tab on a path ending in "." changes nothing and prints nothing.
    type(QStringLiteral("r vexa."), Qt::Key_Tab);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("r vexa."));
    QCOMPARE(browserText(), QString());
    // A second Tab within the hint time prints the children joined by "\t " and ending in a line
    // feed.
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCOMPARE(browserText(), children.join(QStringLiteral("\t ")) + QLatin1Char('\n'));
    editor()->clear();

    // After the hint time a Tab is a first Tab again.
    QTest::qWait(450);
    clearBrowser();
    // For a path with no node, the second Tab prints "no cmobj" with no line feed after it.
    type(QStringLiteral("m nowhere."), Qt::Key_Tab);
    QCOMPARE(browserText(), QString());
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCOMPARE(browserText(), QStringLiteral("no cmobj"));
    editor()->clear();
}

void TerminalConsoleTest::helpLayout() {
    const QStringList lines = runOutput(QStringLiteral("help")).split(QLatin1Char('\n'));
    QCOMPARE(lines.at(0), QStringLiteral("usage of termial:"));
    // Each line is two spaces plus a usage padded to 56 characters, then "\t " and the
    // description. "hello" has 5 characters, so 51 spaces follow, and the tab lands at column 2 +
    // 56 = 58.
    const QString hello = QStringLiteral("  hello") + QString(51, QLatin1Char(' ')) + QStringLiteral("\t ");
    QCOMPARE(lines.at(2), hello);
    QCOMPARE(lines.at(2).indexOf(QLatin1Char('\t')), 58);
    // "m [<full_name>]" has 15 characters, so 15 + 41 = 56 again.
    QVERIFY(lines.contains(QStringLiteral("  m [<full_name>]") + QString(41, QLatin1Char(' ')) +
                           QStringLiteral("\t ")));
    // A usage of 56 characters or more is neither padded nor followed by a tab.
    QVERIFY(lines.contains(QStringLiteral("  ") + QString(60, QLatin1Char('u')) + QLatin1Char(' ')));
    // A row of 64 dashes follows the terminal's own commands; the last of them is process, whose
    // usage begins "process [-w] <p".
    const int separator = lines.indexOf(QStringLiteral("----").repeated(16));
    QVERIFY(separator > 0);
    QCOMPARE(lines.at(separator - 1).left(17), QStringLiteral("  process [-w] <p"));

    const QStringList detailed = runOutput(QStringLiteral("help -d")).split(QLatin1Char('\n'));
    // "help -d" adds descriptions after the same padding: "wait <msec>" has 11 characters, so 45
    // spaces follow.
    QVERIFY(detailed.contains(QStringLiteral("  wait <msec>") + QString(45, QLatin1Char(' ')) +
                              QStringLiteral("\t Wait for a period and cache future commands")));
    // A root-only command's description is preceded by "(root)"; the 60-character usage again gets
    // a single space and no tab.
    QVERIFY(detailed.contains(QStringLiteral("  ") + QString(60, QLatin1Char('u')) +
                              QStringLiteral(" (root) probe")));
    QVERIFY(detailed.contains(QStringLiteral("  xprobe.run") + QString(46, QLatin1Char(' ')) +
                              QStringLiteral("\t probe")));

    QCOMPARE(runOutput(QStringLiteral("help -x")), QStringLiteral("unknown option: -x"));
}

void TerminalConsoleTest::outsideCommands() {
    QCOMPARE(runOutput(QStringLiteral("xprobe.run a b")), QStringLiteral("ran a b"));
    // The terminal answers an unknown signal with the option and then the command's usage, which
    // here falls back to the name.
    QCOMPARE(runOutput(QStringLiteral("xprobe.run -bad")),
             QStringLiteral("unknown option: -bad\nusage: xprobe.run"));
    // Only the first word is named as the unknown command.
    QCOMPARE(runOutput(QStringLiteral("nothing here")), QStringLiteral("unknown command: nothing"));

    // Root-only commands need root mode.
    QCOMPARE(runOutput(QStringLiteral("rootprobe x")), QStringLiteral("Permission denied"));
    QVERIFY(m_rootProbe->runs.isEmpty());
    runOutput(QStringLiteral("su -user=eng -passwd=pw"));
    QCOMPARE(runOutput(QStringLiteral("rootprobe x")), QStringLiteral("ran x"));
    QCOMPARE(m_rootProbe->runs, QStringList{QStringLiteral("x")});

    // A command that goes away leaves the terminal.
    auto* gone = new ProbeCommand(QStringLiteral("goneprobe"), false);
    QVERIFY(vexa::command()->regist(gone));
    QCOMPARE(runOutput(QStringLiteral("goneprobe")), QStringLiteral("ran "));
    delete gone;
    QCOMPARE(runOutput(QStringLiteral("goneprobe")), QStringLiteral("unknown command: goneprobe"));

    // Messages go to the window while no remote client exists.
    emit m_probe->message(QStringLiteral("pushed"));
    QCOMPARE(browserText().split(QLatin1Char('\n')).last(), QStringLiteral("pushed"));
}

void TerminalConsoleTest::credentialDigest() {
    // The program's built-in pad and salt, pinned: profiles written with them keep working.
    QCOMPARE(vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")),
             QStringLiteral("fb2ee56dc87d0cbdb2ff768f7c278e1e"));
    // The third and fourth arguments are the pad and the salt.
    QCOMPARE(vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw"), 0x5c,
                                      QStringLiteral("OtherSalt")),
             QStringLiteral("6bfcd145bb76f806d59a34e6554b3367"));

    // The settings come from the profile.
    ModuleObject* profile = vexa::m(QStringLiteral("vexa.profile"));
    // The pad is read from a hexadecimal text here, so a profile written as text still gives the
    // same digest as the explicit arguments above.
    profile->set(this, QStringLiteral("credential.pad"), QStringLiteral("0x5c"), true);
    profile->set(this, QStringLiteral("credential.salt"), QStringLiteral("OtherSalt"), true);
    QCOMPARE(vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")),
             QStringLiteral("6bfcd145bb76f806d59a34e6554b3367"));
    // 999 is not accepted as a pad, so pad() returns DefaultPad.
    profile->set(this, QStringLiteral("credential.pad"), 999);
    QCOMPARE(vexa::Credential::pad(), vexa::Credential::DefaultPad);
    // Removing the settings restores the defaults. The su slots that follow depend on this,
    // because "eng" and "a" were digested with the defaults.
    profile->remove(this, QStringLiteral("credential"));
    QCOMPARE(vexa::Credential::salt(), vexa::Credential::defaultSalt());

    QVERIFY(vexa::Credential::equals("abc", "abc"));
    QVERIFY(!vexa::Credential::equals("abc", "abd"));
    // Texts of different length never compare equal, whatever their common prefix.
    QVERIFY(!vexa::Credential::equals("abc", "abcd"));
    QVERIFY(!vexa::Credential::equals("", "a"));
    // An empty candidate never matches, even against a list holding an empty entry.
    QVERIFY(!vexa::Credential::matches(QString(), QStringList{QString()}));
    QVERIFY(vexa::Credential::matches(QStringLiteral("b"),
                                      QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TerminalConsoleTest::su_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("root");
    QTest::newRow("right") << "su -user=eng -passwd=pw"
                           << "login to root user" << true;
    // Options may come in any order.
    QTest::newRow("options swapped") << "su -passwd=pw -user=eng"
                                     << "login to root user" << true;
    QTest::newRow("wrong password") << "su -user=eng -passwd=px"
                                    << "incorrect password attempts" << false;
    // An unknown user gets the same message as a wrong password.
    QTest::newRow("wrong user") << "su -user=root -passwd=pw"
                                << "incorrect password attempts" << false;
    QTest::newRow("only user") << "su -user=eng"
                               << "empty user or password" << false;
    QTest::newRow("empty password") << "su -user=eng -passwd="
                                    << "empty user or password" << false;
    // A bare "su" outside root mode is taken as a login with nothing given, not as a logout.
    QTest::newRow("no parameter, hidden window") << "su"
                                                 << "empty user or password" << false;
}

void TerminalConsoleTest::su() {
    QFETCH(QString, line);
    QFETCH(QString, output);
    QFETCH(bool, root);
    // A fresh session per row: a wrong credential brakes the next login of its session.
    SessionProbe probe;
    QCOMPARE(probe.run(line), output);
    // After a successful login, a bare "su" logs out again, showing root mode toggles per session.
    QCOMPARE(probe.session.isRoot(), root);
    if (root) {
        QCOMPARE(probe.run(QStringLiteral("su")), QStringLiteral("root user logout"));
        QVERIFY(!probe.session.isRoot());
    }
}

void TerminalConsoleTest::suPrompt() {
    Terminal* terminal = Terminal::instance();
    QCOMPARE(runOutput(QStringLiteral("su -user=eng -passwd=pw")), QStringLiteral("login to root user"));
    // The prompt label follows root mode: "#" after login, ">" after logout.
    QCOMPARE(promptText(), QStringLiteral("#"));
    QCOMPARE(runOutput(QStringLiteral("su")), QStringLiteral("root user logout"));
    QVERIFY(!terminal->isRoot());
    QCOMPARE(promptText(), QStringLiteral(">"));
}

void TerminalConsoleTest::suBrake() {
    SessionProbe braked;
    SessionProbe other;
    QElapsedTimer clock;
    QCOMPARE(braked.run(QStringLiteral("su -user=eng -passwd=no")),
             QStringLiteral("incorrect password attempts"));
    braked.lines.clear();
    clock.start();
    // The next login waits, and so does what follows it; the event loop runs on meanwhile.
    QVERIFY(!braked.session.execLine(QStringLiteral("su -user=eng -passwd=no")));
    QVERIFY(!braked.session.execLine(QStringLiteral("get")));
    QCOMPARE(braked.lines, QStringList());
    QVERIFY(braked.session.isWaiting());
    // Another session is not slowed.
    QCOMPARE(other.run(QStringLiteral("su -user=eng -passwd=pw")), QStringLiteral("login to root user"));
    QTRY_COMPARE_WITH_TIMEOUT(braked.lines.size(), 2, 10000);
    // The two queued lines arrive only after the brake of about one second; the second, from
    // "get", begins "type: [".
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(!braked.session.isWaiting());
    QCOMPARE(braked.lines.first(), QStringLiteral("incorrect password attempts"));
    QVERIFY(braked.lines.last().startsWith(QLatin1String("type: [")));
    // Each further failure doubles the brake; a success ends it.
    const int brake = braked.session.brakeRemainingMs();
    QVERIFY2(brake > 1000, qPrintable(QString::number(brake)));
    braked.lines.clear();
    clock.restart();
    braked.session.execLine(QStringLiteral("su -user=eng -passwd=pw"));
    QTRY_COMPARE_WITH_TIMEOUT(braked.lines, QStringList{QStringLiteral("login to root user")}, 10000);
    // Even a right password waits out the whole brake (50 ms tolerance); success then sets it back
    // to zero.
    QVERIFY(clock.elapsed() >= brake - 50);
    QCOMPARE(braked.session.brakeRemainingMs(), 0);
    QTRY_VERIFY(!braked.session.isWaiting()); // the cache's last tick
    QCOMPARE(braked.run(QStringLiteral("su")), QStringLiteral("root user logout"));
    QCOMPARE(braked.run(QStringLiteral("su -user=eng -passwd=no")),
             QStringLiteral("incorrect password attempts"));
    // After a success, the next failure starts again from the first brake of at most 1000 ms.
    QVERIFY(braked.session.brakeRemainingMs() <= 1000);
}

void TerminalConsoleTest::processArguments_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("escaped spaces") << "cmd /c echo\\ a\\ b" << QStringList{"cmd", "/c", "echo a b"};
    // Each single space splits, so two spaces give an empty part between them.
    QTest::newRow("empty parts kept") << "a  b" << QStringList{"a", "", "b"};
    // A backslash before anything but a space, or at the end, is kept as it is.
    QTest::newRow("backslash alone") << "a\\b c\\" << QStringList{"a\\b", "c\\"};
    // Empty text still yields one empty part.
    QTest::newRow("empty") << "" << QStringList{""};
}

void TerminalConsoleTest::processArguments() {
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(Internal::UtilityCommands::splitArguments(text), parts);
}

void TerminalConsoleTest::process() {
    // process is root-only.
    QCOMPARE(runOutput(QStringLiteral("process -w /bin/echo a\\ b")), QStringLiteral("Permission denied"));
    runOutput(QStringLiteral("su -user=eng -passwd=pw"));
    QVERIFY(Terminal::instance()->isRoot());
    QCOMPARE(runOutput(QStringLiteral("process -w /bin/echo a\\ b")).trimmed(), QStringLiteral("a b"));
    // The arguments split into "/bin/sh", "-c" and "echo out;echo err 1>&2", and standard error is
    // printed as well as standard output.
    QCOMPARE(runOutput(QStringLiteral("process -w /bin/sh -c echo\\ out;echo\\ err\\ 1>&2")).trimmed(),
             QStringLiteral("out\n\nerr"));
    QCOMPARE(runOutput(QStringLiteral("process -w /no/such/program")),
             QStringLiteral("process /no/such/program starts failed"));
    // Without "-w" only whether the program started is reported.
    QCOMPARE(runOutput(QStringLiteral("process /bin/true")),
             QStringLiteral("process /bin/true starts succeed"));
    QCOMPARE(runOutput(QStringLiteral("process /no/such/program")),
             QStringLiteral("process /no/such/program starts failed"));
    QCOMPARE(runOutput(QStringLiteral("process")), QStringLiteral("empty process"));
}

void TerminalConsoleTest::sh() {
    // Cancelled first so the node starts with no children.
    vexa::m().cancel(this, QStringLiteral("shtest"));
    ModuleObject* node = vexa::m().regist(this, QStringLiteral("shtest"));
    const QString path = m_dir.filePath(QStringLiteral("script.sh"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds a node change, two inserts and an empty line between them.
    file.write("m shtest\ninsert one\n\ninsert two\n");
    file.close();
    Terminal* terminal = Terminal::instance();
    const QString text = runOutput(QStringLiteral("sh ") + path);
    QCOMPARE(node->cmobjNames(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    QVERIFY(text.contains(QLatin1String("one inserted")));
    // Without "-v" the script's lines are neither echoed nor stored in the history.
    QVERIFY(!text.contains(QLatin1String("> insert")));
    QVERIFY(!terminal->history().contains(QStringLiteral("insert one\n")));

    // Reset to the top node and empty the children so the second run again makes exactly two.
    runOutput(QStringLiteral("m"));
    node->clear(this);
    const QString verbose = runOutput(QStringLiteral("sh -v ") + path);
    // With "-v" each line is echoed after the prompt of the node it runs in, and stored in the
    // history with its trailing line feed.
    QVERIFY2(verbose.contains(QLatin1String("shtest> insert one")), qPrintable(verbose));
    QVERIFY(terminal->history().contains(QStringLiteral("insert two\n")));
    QCOMPARE(node->cmobjCount(), 2);

    // A missing file gives the same message with or without "-v".
    QCOMPARE(runOutput(QStringLiteral("sh /no/such.sh")), QStringLiteral("cannot open sh file: /no/such.sh"));
    QCOMPARE(runOutput(QStringLiteral("sh -v /no/such.sh")),
             QStringLiteral("cannot open sh file: /no/such.sh"));
    // A binary file runs as lines; an unknown one is named by its place, not printed back.
    QFile binary(m_dir.filePath(QStringLiteral("binary")));
    QVERIFY(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x01\x02\xff\xfe\n\x00\x7f", 7));
    binary.close();
    const QString said = runOutput(QStringLiteral("sh ") + binary.fileName());
    // The error names the file by its base name and line number, here 1, and does not print the
    // unreadable bytes.
    QVERIFY2(said.startsWith(QLatin1String("unknown command at binary:1")), qPrintable(said));
    vexa::m().cancel(this, QStringLiteral("shtest"));
}

void TerminalConsoleTest::logTracking() {
    QCOMPARE(runOutput(QStringLiteral("log")), QStringLiteral("log tracking is on"));
    // A second "log" while tracking is on prints nothing.
    QCOMPARE(runOutput(QStringLiteral("log")), QString());
    clearBrowser();
    vexa::logI() << QStringLiteral("<test> tracked line");
    QTRY_VERIFY(browserText().contains(QLatin1String("<test> tracked line")));
    // Tracked log lines reach the window without terminal escape sequences.
    QVERIFY(!browserText().contains(QLatin1String("\033[")));
    QCOMPARE(runOutput(QStringLiteral("log --disable")), QStringLiteral("log tracking is off"));
    // "-d" is the short form of "--disable"; repeating it while off prints nothing.
    QCOMPARE(runOutput(QStringLiteral("log -d")), QString());
    clearBrowser();
    vexa::logI() << QStringLiteral("<test> untracked line");
    // Gives any queued delivery time to arrive before checking that none came.
    QTest::qWait(50);
    QVERIFY(!browserText().contains(QLatin1String("untracked")));
}

void TerminalConsoleTest::hello() {
    Terminal* terminal = Terminal::instance();
    QVERIFY(!terminal->isVisible());
    // "hello" prints nothing into a hidden window but shows it.
    QCOMPARE(runOutput(QStringLiteral("hello")), QString());
    QVERIFY(terminal->isVisible());
    runOutput(QStringLiteral("help"));
    terminal->execLine(QStringLiteral("hello"));
    // The window then holds only the version line, so "hello" clears what "help" printed.
    QCOMPARE(browserText(), QStringLiteral("Vexa Terminal ") + vexa::versionText());
    // "hello engineer" prints one of the 124 slogans.
    QVERIFY(Internal::slogans().contains(runOutput(QStringLiteral("hello engineer"))));
    QCOMPARE(Internal::slogans().size(), 124);
    QCOMPARE(runOutput(QStringLiteral("hello there")), QStringLiteral("unknown option: there"));
    terminal->hide();
}

void TerminalConsoleTest::highlighter() {
    QTextDocument document;
    // The list names the words to highlight after a prompt; "get" is the only one here.
    Internal::TerminalHighlighter highlighter(&document, true, {QStringLiteral("get")});
    document.setPlainText(QStringLiteral("vexa> get\n{\n\"a\": 1\n\nx> other"));
    highlighter.rehighlight();
    // When several ranges cover a position the last one wins; with none, a default format with no
    // foreground is returned.
    auto formatAt = [&document](int blockNumber, int position) {
        const QTextBlock block = document.findBlockByNumber(blockNumber);
        QTextCharFormat format;
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (position >= range.start && position < range.start + range.length)
                format = range.format;
        }
        return format;
    };
    // Position 0 lies in the prompt "vexa> ", and position 7 lies inside "get", which spans
    // positions 6 to 8.
    QCOMPARE(formatAt(0, 0).foreground().color(), QColor(0, 153, 204));
    QCOMPARE(formatAt(0, 7).foreground().color(), QColor(Qt::yellow));
    QCOMPARE(document.findBlockByNumber(0).userState(), int(Internal::TerminalHighlighter::Prompt));
    // A JSON block lasts until an empty line.
    QCOMPARE(formatAt(2, 0).foreground().color(), QColor(204, 204, 204));
    QCOMPARE(document.findBlockByNumber(2).userState(), int(Internal::TerminalHighlighter::Json));
    // The empty block 3 ends the JSON run, so "x> other" is a prompt again; "other" is not in the
    // word list and is not yellow.
    QCOMPARE(document.findBlockByNumber(4).userState(), int(Internal::TerminalHighlighter::Prompt));
    QVERIFY(!formatAt(4, 4).foreground().color().isValid() ||
            formatAt(4, 4).foreground().color() != QColor(Qt::yellow));
}

QTEST_MAIN(TerminalConsoleTest)
#include "tst_terminal_console.moc"
