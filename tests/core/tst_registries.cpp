/*
 * Checks the name-keyed registries. CreatorManager maps names to factory functions and mirrors
 * them as nodes under its own ModuleObject. ver() holds version numbers by dotted name, and
 * command() holds BaseCommand objects. The log helpers write coloured console lines and dated
 * files. In each registry the first entry for a name stays and later ones are refused. Tests that
 * create nodes under "test" cancel that branch through m() at the end, so later tests do not see
 * them.
 */
#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/CreatorManager.h>
#include <vexa/core/QLog.h>
#include <vexa/core/VersionManager.h>

#include <QSignalSpy>
#include <QtTest>

using namespace vexa;

namespace {
int one() {
    return 1;
}
int two() {
    return 2;
}

// execute emits the node's full name and the text joined by ':'. complete emits the text plus
// "lo", so "hel" completes to "hello".
class EchoCommand : public BaseCommand {
public:
    using BaseCommand::BaseCommand;
    QString usage() const override { return QStringLiteral("echo <text>"); }

protected:
    bool execute(ModuleObject* node, const QString& text) override {
        emit output(node->fullName() + QLatin1Char(':') + text);
        return true;
    }
    void complete(ModuleObject*, const QString& text) override { emit input(text + QStringLiteral("lo")); }
};
} // namespace

class TestRegistries : public QObject {
    Q_OBJECT
private slots:
    void creatorsFirstWins() {
        CreatorManager<int, int (*)()> registry(QStringLiteral("test.creators"));
        registry.mobj()->watch(true);
        // Each activated emission carries the node and a change kind, which the checks below read
        // by position.
        QSignalSpy activated(registry.mobj(), &ModuleObject::activated);
        QVERIFY(registry.regist(QStringLiteral("a"), &one));
        QVERIFY(!registry.regist(QStringLiteral("a"), &two));
        QVERIFY(registry.regist(QStringLiteral("pkg.b"), &two));
        QVERIFY(!registry.regist(QString(), &two));
        // create runs the function stored under the name. For a missing name it returns 0, and get
        // returns null.
        QCOMPARE(registry.create(QStringLiteral("a")), 1);
        QCOMPARE(registry.create(QStringLiteral("pkg.b")), 2);
        QCOMPARE(registry.create(QStringLiteral("missing")), 0);
        QVERIFY(!registry.get(QStringLiteral("missing")));
        // The node mirrors the names, dotted names as a path.
        QVERIFY(registry.mobj()->hasRmobj(QStringLiteral("a")));
        QVERIFY(registry.mobj()->c(QStringLiteral("pkg"))->hasCmobj(QStringLiteral("b")));
        QVERIFY(!registry.mobj()->c(QStringLiteral("a"))->hasValue());
        // a added and set, then pkg added, pkg.b added and set.
        QCOMPARE(activated.count(), 5);
        auto* first = qvariant_cast<ModuleObject*>(activated.at(0).at(0));
        QCOMPARE(first->fullName(registry.mobj()), QStringLiteral("a"));
        QCOMPARE(activated.at(0).at(1).toInt(), int(ModuleObject::Added));
        // Removes the "test" branch made by the "test.creators" registry.
        m().cancel(nullptr, QStringLiteral("test"));
    }

    void versions() {
        QVERIFY(ver().regist(QStringLiteral("unit.a"), 3));
        QVERIFY(!ver().regist(QStringLiteral("unit.a"), 9)); // first registration stays
        QVERIFY(ver().regist(QStringLiteral("unit.b.c"), 4));
        QCOMPARE(ver(QStringLiteral("unit.a")), 3);
        // With true, the result is the sum over every name below the prefix: unit.a's 3 plus
        // unit.b.c's 4 gives 7. A prefix with nothing below it gives 0.
        QCOMPARE(ver(QStringLiteral("unit"), true), 7);
        QCOMPARE(ver(QStringLiteral("nothing"), true), 0);
        // The core's own units sit below "vexa.core".
        QCOMPARE(ver(QStringLiteral("vexa.core"), true), 22);
    }

    void commands() {
        QSignalSpy added(command(), &CommandManager::commandAdded);
        QSignalSpy removed(command(), &CommandManager::commandRemoved);
        auto* echo = new EchoCommand(QStringLiteral("echo"), true);
        QVERIFY(command()->regist(echo));
        // A second command under a taken name is refused, and the first stays under "echo".
        QVERIFY(!command()->regist(new EchoCommand(QStringLiteral("echo"), false, echo)));
        QCOMPARE(command()->get(QStringLiteral("echo")), echo);
        QVERIFY(command()->keys().contains(QStringLiteral("echo")));
        QVERIFY(echo->isRoot());
        // The refused registration emitted nothing, so only one addition is counted.
        QCOMPARE(added.count(), 1);

        QSignalSpy output(echo, &BaseCommand::output);
        QSignalSpy input(echo, &BaseCommand::input);
        ModuleObject* node = m().regist(nullptr, QStringLiteral("test.cmd"));
        QVERIFY(echo->exec(node, QStringLiteral("hi")));
        // Node "test.cmd" with text "hi" gives "test.cmd:hi".
        QCOMPARE(output.takeFirst().at(0).toString(), QStringLiteral("test.cmd:hi"));
        echo->autoComplete(node, QStringLiteral("hel"));
        QCOMPARE(input.takeFirst().at(0).toString(), QStringLiteral("hello"));
        // autoHint with empty text emits the usage string through output.
        echo->autoHint(node, QString());
        QCOMPARE(output.takeFirst().at(0).toString(), QStringLiteral("echo <text>"));

        delete echo; // leaves the table by itself
        QVERIFY(!command()->get(QStringLiteral("echo")));
        QCOMPARE(removed.count(), 1);
        QVERIFY(!command()->cancel(QStringLiteral("echo")));
        m().cancel(nullptr, QStringLiteral("test"));
    }

    void logLines() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("log/global"));
        // Static because the handler lambda must not capture anything to convert to a message
        // handler pointer.
        static QStringList seen;
        seen.clear();
        auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { seen << text; });
        logW(folder) << "<test> " << 3 << " items";
        // Without a folder only the console line is written, so just one file is expected below.
        logI() << "console only";
        qInstallMessageHandler(previous);
        QCOMPARE(seen.size(), 2);
        // Each console line starts with an ANSI colour code that differs per level and ends with a
        // reset code.
        QVERIFY(seen.at(0).startsWith(QStringLiteral("\033[33m[W|")));
        QVERIFY(seen.at(0).endsWith(QStringLiteral("] <test> 3 items\033[0m")));
        QVERIFY(seen.at(1).startsWith(QStringLiteral("\033[36m[I|")));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first(), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".log"));
        QFile file(QDir(folder).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The file line carries no colour codes. It holds only the bracketed level and timestamp,
        // the text and one newline.
        QVERIFY(
            QRegularExpression(QStringLiteral(R"(^\[W\|\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}\] <test> 3 items\n$)"))
                .match(text)
                .hasMatch());
    }

    void oldLogFilesArePruned() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("log/x"));
        QDir().mkpath(folder);
        for (int i = 1; i <= 5; ++i) {
            QFile f(QStringLiteral("%1/2020-01-0%2.log").arg(folder).arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // With a limit of 3, the append that creates today's file leaves 3 of the 6 files, today's
        // among them. The limit is set back to 30 right after the append.
        setLogFilesKept(3);
        appendLogFile(folder, QStringLiteral("log"), QStringLiteral("line"));
        setLogFilesKept(30);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
        QVERIFY(QDir(folder).exists(QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".log")));
    }
};

QTEST_GUILESS_MAIN(TestRegistries)
#include "tst_registries.moc"
