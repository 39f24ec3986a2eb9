// A build against the virtual controller program: the document's folder is the controller's project, and
// after the reload the controller answers with the document's values. A build without the controller ends
// with the service's code, not with success.

#include "EditingFixture.h"

#include <vexa/core/Translator.h>

#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/XService.h>

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

using namespace fixture;

namespace {

constexpr int ConnectTimeoutMs = 15000;

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestVController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildLoadsTheDocumentsValues();
    void clashWithAnotherModuleIsShown();
    void buildWithoutTheControllerFails();

private:
    QTemporaryDir m_project;
    QProcess m_controller;
    MorlanGrammar m_grammar;
    XService* m_service = nullptr;
};

void TestVController::initTestCase() {
    // The messages are checked as written: the window runs in English.
    vexa::translator().setLanguage(QStringLiteral("en"));
    QDir::setCurrent(QDir::tempPath());
    QVERIFY(widget());
    vx::grammar::setActiveGrammar(&m_grammar);
    QVERIFY(writeBytes(m_project.filePath(QStringLiteral("main.mod")),
                       "MODULE main\nGLOBAL VAR int count = 1\nGLOBAL PROC main()\nENDPROC\nENDMODULE"));
    const quint16 port = freePort();
    m_controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QString::number(port),
                                                          QStringLiteral("--project"), m_project.path()});
    QVERIFY(m_controller.waitForStarted(ConnectTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_controller.canReadLine() || m_controller.state() != QProcess::Running,
                             ConnectTimeoutMs);
    QVERIFY(m_controller.readLine().contains("listening"));

    m_service = new XService;
    m_service->runToState(zuno::BModule::Init);
    m_service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
    m_service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
    m_service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), ConnectTimeoutMs);
}

void TestVController::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
    if (m_service) {
        m_service->startDetach();
        delete m_service;
    }
    m_controller.kill();
    m_controller.waitForFinished(ConnectTimeoutMs);
}

void TestVController::buildLoadsTheDocumentsValues() {
    std::unique_ptr<Node> doc = document(1, 1);
    addVar(doc.get(), QStringLiteral("speed"), QStringLiteral("double"), QStringLiteral("0.25"));
    addVar(doc.get(), QStringLiteral("label"), QStringLiteral("string"), QStringLiteral("cell one"));
    Node* home = addPoint(doc.get(), QStringLiteral("home"), 0.4);
    home->c(QStringLiteral("near"))->c(1)->set(nullptr, 0.5);
    QVERIFY(open(doc.get(), m_project.filePath(QStringLiteral("cell.xml"))));
    Prompts prompts;
    QVERIFY2(widget()->document()->build(false), qPrintable(widget()->document()->lastError()));
    // The reload is answered later; the window does not wait for it.
    QVERIFY(widget()->document()->isBuilding());
    QVERIFY(buildAnswered());
    QVERIFY2(widget()->document()->lastError().isEmpty(), qPrintable(widget()->document()->lastError()));
    // Built: said in the window's bar, where it fades; no box waits for a click.
    QCOMPARE(prompts.texts, QStringList());
    QCOMPARE(widget()->outcome(), QStringLiteral("Build successfully!"));

    Node* speed = m_service->get(this, QStringLiteral("data.var"), QStringLiteral("speed"));
    QCOMPARE(speed->c(QStringLiteral("value"))->getDouble(), 0.25);
    // A string comes back as its literal, quotes included.
    QCOMPARE(m_service->get(this, QStringLiteral("data.var"), QStringLiteral("label"))
                 ->c(QStringLiteral("value"))
                 ->getString(),
             QStringLiteral("\"cell one\""));
    Node* joints = m_service->get(this, QStringLiteral("data.var"), QStringLiteral("home_j"));
    QCOMPARE(joints->c(QStringLiteral("type"))->getString(), QStringLiteral("jointtarget"));
    QVERIFY(qAbs(joints->r(QStringLiteral("near.#1"))->getDouble() - 0.5) < 1e-9);
    Node* target = m_service->get(this, QStringLiteral("data.var"), QStringLiteral("home_p"));
    QVERIFY(qAbs(target->r(QStringLiteral("trans.#0"))->getDouble() - 0.4) < 1e-9);
    // The project's own module is still there.
    QCOMPARE(m_service->get(this, QStringLiteral("data.var"), QStringLiteral("count"))
                 ->c(QStringLiteral("value"))
                 ->getString(),
             QStringLiteral("1"));
}

// A second document's module beside this one declares a name this document declares too: the controller
// refuses the project, and the build's notice names both files and the name.
void TestVController::clashWithAnotherModuleIsShown() {
    const QString other = m_project.filePath(QStringLiteral("_xcdef_other.mod"));
    QVERIFY(writeBytes(other, "MODULE other\nGLOBAL VAR double speed = 9\nENDMODULE\n"));
    std::unique_ptr<Node> doc = document(1, 1);
    addVar(doc.get(), QStringLiteral("speed"), QStringLiteral("double"), QStringLiteral("0.5"));
    QVERIFY(open(doc.get(), m_project.filePath(QStringLiteral("cell.xml"))));
    Prompts prompts;
    QVERIFY(widget()->document()->build(false));
    QVERIFY(buildAnswered());
    QTRY_VERIFY(widget()->notice().startsWith(QLatin1String("Build failed!\n")));
    const QString notice = widget()->notice();
    QVERIFY2(notice.contains(QLatin1String("the name speed is declared twice")) &&
                 notice.contains(QLatin1String("_xcdef_cell.mod")) &&
                 notice.contains(QLatin1String("_xcdef_other.mod")),
             qPrintable(notice));
    // The controller runs on with the project it held, not half of the new one.
    QVERIFY(QFile::remove(other));
    QCOMPARE(m_service->get(this, QStringLiteral("data.var"), QStringLiteral("speed"))
                 ->c(QStringLiteral("value"))
                 ->getDouble(),
             0.25);
}

void TestVController::buildWithoutTheControllerFails() {
    std::unique_ptr<Node> doc = document(1, 1);
    addVar(doc.get(), QStringLiteral("speed"), QStringLiteral("double"), QStringLiteral("0.5"));
    QVERIFY(open(doc.get(), m_project.filePath(QStringLiteral("cell.xml"))));
    m_controller.kill();
    m_controller.waitForFinished(ConnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->isConnected(), ConnectTimeoutMs);
    Prompts prompts;
    // Written, then the reload is refused: the build fails when the service says so.
    QVERIFY(widget()->document()->build(false));
    QVERIFY(buildAnswered());
    // In the window's bar until read; no box waits for a click.
    QCOMPARE(prompts.texts, QStringList());
    const QString notice = widget()->notice();
    QVERIFY2(notice.startsWith(QLatin1String("Build failed!\n")), qPrintable(notice));
    // The controller simply gone is said as such, not as a code.
    QVERIFY2(notice.contains(QLatin1String("the controller is not connected")), qPrintable(notice));
}

QTEST_MAIN(TestVController)
#include "tst_xcustom_vcontroller.moc"
