// Runs the real program as a child process: start-up without a usable profile, and crash reports.
#include <vexa/core/ModuleManager.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one child run ended with. The defaults stay in place when the run timed out.
struct Run {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class TstHostProgram : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test gets a fresh, empty folder.
    void init();

    void unusableProfileEndsWithCodeZero_data();
    void unusableProfileEndsWithCodeZero();
    void crashReport_data();
    void crashReport();
    void crashInsideTheReportEnds();
    void secondProgramOnAWorkspaceDoesNotStart();

private:
    void installProgram(const QByteArray& profile);
    QByteArray crashProfile() const;
    Run run(const QByteArray& crashMode = QByteArray());
    QString globalLog() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstHostProgram::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A copy of the program in its own folder, so that the profile beside it is the test's.
void TstHostProgram::installProgram(const QByteArray& profile) {
    const QString program = m_dir->filePath(QStringLiteral("vexaProgram"));
    // VEXA_PROGRAM is the built program's path; the copy makes the profile and the lock, log and
    // crash folders land in the test's folder.
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM), program));
    // A null profile writes no file, which is the "missing" case.
    if (!profile.isNull()) {
        QFile file(m_dir->filePath(QStringLiteral("vexaProgram.profile")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile);
    }
}

QByteArray TstHostProgram::crashProfile() const {
    vexa::ModuleObject tree;
    // Server off and no window. The root and credential values are the ones the crash record must
    // hide. The only module is the crashing test plug-in.
    const QString json = QStringLiteral(R"({"server": {"enable": false}, "show": false,
        "root": ["d1a622b1d1c3c693c10b1b7b8e185bb8"], "credential": {"salt": "SaltOfTheCell", "pad": 54},
        "module": [{"path": "%1/libtp_crash.so"}]})")
                             .arg(QStringLiteral(TEST_PLUGIN_DIR));
    tree.importFromJson(nullptr, QJsonDocument::fromJson(json.toUtf8()).object());
    // The profile file holds the tree in binary form.
    return tree.exportToBin();
}

Run TstHostProgram::run(const QByteArray& crashMode) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(VEXA_BIN_DIR));
    // An empty mode makes the plug-in do nothing when idle.
    env.insert(QStringLiteral("VEXA_TEST_CRASH"), QString::fromLatin1(crashMode));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir->path());
    // No core files: the report is what is looked at.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("ulimit -c 0; exec \"$0\" --from-test"),
                   m_dir->filePath(QStringLiteral("vexaProgram"))});
    Run result;
    // After 60 s the program is killed and the default Run is returned, so the status and code
    // checks fail.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus();
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A program already holds the workspace (here: the test itself): another one says so in words and does not
// start, so it never saves over the document the first one has open.
void TstHostProgram::secondProgramOnAWorkspaceDoesNotStart() {
    installProgram(crashProfile());
    QLockFile held(m_dir->filePath(QStringLiteral(".vexa.lock")));
    QVERIFY(held.tryLock(0));
    const Run result = run();
    QCOMPARE(result.status, QProcess::NormalExit);
    // 3 is the code for a workspace already held.
    QCOMPARE(result.code, 3);
    // In the window's language (the program's default here): the holder's process and the workspace named.
    const QString said = result.out + result.err + globalLog();
    // The test's own pid stands for the process that holds the lock.
    QVERIFY2(said.contains(QString::number(QCoreApplication::applicationPid())) &&
                 said.contains(m_dir->path()),
             qPrintable(said));
    // Released only after the checks, so the child saw the lock held throughout.
    held.unlock();
}

// Concatenates every file under log/global; an absent folder or an unreadable file adds nothing.
QString TstHostProgram::globalLog() const {
    QString text;
    const QDir folder(m_dir->filePath(QStringLiteral("log/global")));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void TstHostProgram::unusableProfileEndsWithCodeZero_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::newRow("missing") << QByteArray();
    const QByteArray good = crashProfile();
    // Drops the last 7 bytes of a valid profile.
    QTest::newRow("truncated") << good.left(good.size() - 7);
    QTest::newRow("not a profile") << QByteArray("[Platforms]\n");
}

void TstHostProgram::unusableProfileEndsWithCodeZero() {
    QFETCH(QByteArray, profile);
    // Maps the null "missing" row to no file at all.
    installProgram(profile.isEmpty() ? QByteArray() : profile);
    // Mode "main" would crash once the plug-in ran, so a normal exit with code 0 and no crash
    // folder shows start-up stopped first.
    const Run result = run("main");
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.contains(QStringLiteral("<vexa> cannot load the product profile \"") +
                                 m_dir->filePath(QStringLiteral("vexaProgram.profile"))),
             qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("--from-test")));
    // Nothing after the translation step ran: no plug-in was loaded.
    QVERIFY(!result.err.contains(QStringLiteral("load plugin")));
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("crash"))).exists());
}

void TstHostProgram::crashReport_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("codeLine");
    QTest::addColumn<bool>("mainThread");
    // codeLine is the exact line expected after "Exceptions:"; mainThread says whether the
    // crashing thread is the main one.
    QTest::newRow("main thread") << QByteArray("main")
                                 << "Exception Code :c0000005 ACCESS_VIOLATION(读写内存非法)" << true;
    QTest::newRow("worker thread") << QByteArray("worker")
                                   << "Exception Code :c0000005 ACCESS_VIOLATION(读写内存非法)" << false;
    QTest::newRow("integer division")
        << QByteArray("divide") << "Exception Code :c0000094 INT_DIVIDE_BY_ZERO(整数除0异常)" << true;
    QTest::newRow("uncaught exception")
        << QByteArray("throw") << "Exception Code :e06d7363 uncaught C++ exception: robot arm out of reach"
        << true;
}

void TstHostProgram::crashReport() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, codeLine);
    QFETCH(bool, mainThread);
    installProgram(crashProfile());
    const Run result = run(mode);

    QCOMPARE(result.status, QProcess::CrashExit);
    QVERIFY2(result.out.contains(QStringLiteral("Exceptions:\n") + codeLine + QLatin1Char('\n')),
             qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("Fault address:  ")));
    QVERIFY(result.out.contains(QStringLiteral("Show CallStack:\n")));
    // The call stack names the plug-in's function, with its file and line.
    static const QRegularExpression frame(
        QStringLiteral("\n[0-9a-f]{8,}:[^\n]*CrashModule::idle[^\n]*tp_crash\\.cpp\\]\\[[1-9]"));
    // Not required for the worker row, where the fault happens on the thread started inside
    // idle().
    QVERIFY2(result.out.contains(frame) || mode == "worker", qPrintable(result.out));

    // The log has the same report, after the thread line.
    const QString log = globalLog();
    const QRegularExpression threads(
        QStringLiteral("crash thread: (0x[0-9a-f]+), main thread: (0x[0-9a-f]+)"));
    const QRegularExpressionMatch match = threads.match(log);
    QVERIFY2(match.hasMatch(), qPrintable(log));
    // The two thread ids are equal only for crashes on the main thread.
    QCOMPARE(match.captured(1) == match.captured(2), mainThread);
    QVERIFY(log.indexOf(QStringLiteral("Exceptions:")) > match.capturedStart());
    // section() drops "Exception", "Code" and the hex code, so only the name, or the exception
    // text, must appear in the log.
    QVERIFY(log.contains(codeLine.section(QLatin1Char(' '), 3)));

    // One tree file per top-level node, each a readable tree.
    const QDir crash(m_dir->filePath(QStringLiteral("crash")));
    // Tree files of the report; the two named ones must be among them.
    const QStringList files = crash.entryList({QStringLiteral("*.crsx")}, QDir::Files);
    QVERIFY(files.contains(QStringLiteral("vexa.crsx")));
    QVERIFY(files.contains(QStringLiteral("version.crsx")));
    for (const QString& file : files) {
        vexa::ModuleObject node;
        QVERIFY2(vexa::ModuleManager::readFromXmlFile(nullptr, &node, crash.filePath(file)),
                 qPrintable(file));
    }
    vexa::ModuleObject vexaNode;
    vexa::ModuleManager::readFromXmlFile(nullptr, &vexaNode, crash.filePath(QStringLiteral("vexa.crsx")));
    // The vexa tree carries the profile, including its module list.
    QVERIFY(vexaNode.hasRmobj(QStringLiteral("profile.module")));
    // The record travels for diagnosis: the root credential and what makes it stay out.
    QFile record(crash.filePath(QStringLiteral("vexa.crsx")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray text = record.readAll();
    // Checked on the raw file text so the values appear nowhere, not just not at their own keys.
    QVERIFY(!text.contains("d1a622b1d1c3c693c10b1b7b8e185bb8"));
    QVERIFY(!text.contains("SaltOfTheCell"));
    // The entries are kept but their values are replaced with "<hidden>".
    QCOMPARE(vexaNode.r(QStringLiteral("profile.root.#0"))->getString(), QStringLiteral("<hidden>"));
    QCOMPARE(vexaNode.r(QStringLiteral("profile.credential.pad"))->getString(), QStringLiteral("<hidden>"));
}

void TstHostProgram::crashInsideTheReportEnds() {
    installProgram(crashProfile());
    // In "nested" mode a message handler faults again on the report's "crash thread:" line.
    const Run result = run("nested");
    QCOMPARE(result.status, QProcess::CrashExit);
    // The heap-free part is out; the second fault ended the process where it happened.
    QVERIFY(result.out.contains(QStringLiteral("Exception Code :c0000005 ")));
    // No tree files were written, so the second fault came before that step.
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("crash"))).exists());
}

QTEST_MAIN(TstHostProgram)
#include "tst_host_program.moc"
