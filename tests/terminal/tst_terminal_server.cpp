// The remote terminal server on its own: no terminal window is ever created here.
#include "ServerFixture.h"
#include "TerminalFixture.h"

#include <vexa/core/Credential.h>
#include <vexa/terminal/Server.h>

#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/NetManager.h>
#include <vexa/core/VersionManager.h>

#include <QApplication>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using Client = TerminalTestClient;

namespace {

/// A command that only pushes messages.
class PushCommand : public vexa::BaseCommand {
public:
    PushCommand()
        : BaseCommand(QStringLiteral("pusher")) {}
    void push(const QString& text) { emit message(text); }

protected:
    bool execute(vexa::ModuleObject*, const QString&) override { return true; }
};

QByteArray marked(const char* text) {
    return QByteArray(text) + endMarker();
}

} // namespace

class TerminalServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesAndRouting();
    void connectLogNamesThePeer();
    void framing_data();
    void framing();
    void sessionsAreSeparate();
    void waitAnswersTheClient();
    void helloAnswersTheClient();
    void messagesReachEveryClient();
    void rootIsPerClient();
    void suBrakeHoldsForThePeer();
    void filesOutsideTheWorkspace();
    void closedClientsAreFreed();
    void nonReadingClientIsDropped();
    void badInput();
    void manyClients();
    void startFailures();

private:
    std::unique_ptr<Client> connectClient();
    Server m_server;
    PushCommand* m_pusher = nullptr;
    std::unique_ptr<Client> m_c0;
    std::unique_ptr<Client> m_c1;
};

std::unique_ptr<Client> TerminalServerTest::connectClient() {
    const int before = m_server.clientCount();
    auto client = std::make_unique<Client>(m_server.port());
    [&] { QTRY_COMPARE_WITH_TIMEOUT(m_server.clientCount(), before + 1, 10000); }();
    return client;
}

void TerminalServerTest::initTestCase() {
    m_pusher = new PushCommand;
    QVERIFY(vexa::command()->regist(m_pusher));
    QVERIFY(m_server.start(0));
    QVERIFY(m_server.isListening());
    QCOMPARE(vexa::ver(QStringLiteral("vexa.server")), 2);
    m_c0 = connectClient();
    m_c1 = connectClient();
    QCOMPARE(vexa::net().names(), (QStringList{QStringLiteral("socket0"), QStringLiteral("socket1")}));
    vexa::m()
        .regist(this, QStringLiteral("vexa.profile.root"))
        ->append(this, QStringLiteral("eng"))
        ->set(this, vexa::Credential::digest(QStringLiteral("eng"), QStringLiteral("pw")));
    vexa::ModuleObject* srv = vexa::m().regist(this, QStringLiteral("srv"));
    srv->set(this, QStringLiteral("a"), 1, true);
    srv->set(this, QStringLiteral("b.x"), 2, true);
}

void TerminalServerTest::cleanupTestCase() {
    // The server ran every line without a window.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TerminalServerTest::namesAndRouting() {
    m_c1->send("help\r");
    const QByteArray help = m_c1->answer();
    QVERIFY(help.startsWith("usage of termial:\n\r  hello"));
    QVERIFY(help.endsWith("\r" + endMarker()));
    QCOMPARE(help.count(endMarker()), 1);
    // Every line of help is one "\r"-ended piece: the title, 21 commands, the separator, the outside
    // commands.
    QCOMPARE(help.count('\r') - 1, 1 + 21 + 1 + vexa::command()->keys().size());
    // The other client gets nothing of it.
    QTest::qWait(100);
    QCOMPARE(m_c0->received, QByteArray());
}

void TerminalServerTest::connectLogNamesThePeer() {
    LogCapture log;
    std::unique_ptr<Client> client = connectClient();
    QTRY_COMPARE(log.matching(QStringLiteral("connected as: socket")).size(), 1);
    QTRY_VERIFY(client->socket.state() == QAbstractSocket::ConnectedState);
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(client->socket.localPort());
    QVERIFY2(log.matching(QStringLiteral("connected as: socket"))
                 .first()
                 .contains(QStringLiteral("<vexa.server> client %1 connected as: socket").arg(peer)),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
}

void TerminalServerTest::framing_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty parts run as empty lines") << QByteArray("\r\r\r") << endMarker();
    QTest::newRow("prompt after m") << QByteArray("m\r") << marked("\n>\r");
    QTest::newRow("several lines, one marker")
        << QByteArray("m srv\rg\rnope\r") << marked("\nsrv>\rtype: [], value: []\runknown command: nope\r");
    QTest::newRow("last line without carriage return")
        << QByteArray("m\rc srv\rc b\rls") << marked("\n>\r\nsrv>\r\nsrv.b>\rx\r");
    // A long line waits long enough for its rest even on a slow machine.
    QTest::newRow("line cut in two sends")
        << QByteArray("m ") + QByteArray(70000, ' ') + QByteArray("srv|.b\r") << marked("\nsrv.b>\r");
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\r")
                                   << marked("unknown command: \xef\xbf\xbd\xef\xbf\xbd\r");
    // A NUL is a bad character inside its line, not the end of the read.
    static const char withNul[] = "m srv\rls\rls\0junk\rls\rls\r";
    QTest::newRow("NUL byte") << QByteArray(withNul, sizeof withNul - 1)
                              << marked("\nsrv>\ra\t b\runknown command: ls\xef\xbf\xbdjunk\ra\t b\ra\t b\r");
}

void TerminalServerTest::framing() {
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, answer);
    const QList<QByteArray> sends = block.split('|');
    for (int i = 0; i < sends.size(); ++i) {
        if (i > 0)
            QTest::qWait(20);
        m_c0->send(sends.at(i));
    }
    QCOMPARE(m_c0->answer(), answer);
    QTest::qWait(100);
    QCOMPARE(m_c0->received, QByteArray());
}

void TerminalServerTest::sessionsAreSeparate() {
    // Each session starts at the root and keeps its own path.
    std::unique_ptr<Client> fresh = connectClient();
    m_c0->send("m srv.b\r");
    QCOMPARE(m_c0->answer(), marked("\nsrv.b>\r"));
    m_c1->send("m srv\rc a\r");
    QCOMPARE(m_c1->answer(), marked("\nsrv>\r\nsrv.a>\r"));
    fresh->send("p\r");
    QCOMPARE(fresh->answer(), marked("pmobj not exists\r\n>\r"));
    m_c0->send("ls\r");
    QCOMPARE(m_c0->answer(), marked("x\r"));
    m_c1->send("g\r");
    QCOMPARE(m_c1->answer(), marked("type: [int], value: [1]\r"));
    // A local session is not moved by any of them.
    SessionProbe local;
    QCOMPARE(local.session.currentPath(), QString());
    m_c0->send("m\r");
    m_c1->send("m\r");
    m_c0->answer();
    m_c1->answer();
}

void TerminalServerTest::waitAnswersTheClient() {
    // The lines behind a client's wait run later, answer that client, and its one end marker follows them.
    QElapsedTimer clock;
    clock.start();
    m_c0->send("wait 300\rm srv\rls\r");
    m_c1->send("g\r");
    QCOMPARE(m_c1->answer(), marked("type: [], value: []\r"));
    QTest::qWait(50);
    QCOMPARE(m_c0->received, QByteArray());
    QCOMPARE(m_c0->answer(), marked("\nsrv>\ra\t b\r"));
    QVERIFY(clock.elapsed() >= 290);
    QTest::qWait(100);
    QCOMPARE(m_c0->received, QByteArray());

    // A block that arrives while the wait runs is cached behind it and answered in order; the markers of
    // both blocks follow the answers (one marker when the network joined the two sends).
    m_c0->send("wait 200\rg\r");
    QTest::qWait(20);
    m_c0->send("m\r");
    QByteArray both = m_c0->answer();
    QTest::qWait(100);
    both += m_c0->received;
    m_c0->received.clear();
    const int markers = both.count(endMarker());
    QVERIFY2(markers == 1 || markers == 2, both.constData());
    QCOMPARE(both, QByteArray("type: [], value: []\r\n>\r") + endMarker().repeated(markers));
}

void TerminalServerTest::helloAnswersTheClient() {
    m_c1->send("hello\rhello engineer\r");
    const QList<QByteArray> lines = m_c1->answer().split('\r');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("Vexa Terminal ") + vexa::versionText().toUtf8());
    QVERIFY(!lines.at(1).isEmpty());
    QCOMPARE(lines.at(2) + '\r', endMarker());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TerminalServerTest::messagesReachEveryClient() {
    SessionProbe local;
    m_pusher->push(QStringLiteral("pushed"));
    QTRY_COMPARE_WITH_TIMEOUT(m_c0->received, QByteArray("pushed\r"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_c1->received, QByteArray("pushed\r"), 10000);
    // While clients exist, a local session hears nothing of it.
    QCOMPARE(local.lines, QStringList());
    m_pusher->push(QString());
    QTest::qWait(50);
    QCOMPARE(m_c0->received, QByteArray("pushed\r"));
    m_c0->received.clear();
    m_c1->received.clear();
}

void TerminalServerTest::rootIsPerClient() {
    // Root in a local session does not carry over to clients.
    SessionProbe local;
    QCOMPARE(local.run(QStringLiteral("su -user=eng -passwd=pw")), QStringLiteral("login to root user"));
    m_c0->send("process -w /bin/echo x\r");
    QCOMPARE(m_c0->answer(), marked("Permission denied\r"));

    // A client's own su applies to it alone.
    m_c0->send("su -user=eng -passwd=pw\rprocess -w /bin/echo a\\ b\r");
    QCOMPARE(m_c0->answer(), marked("login to root user\ra b\n\r"));
    m_c1->send("process -w /bin/echo x\r");
    QCOMPARE(m_c1->answer(), marked("Permission denied\r"));

    // A client never gets a dialog; its logout leaves the others as they are.
    m_c1->send("su\r");
    QCOMPARE(m_c1->answer(), marked("empty user or password\r"));
    m_c0->send("su\r");
    QCOMPARE(m_c0->answer(), marked("root user logout\r"));
    QVERIFY(local.session.isRoot());

    // Lines cached behind a client's wait keep that client's rights and answer it.
    m_c1->send("wait 50\rprocess -w /bin/echo late\r");
    QCOMPARE(m_c1->answer(), marked("Permission denied\r"));
}

// The brake on wrong credentials holds for the peer: a fresh connection per guess gains nothing.
void TerminalServerTest::suBrakeHoldsForThePeer() {
    const int clients = m_server.clientCount();
    {
        std::unique_ptr<Client> guesser = connectClient();
        guesser->send("su -user=eng -passwd=wrong\r");
        QCOMPARE(guesser->answer(), marked("incorrect password attempts\r"));
    }
    // The guesser is gone before the next connection comes.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.clientCount(), clients, 10000);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Client> again = connectClient();
    again->send("su -user=eng -passwd=pw\rg\r");
    QCOMPARE(again->answer(), marked("login to root user\rtype: [], value: []\r"));
    QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
    again->send("su\r");
    again->answer();

    // Ten guesses on ten fresh connections at once are not answered at once.
    std::vector<std::unique_ptr<Client>> guessers;
    for (int i = 0; i < 10; ++i) {
        guessers.push_back(connectClient());
        guessers.back()->send("su -user=eng -passwd=guess" + QByteArray::number(i) + '\r');
    }
    QTest::qWait(1500);
    int answered = 0;
    for (const auto& guesser : guessers)
        answered += guesser->received.count("incorrect password attempts");
    QVERIFY2(answered <= 2, qPrintable(QString::number(answered)));

    // Clients that leave while braked are dropped; nothing is written to their closed sockets.
    LogCapture log;
    for (const auto& guesser : guessers)
        guesser->socket.abort();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.clientCount(), 3, 10000);
    QTest::qWait(200);
    QCOMPARE(log.matching(QStringLiteral("bytes dropped")), QStringList());
    // The right credential, once the brake let go, sets it back for the next tests.
    again->send("su -user=eng -passwd=pw\r");
    QCOMPARE(again->answer(1, 40000), marked("login to root user\r"));
    again->send("su\r");
    again->answer();
}

// A remote client without root reaches files only inside the workspace, the folder the program runs in.
void TerminalServerTest::filesOutsideTheWorkspace() {
    QTemporaryDir outside;
    QTemporaryDir workspace;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workspace.path()));
    QVERIFY(QFile::link(outside.path(), workspace.filePath(QStringLiteral("out"))));
    QVERIFY(::mkfifo(QFile::encodeName(workspace.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("root:x:0:0:secret\n");
    secret.close();
    QFile self(workspace.filePath(QStringLiteral("self.sh")));
    QVERIFY(self.open(QIODevice::WriteOnly));
    self.write("sh self.sh\n");
    self.close();

    const QByteArray absolute = outside.filePath(QStringLiteral("x.xml")).toUtf8();
    const QByteArray dotted = "../" + QFileInfo(outside.path()).fileName().toUtf8() + "/x.xml";
    struct Case {
        QByteArray line;
        QByteArray said;
    };
    const QList<Case> refused{
        {"export XML -p=" + absolute, "outside the workspace"},
        {"export XML -p=" + dotted, "outside the workspace"},
        {"export XML -p=out/x.xml", "outside the workspace"},
        {"import JSON -p=out/secret.txt", "outside the workspace"},
        {"sh " + outside.filePath(QStringLiteral("secret.txt")).toUtf8(), "outside the workspace"},
        {"sh fifo", "is not a regular file"},
    };
    for (const Case& c : refused) {
        m_c1->send(c.line + '\r');
        const QByteArray answer = m_c1->answer();
        QVERIFY2(answer.contains(c.said) && !answer.contains("root:x"), answer.constData());
    }
    QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("x.xml"))));
    // Inside the workspace it works; a script that runs itself stops at the bound.
    m_c1->send("export XML -p=inside.xml\r");
    QVERIFY(m_c1->answer().contains("succeed"));
    QVERIFY(QFile::exists(workspace.filePath(QStringLiteral("inside.xml"))));
    m_c1->send("sh self.sh\r");
    QVERIFY(m_c1->answer().contains("deeper than"));
    QVERIFY(QDir::setCurrent(before));
}

void TerminalServerTest::closedClientsAreFreed() {
    // Those of the tests before have gone; only the two long-lived clients remain.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.clientCount(), 2, 10000);
    const int clients = m_server.clientCount();
    const QStringList names = vexa::net().names();
    QCOMPARE(names, (QStringList{QStringLiteral("socket0"), QStringLiteral("socket1")}));
    LogCapture log;
    for (int i = 0; i < 300; ++i) {
        Client client(m_server.port());
        QVERIFY(client.socket.waitForConnected(10000));
        // Some leave in the middle of a wait, with lines cached for them.
        client.send(i % 3 == 0 ? QByteArray("wait 100\rls\r") : QByteArray("m srv\r"));
        if (i % 3 != 0)
            QCOMPARE(client.answer(), marked("\nsrv>\r"));
        client.socket.abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server.clientCount(), clients, 10000);
    QCOMPARE(vexa::net().names(), names);
    QTest::qWait(250); // the waits of those that left run out
    QCOMPARE(log.matching(QStringLiteral("bytes dropped")), QStringList());
    QCOMPARE(log.matching(QStringLiteral("connected as: socket")).size(), 300);
}

void TerminalServerTest::nonReadingClientIsDropped() {
    Server server;
    server.setMaxUnsentBytes(256 * 1024);
    QVERIFY(server.start(0));
    LogCapture log;
    Client reader(server.port());
    // Nobody reads this socket, and Qt stops taking bytes off the system once its small buffer is full.
    QTcpSocket stuck;
    stuck.setReadBufferSize(1024);
    stuck.connectToHost(QHostAddress::LocalHost, server.port());
    QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 2, 10000);
    QByteArray block;
    for (int i = 0; i < 4000; ++i)
        block += "help -d\r";
    stuck.write(block);
    QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, 30000);
    QTRY_COMPARE(log.matching(QStringLiteral("does not read its output")).size(), 1);
    // The others are served as before.
    reader.send("m srv\r");
    QCOMPARE(reader.answer(), marked("\nsrv>\r"));
}

void TerminalServerTest::badInput() {
    // One line of 10 MB, which the network delivers in many pieces, is one line.
    const QByteArray big(10 * 1024 * 1024, 'x');
    m_c1->send(big + '\r');
    const QByteArray answer = m_c1->answer(1, 60000);
    QCOMPARE(answer.size(), 17 + big.size() + 1 + endMarker().size());
    QVERIFY(answer.startsWith("unknown command: xxx"));
    QVERIFY(answer.endsWith("x\r" + endMarker()));

    // 100 000 empty lines print nothing but end markers.
    m_c1->send(QByteArray(100000, '\r'));
    const QByteArray empties = m_c1->answer(1, 60000);
    QVERIFY(empties.size() >= endMarker().size());
    QCOMPARE(QByteArray(empties).replace(endMarker(), ""), QByteArray());

    // A client that goes away in the middle of a block harms nobody.
    {
        Client leaving(m_server.port());
        QTRY_VERIFY_WITH_TIMEOUT(leaving.socket.state() == QAbstractSocket::ConnectedState, 10000);
        leaving.send("help\rhelp\rwait 1\rhel");
        leaving.socket.abort();
    }
    QTest::qWait(200);
    m_c1->answer(0, 0); // drop stray markers of the empties
    m_c0->send("m srv\r");
    QCOMPARE(m_c0->answer(), marked("\nsrv>\r"));

    // Data from no client runs nothing.
    LogCapture log;
    m_server.handleCommand("m vexa.terminal\r");
    QCOMPARE(log.matching(QStringLiteral("<vexa.server> no socket for")).size(), 1);
    m_c0->send("m\r");
    QCOMPARE(m_c0->answer(), marked("\n>\r"));
}

void TerminalServerTest::manyClients() {
    vexa::ModuleObject* many = vexa::m(QStringLiteral("srv"))->append(this, QStringLiteral("many"));
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 50; ++i) {
        many->append(this, QStringLiteral("k%1").arg(i))->set(this, i);
        clients.push_back(std::make_unique<Client>(m_server.port()));
    }
    for (auto& client : clients)
        QTRY_VERIFY_WITH_TIMEOUT(client->socket.state() == QAbstractSocket::ConnectedState, 10000);
    // All at once: each moves to its own node, then reads its value there.
    for (int i = 0; i < 50; ++i)
        clients[size_t(i)]->send(QStringLiteral("m srv.many.k%1\r").arg(i).toUtf8());
    for (int i = 0; i < 50; ++i)
        QCOMPARE(clients[size_t(i)]->answer(),
                 QStringLiteral("\nsrv.many.k%1>\r").arg(i).toUtf8() + endMarker());
    for (int i = 0; i < 50; ++i)
        clients[size_t(i)]->send("g\r");
    for (int i = 0; i < 50; ++i)
        QCOMPARE(clients[size_t(i)]->answer(),
                 QStringLiteral("type: [int], value: [%1]\r").arg(i).toUtf8() + endMarker());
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
