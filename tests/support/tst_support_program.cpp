// The whole program with each controller kind, driven over its remote terminal: the morlan profile answers
// from the in-process driver, the zorva profile connects to the virtual controller by itself.
#include <vexa/core/ModuleObject.h>
#include <vexa/sim/Kinematics.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every terminal answer ends with this marker; TerminalClient::run reads until it arrives and
// strips it before returning.
const QByteArray Marker = QByteArrayLiteral("######\r");
const vsim::Joints StartJoints{0.0, 0.3, 0.5, 0.0, 0.6, 0.0};
/// Generous: the program starts on a loaded two-core machine.
constexpr int StartTimeoutMs = 60000;

// Binds an ephemeral localhost port and returns its number. The probe closes when it goes out of
// scope, so the program can listen on that port afterwards.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

/// The root credential digest for the built-in pad and salt.
QString digest(const QString& user, const QString& password) {
    // The digest hashes 54 pad bytes, then the fixed salt, then "user~password" in UTF-8, and
    // returns the lowercase hex MD5. The profile's root list must hold exactly this value for the
    // "su" login in posture() to succeed.
    QByteArray bytes(54, char(0x36));
    bytes += QByteArrayLiteral("VexaTerminalRootCredential59");
    bytes += (user + QLatin1Char('~') + password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

/// A remote terminal client: one line out, the answer up to the end marker back.
class TerminalClient {
public:
    // Retries about every 1.2 s (a 1 s connect wait plus a 200 ms pause) until the program
    // listens, the program exits, or StartTimeoutMs passes. abort() resets the socket so the next
    // connectToHost starts clean.
    bool connectTo(quint16 port, QProcess& program) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < StartTimeoutMs && program.state() == QProcess::Running) {
            m_socket.connectToHost(QHostAddress::LocalHost, port);
            if (m_socket.waitForConnected(1000))
                return true;
            m_socket.abort();
            QTest::qWait(200);
        }
        return false;
    }

    // Sends one line terminated by '\r' and collects chunks until the answer ends with Marker. If
    // the marker never comes within StartTimeoutMs, it returns an empty array, which every caller
    // treats as a failed answer.
    QByteArray run(const QByteArray& line) {
        m_socket.write(line + '\r');
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        while (!answer.endsWith(Marker) && clock.elapsed() < StartTimeoutMs) {
            // A silent second just loops back to the timeout check instead of failing, so slow
            // answers are still collected.
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(1000))
                continue;
            answer += m_socket.readAll();
        }
        return answer.endsWith(Marker) ? answer.chopped(Marker.size()) : QByteArray();
    }

private:
    QTcpSocket m_socket;
};

// A value that is not an array yields an empty vector. Items that are not numbers become 0.
QVector<double> numbers(const QJsonValue& value) {
    QVector<double> values;
    for (const QJsonValue& item : value.toArray())
        values.append(item.toDouble());
    return values;
}

// Sizes must match first, so a missing key (an empty vector) never passes against a non-empty
// expectation.
bool near(const QVector<double>& a, const QVector<double>& b, double tolerance) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::fabs(a.at(i) - b.at(i)) > tolerance)
            return false;
    }
    return true;
}

// Both kinds report the model's start joints and the flange position they give.
void verifyStartPose(const QJsonObject& answer) {
    // "near" must repeat StartJoints, and "trans" must equal the flange translation that forward
    // kinematics computes from those joints, both to within 1e-9.
    QVERIFY(near(numbers(answer.value(QStringLiteral("near"))),
                 QVector<double>(StartJoints.begin(), StartJoints.end()), 1e-9));
    const vsim::Pose flange = vsim::Kinematics::forward(StartJoints);
    QVERIFY(near(numbers(answer.value(QStringLiteral("trans"))),
                 {flange.trans.x(), flange.trans.y(), flange.trans.z()}, 1e-9));
}

} // namespace

class TstSupportProgram : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void morlanAnswersFromTheDriver();
    void zorvaConnectsToTheVirtualController();

private:
    void installProgram(const QString& kind, const QJsonArray& modules);
    void startProgram();
    /// Logs in and runs "xservice get sys.posture" until it gives an object (or the time is up).
    QJsonObject posture();

    // Recreated in init() for every test function, so each test installs into a fresh, empty
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_program;
    QProcess m_controller;
    quint16 m_terminalPort = 0;
};

// Replacing the previous QTemporaryDir destroys it, which removes the last test's folder and
// files.
void TstSupportProgram::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstSupportProgram::cleanup() {
    // Each still-running process gets a 10 s chance to exit after terminate() before it is killed,
    // so a hung process cannot block the next test.
    for (QProcess* process : {&m_program, &m_controller}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    // On failure, the last 4000 characters of the program's stderr are logged to explain why.
    if (QTest::currentTestFailed())
        qWarning().noquote() << QString::fromUtf8(m_program.readAllStandardError()).right(4000);
}

// A copy of the program in its own folder, so the profile beside it is the test's.
void TstSupportProgram::installProgram(const QString& kind, const QJsonArray& modules) {
    // The copy sits next to the profile written below, so the program finds the test's profile
    // rather than any other.
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM), m_dir->filePath(QStringLiteral("vexaProgram"))));
    m_terminalPort = freePort();
    const QJsonObject profile{
        {QStringLiteral("show"), false},
        {QStringLiteral("debug"), false},
        {QStringLiteral("splash"), QJsonObject{{QStringLiteral("enable"), false}}},
        {QStringLiteral("server"), QJsonObject{{QStringLiteral("enable"), true},
                                               {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                               {QStringLiteral("port"), int(m_terminalPort)}}},
        {QStringLiteral("root"), QJsonArray{digest(QStringLiteral("eng"), QStringLiteral("pw"))}},
        {QStringLiteral("xsupport"), QJsonObject{{QStringLiteral("type"), kind}}},
        {QStringLiteral("module"), modules}};
    vexa::ModuleObject tree;
    // The JSON is converted to a ModuleObject tree so that it can be written in the binary profile
    // format.
    QVERIFY(tree.importFromJson(nullptr, profile));
    QFile file(m_dir->filePath(QStringLiteral("vexaProgram.profile")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(tree.exportToBin());
    // The terminal's answers are compared as written: the program runs in English (added to what a test
    // configured already).
    QFile config(m_dir->filePath(QStringLiteral("config.ini")));
    // Append mode keeps any [xsupport] section the zorva test wrote before calling this.
    QVERIFY(config.open(QIODevice::Append));
    config.write("[common]\nlanguage=en\n");
}

void TstSupportProgram::startProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display, and LD_LIBRARY_PATH lets it
    // load the built libraries. The working directory is the test folder holding config.ini.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(VEXA_BIN_DIR));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_dir->path());
    m_program.start(m_dir->filePath(QStringLiteral("vexaProgram")), QStringList());
    QVERIFY(m_program.waitForStarted());
}

QJsonObject TstSupportProgram::posture() {
    TerminalClient terminal;
    if (!terminal.connectTo(m_terminalPort, m_program))
        return QJsonObject();
    // The login answer must match this text byte for byte after the marker is stripped; an empty
    // answer from a timeout fails it too.
    if (terminal.run("su -user=eng -passwd=pw") != "login to root user\r")
        return QJsonObject();
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    while (clock.elapsed() < StartTimeoutMs) {
        answer = terminal.run("xservice get sys.posture");
        // Answers that are not a JSON object are retried every 200 ms until one is, or until
        // StartTimeoutMs runs out.
        const QJsonDocument document = QJsonDocument::fromJson(answer.trimmed());
        if (document.isObject())
            return document.object();
        QTest::qWait(200);
    }
    qWarning() << "last answer:" << answer;
    return QJsonObject();
}

void TstSupportProgram::morlanAnswersFromTheDriver() {
    const QString vexax = QStringLiteral(VEXA_BIN_DIR "/libvexax.so");
    // Two modules are loaded: libvexax and the morlan driver, which answers in-process.
    installProgram(QStringLiteral("morlan"),
                   QJsonArray{QJsonObject{{QStringLiteral("path"), vexax}},
                              QJsonObject{{QStringLiteral("path"), QStringLiteral(VEXA_MORLAN_DRIVER)}}});
    startProgram();
    const QJsonObject answer = posture();
    QVERIFY2(!answer.isEmpty(), "no posture from the terminal");

    verifyStartPose(answer);
    if (QTest::currentTestFailed())
        return;
    // The morlan record carries the rotation as a quaternion.
    QCOMPARE(numbers(answer.value(QStringLiteral("rot"))).size(), 4);
    // The morlan record must have no "external" key.
    QVERIFY(!answer.contains(QStringLiteral("external")));
}

void TstSupportProgram::zorvaConnectsToTheVirtualController() {
    // Port 0 lets the controller pick its own port, which it reports in the first stdout line.
    m_controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(m_controller.waitForStarted());
    QByteArray banner;
    QElapsedTimer clock;
    clock.start();
    while (!banner.contains('\n') && clock.elapsed() < StartTimeoutMs) {
        m_controller.waitForReadyRead(1000);
        banner += m_controller.readAllStandardOutput();
    }
    const QByteArray portText = banner.trimmed().mid(banner.trimmed().lastIndexOf(':') + 1);
    bool ok = false;
    const int controllerPort = portText.toInt(&ok);
    QVERIFY2(ok && controllerPort > 0, banner.constData());

    // The controller's address comes from the configuration; the kind from the profile.
    QFile config(m_dir->filePath(QStringLiteral("config.ini")));
    // The config is written fresh here; installProgram then appends the language section to it.
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[xsupport]\nip=127.0.0.1\nport=" + QByteArray::number(controllerPort) + "\n");
    config.close();
    installProgram(
        QStringLiteral("zorva"),
        QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral(VEXA_BIN_DIR "/libvexax.so")}}});
    startProgram();

    const QJsonObject answer = posture();
    QVERIFY2(!answer.isEmpty(), "no posture from the terminal");
    verifyStartPose(answer);
    if (QTest::currentTestFailed())
        return;
    // The service answers the rotation as three angles.
    QCOMPARE(numbers(answer.value(QStringLiteral("rot"))).size(), 3);
}

// Runs both test functions, each framed by init() and cleanup().
QTEST_MAIN(TstSupportProgram)
#include "tst_support_program.moc"
