#include "TerminalFixture.h"

#include <vexa/core/Credential.h>
#include <vexa/terminal/Server.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/VersionManager.h>

#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

const QByteArray Marker = QByteArrayLiteral("######\r");

/// A command that only pushes messages.
class PushCommand : public vexa::BaseCommand {
public:
    PushCommand()
        : BaseCommand(QStringLiteral("pusher")) {}
    void push(const QString& text) { emit message(text); }

protected:
    bool execute(vexa::ModuleObject*, const QString&) override { return true; }
};

/// A test client that keeps everything it receives.
class Client : public QObject {
public:
    explicit Client(quint16 port) {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QByteArray& bytes) { socket.write(bytes); }
    /// Waits until \a count end markers have come in; gives what came and forgets it.
    QByteArray answer(int count = 1, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (received.count(Marker) < count && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        QByteArray out;
        out.swap(received);
        return out;
    }
    QTcpSocket socket;
    QByteArray received;
};

} // namespace

class TerminalServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void namesAndRouting();
    void framing_data();
    void framing();
    void waitOutputGoesToTheWindow();
    void messagesReachEveryClient();
    void rootIsPerClient();
    void badInput();
    void manyClients();
    void startFailures();

private:
    std::unique_ptr<Client> connectClient(const QString& expectedName);
    Server m_server;
    PushCommand* m_pusher = nullptr;
    std::unique_ptr<Client> m_c0;
    std::unique_ptr<Client> m_c1;
};

std::unique_ptr<Client> TerminalServerTest::connectClient(const QString& expectedName) {
    auto client = std::make_unique<Client>(m_server.port());
    [&] { QTRY_VERIFY_WITH_TIMEOUT(Terminal::instance()->remoteClients().contains(expectedName), 10000); }();
    return client;
}

void TerminalServerTest::initTestCase() {
    QVERIFY(Terminal::instance());
    m_pusher = new PushCommand;
    QVERIFY(vexa::command()->regist(m_pusher));
    QVERIFY(m_server.start(0));
    QVERIFY(m_server.isListening());
    QCOMPARE(vexa::ver(QStringLiteral("vexa.server")), 2);
    m_c0 = connectClient(QStringLiteral("socket0"));
    m_c1 = connectClient(QStringLiteral("socket1"));
    QCOMPARE(Terminal::instance()->remoteClients(),
             (QStringList{QStringLiteral("socket0"), QStringLiteral("socket1")}));
    vexa::m()
        .regist(this, QStringLiteral("vexa.profile.root"))
        ->append(this, QStringLiteral("eng"))
        ->set(this, vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")));
}

void TerminalServerTest::init() {
    Terminal::instance()->execLine(QStringLiteral("m"));
    clearBrowser();
}

void TerminalServerTest::namesAndRouting() {
    m_c1->send("help\r");
    const QByteArray help = m_c1->answer();
    QVERIFY(help.startsWith("usage of termial:\n\r  hello"));
    QVERIFY(help.endsWith("\r" + Marker));
    QCOMPARE(help.count(Marker), 1);
    // Every line of help is one "\r"-ended piece: the title, 21 commands, the separator, the outside
    // commands.
    QCOMPARE(help.count('\r') - 1, 1 + 21 + 1 + vexa::command()->keys().size());
    // The other client and the window get nothing of it.
    QTest::qWait(100);
    QCOMPARE(m_c0->received, QByteArray());
    QCOMPARE(browserText(), QString());
}

void TerminalServerTest::framing_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty parts run as empty lines") << QByteArray("\r\r\r") << Marker;
    QTest::newRow("prompt after m") << QByteArray("m\r") << QByteArray("\n>\r") + Marker;
    QTest::newRow("several lines, one marker")
        << QByteArray("m vexa\rg\rnope\r")
        << QByteArray("\nvexa>\rtype: [], value: []\runknown command: nope\r") + Marker;
    QTest::newRow("last line without carriage return")
        << QByteArray("c vexa\rc terminal\rls") << QByteArray("\nvexa>\r\nvexa.terminal>\rshow\r") + Marker;
    // A long line waits long enough for its rest even on a slow machine.
    QTest::newRow("line cut in two sends")
        << QByteArray("m ") + QByteArray(70000, ' ') + QByteArray("vexa.ter|minal\r")
        << QByteArray("\nvexa.terminal>\r") + Marker;
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\r")
                                   << QByteArray("unknown command: \xef\xbf\xbd\xef\xbf\xbd\r") + Marker;
}

void TerminalServerTest::framing() {
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, answer);
    const QList<QByteArray> sends = block.split('|');
    for (int i = 0; i < sends.size(); ++i) {
        if (i > 0) {
            m_c0->socket.flush();
            QTest::qWait(20);
        }
        m_c0->send(sends.at(i));
    }
    QCOMPARE(m_c0->answer(), answer);
    QTest::qWait(100);
    QCOMPARE(m_c0->received, QByteArray());
}

void TerminalServerTest::waitOutputGoesToTheWindow() {
    m_c0->send("wait 100\rget");
    QCOMPARE(m_c0->answer(), Marker);
    QTRY_VERIFY_WITH_TIMEOUT(browserText().contains(QLatin1String("type: [], value: []")), 10000);
    QTest::qWait(100);
    QCOMPARE(m_c0->received, QByteArray());
}

void TerminalServerTest::messagesReachEveryClient() {
    m_pusher->push(QStringLiteral("pushed"));
    QTRY_COMPARE_WITH_TIMEOUT(m_c0->received, QByteArray("pushed\r"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_c1->received, QByteArray("pushed\r"), 10000);
    QCOMPARE(browserText(), QString());
    m_pusher->push(QString());
    QTest::qWait(50);
    QCOMPARE(m_c0->received, QByteArray("pushed\r"));
    m_c0->received.clear();
    m_c1->received.clear();
}

void TerminalServerTest::rootIsPerClient() {
    Terminal* terminal = Terminal::instance();
    // Root in the window does not carry over to clients.
    terminal->execLine(QStringLiteral("su -user=eng -passwd=pw"));
    QVERIFY(terminal->isRoot());
    m_c0->send("process -w /bin/echo x\r");
    QCOMPARE(m_c0->answer(), QByteArray("Permission denied\r") + Marker);

    // A client's own su applies to it alone.
    m_c0->send("su -user=eng -passwd=nope\rsu -user=eng -passwd=pw\rprocess -w /bin/echo a\\ b\r");
    QCOMPARE(m_c0->answer(), QByteArray("incorrect password attempts\rlogin to root user\ra b\n\r") + Marker);
    m_c1->send("process -w /bin/echo x\r");
    QCOMPARE(m_c1->answer(), QByteArray("Permission denied\r") + Marker);

    // A client never gets the window's dialog; its logout leaves the window in root mode.
    m_c1->send("su\r");
    QCOMPARE(m_c1->answer(), QByteArray("empty user or password\r") + Marker);
    m_c0->send("su\r");
    QCOMPARE(m_c0->answer(), QByteArray("root user logout\r") + Marker);
    QVERIFY(terminal->isRoot());

    // Lines cached behind a client's wait keep that client's rights.
    m_c1->send("wait 50\rprocess -w /bin/echo late\r");
    QCOMPARE(m_c1->answer(), Marker);
    QTRY_VERIFY_WITH_TIMEOUT(browserText().contains(QLatin1String("Permission denied")), 10000);
    QVERIFY(!browserText().contains(QLatin1String("late")));
    QTRY_VERIFY(!terminal->isWaiting());
    terminal->execLine(QStringLiteral("su"));
    QVERIFY(!terminal->isRoot());
}

void TerminalServerTest::badInput() {
    // One line of 10 MB, which the network delivers in many pieces, is one line.
    const QByteArray big(10 * 1024 * 1024, 'x');
    m_c1->send(big + '\r');
    const QByteArray answer = m_c1->answer(1, 60000);
    QCOMPARE(answer.size(), 17 + big.size() + 1 + Marker.size());
    QVERIFY(answer.startsWith("unknown command: xxx"));
    QVERIFY(answer.endsWith("x\r" + Marker));

    // 100 000 empty lines print nothing but end markers.
    m_c1->send(QByteArray(100000, '\r'));
    const QByteArray empties = m_c1->answer(1, 60000);
    QVERIFY(empties.size() >= Marker.size());
    QCOMPARE(QByteArray(empties).replace(Marker, ""), QByteArray());

    // A client that goes away in the middle of a block harms nobody.
    {
        Client leaving(m_server.port());
        QTRY_VERIFY_WITH_TIMEOUT(leaving.socket.state() == QAbstractSocket::ConnectedState, 10000);
        leaving.send("help\rhelp\rwait 1\rhel");
        leaving.socket.flush();
        leaving.socket.abort();
    }
    QTest::qWait(200);
    m_c1->answer(0, 0); // drop stray markers of the empties
    m_c0->send("m vexa\r");
    QCOMPARE(m_c0->answer(), QByteArray("\nvexa>\r") + Marker);

    // Data from no client runs nothing.
    const QString path = Terminal::instance()->currentPath();
    m_server.handleCommand("m vexa.terminal\r");
    QCOMPARE(Terminal::instance()->currentPath(), path);
}

void TerminalServerTest::manyClients() {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 50; ++i)
        clients.push_back(std::make_unique<Client>(m_server.port()));
    for (auto& client : clients)
        QTRY_VERIFY_WITH_TIMEOUT(client->socket.state() == QAbstractSocket::ConnectedState, 10000);
    for (auto& client : clients)
        client->send("get\r");
    for (auto& client : clients)
        QCOMPARE(client->answer(), QByteArray("type: [], value: []\r") + Marker);
    // Half of them leave; messages still reach those that stay.
    for (int i = 0; i < 25; ++i)
        clients[size_t(i)]->socket.abort();
    QTest::qWait(200);
    m_pusher->push(QStringLiteral("still here"));
    for (int i = 25; i < 50; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(clients[size_t(i)]->received, QByteArray("still here\r"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_c0->received, QByteArray("still here\r"), 10000);
    m_c0->received.clear();
    m_c1->received.clear();
}

void TerminalServerTest::startFailures() {
    Server other;
    QVERIFY(!other.start(m_server.port()));
    QVERIFY(!other.isListening());
}

QTEST_MAIN(TerminalServerTest)
#include "tst_terminal_server.moc"
