// The window and remote clients side by side: each has its own session, and nothing a client sends shows in
// or changes the window.
#include "ServerFixture.h"
#include "TerminalFixture.h"

#include <vexa/core/Credential.h>
#include <vexa/terminal/Server.h>

#include <vexa/core/ModuleManager.h>

#include <QLabel>
#include <QtTest>

#include <memory>

using Client = TerminalTestClient;

class TerminalSessionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pathsAndRootAreSeparate();
    void clientsNeverReachTheWindow();

private:
    QString prompt() const {
        return Terminal::instance()->findChild<QLabel*>(QStringLiteral("lblPrompt"))->text();
    }
    Server m_server;
    std::unique_ptr<Client> m_c0;
    std::unique_ptr<Client> m_c1;
};

void TerminalSessionsTest::initTestCase() {
    vexa::m()
        .regist(this, QStringLiteral("vexa.profile.root"))
        ->append(this, QStringLiteral("eng"))
        ->set(this, vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")));
    vexa::ModuleObject* node = vexa::m().regist(this, QStringLiteral("ses"));
    node->set(this, QStringLiteral("a"), 1, true);
    node->set(this, QStringLiteral("b"), 2, true);
    QVERIFY(Terminal::instance());
    QVERIFY(m_server.start(0));
    m_c0 = std::make_unique<Client>(m_server.port());
    m_c1 = std::make_unique<Client>(m_server.port());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.clientCount(), 2, 10000);
}

void TerminalSessionsTest::pathsAndRootAreSeparate() {
    Terminal* terminal = Terminal::instance();
    runOutput(QStringLiteral("m ses.a"));
    m_c0->send("m ses.b\r");
    QCOMPARE(m_c0->answer(), QByteArray("\nses.b>\r") + endMarker());
    // The second client starts at the root, not where the first one went.
    m_c1->send("g\rm ses\r");
    QCOMPARE(m_c1->answer(), QByteArray("type: [], value: []\r\nses>\r") + endMarker());
    QCOMPARE(terminal->currentPath(), QStringLiteral("ses.a"));
    QCOMPARE(runOutput(QStringLiteral("g")), QStringLiteral("type: [int], value: [1]"));
    m_c0->send("g\r");
    QCOMPARE(m_c0->answer(), QByteArray("type: [int], value: [2]\r") + endMarker());

    // A client's login leaves the window's prompt and rights alone, and the other way round.
    m_c0->send("su -user=eng -passwd=pw\r");
    QCOMPARE(m_c0->answer(), QByteArray("login to root user\r") + endMarker());
    QVERIFY(!terminal->isRoot());
    QCOMPARE(prompt(), QStringLiteral(">"));
    QCOMPARE(runOutput(QStringLiteral("su -user=eng -passwd=pw")), QStringLiteral("login to root user"));
    QCOMPARE(prompt(), QStringLiteral("#"));
    m_c1->send("process -w /bin/echo x\r");
    QCOMPARE(m_c1->answer(), QByteArray("Permission denied\r") + endMarker());
    runOutput(QStringLiteral("su"));
    m_c0->send("process -w /bin/echo x\r");
    QCOMPARE(m_c0->answer(), QByteArray("x\n\r") + endMarker());
}

void TerminalSessionsTest::clientsNeverReachTheWindow() {
    Terminal* terminal = Terminal::instance();
    terminal->hide();
    clearBrowser();
    // A remote hello answers the client; the window stays hidden and empty.
    m_c0->send("hello\rhello engineer\rhelp\r");
    const QByteArray answer = m_c0->answer();
    QVERIFY(answer.startsWith("Vexa Terminal "));
    QVERIFY(answer.contains("usage of termial:"));
    QVERIFY(!terminal->isVisible());
    QCOMPARE(browserText(), QString());

    // The lines behind a client's wait answer the client, not the window; the window is not kept waiting.
    m_c1->send("wait 200\rm ses\rls\r");
    QTest::qWait(50);
    QVERIFY(!terminal->isWaiting());
    QCOMPARE(runOutput(QStringLiteral("g")), QStringLiteral("type: [int], value: [1]"));
    QCOMPARE(m_c1->answer(), QByteArray("\nses>\ra\t b\r") + endMarker());
    QCOMPARE(browserText(), QStringLiteral("type: [int], value: [1]"));
    QCOMPARE(terminal->currentPath(), QStringLiteral("ses.a"));

    // A wait in the window holds only the window's lines.
    terminal->execLine(QStringLiteral("wait 300"));
    QVERIFY(!terminal->execLine(QStringLiteral("m")));
    m_c1->send("g\r");
    QCOMPARE(m_c1->answer(), QByteArray("type: [], value: []\r") + endMarker());
    QTRY_COMPARE_WITH_TIMEOUT(terminal->currentPath(), QString(), 10000);
}

QTEST_MAIN(TerminalSessionsTest)
#include "tst_terminal_sessions.moc"
