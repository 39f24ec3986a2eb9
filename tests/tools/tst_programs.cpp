// Runs the shipped programs as a user would from a shell: informational options, refusals, exit codes, and
// what they leave behind in the folder they run from.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();

private:
    QTemporaryDir m_dir;
};

void TestPrograms::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The rows refer to these files by relative name: an empty plain.txt as a project that is a
    // file, and in.json as input for encode. Both QFile objects close, and so flush, when the
    // function returns.
    QFile plain(m_dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QFile json(m_dir.filePath(QStringLiteral("in.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"show": false})");
}

void TestPrograms::commandLine_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");   // a pattern standard output matches
    QTest::addColumn<QString>("error"); // a pattern standard error matches

    // The program paths come from macros supplied when this test is compiled.
    const QString program = QStringLiteral(VEXA_PROGRAM);
    const QString controller = QStringLiteral(VEXA_VCONTROLLER);
    const QString tool = QStringLiteral(VEXA_PROFILE_TOOL);
    // Lies under a folder that does not exist; commandLine checks afterwards that no run created
    // that folder.
    const QString missing = QStringLiteral("/nonexistent-vexa/dir");

    // An empty error pattern skips the standard error check, while ^$ requires standard error to
    // be empty.
    QTest::newRow("program --help") << program << QStringList{"--help"} << 0 << "^usage: vexaProgram"
                                    << "";
    QTest::newRow("program --version")
        << program << QStringList{"--version"} << 0 << "^vexaProgram \\d+\\.\\d+\\.\\d+\\n$"
        << "";
    // With port 0, each of these must refuse its arguments with exit code 2 and nothing on
    // standard output.
    QTest::newRow("controller, missing project")
        << controller << QStringList{"--port", "0", "--project", missing} << 2 << "^$"
        << "does not exist";
    QTest::newRow("controller, project is a file")
        << controller << QStringList{"--port", "0", "--project", "plain.txt"} << 2 << "^$"
        << "is not a folder";
    QTest::newRow("controller, stray argument")
        << controller << QStringList{"--port", "0", "extra"} << 2 << "^$"
        << "unexpected argument: extra";
    QTest::newRow("profile --help") << tool << QStringList{"--help"} << 0 << "^usage: vexa-profile"
                                    << "^$";
    QTest::newRow("profile root, empty user") << tool << QStringList{"root", "", "pw"} << 2 << "^$"
                                              << "empty";
    QTest::newRow("profile root, empty password") << tool << QStringList{"root", "eng", ""} << 2 << "^$"
                                                  << "empty";
    // A successful root prints exactly 32 lower-case hex digits and a newline.
    QTest::newRow("profile root") << tool << QStringList{"root", "eng", "pw"} << 0 << "^[0-9a-f]{32}\\n$"
                                  << "^$";
    QTest::newRow("profile encode, missing folder")
        << tool << QStringList{"encode", "in.json", missing + QStringLiteral("/out.profile")} << 1 << "^$"
        << "does not exist";
}

void TestPrograms::commandLine() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, error);

    QProcess process;
    // Running from the temporary folder lets plain.txt and in.json resolve, and points the log
    // check below at the right place.
    process.setWorkingDirectory(m_dir.path());
    process.start(program, arguments);
    // Refusals come at once: a controller that listened first would still be running here.
    QVERIFY(process.waitForFinished(10000));
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    // A crash gives CrashExit and fails here. The exit code is checked with a message carrying
    // both outputs, to show why a program refused or accepted.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(stdOut + stdErr));
    QVERIFY2(QRegularExpression(out).match(stdOut).hasMatch(), qPrintable(stdOut));
    if (!error.isEmpty())
        QVERIFY2(QRegularExpression(error).match(stdErr).hasMatch(), qPrintable(stdErr));

    // Nothing is left behind: no log folder in the user's folder, no folder made for a refused target.
    QVERIFY(!QDir(m_dir.filePath(QStringLiteral("log"))).exists());
    QVERIFY(!QDir(QStringLiteral("/nonexistent-vexa")).exists());
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
