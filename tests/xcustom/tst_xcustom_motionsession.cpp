// The hold-to-run session without widgets: against the virtual controller program, the robot moves only
// between press and letting go, whichever way it is let go; against a scripted peer, the refusals of the
// controller (a stop refused or left unanswered, a refused step, a lost connection, a module it will not
// load) reach the operator in words at once, and an unconfirmed stop is sent again until it is confirmed.

#include "FakePeer.h"
#include "JogFixture.h"
#include "ServiceFixture.h"

#include <xcustom/MotionSession.h>

#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <xcustom/ControllerAnswers.h>

#include <atomic>
#include <cmath>
#include <optional>

using vx::Node;

namespace {

constexpr double Degree = M_PI / 180.0;
/// The client's wait for an answer in the scripted cell: short, so a silent peer costs little.
constexpr int AnswerTimeoutMs = 300;
const QString Lost = QStringLiteral("connection to the controller was lost");
const QString Unconfirmed = QStringLiteral("did not confirm the stop");

/// A point of the document at J1 60 degrees, the other joints at 0.
std::unique_ptr<Node> sidePoint() {
    auto point = std::make_unique<Node>(QStringLiteral("side"));
    point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"trans":[0.5,0,0.6],"rot":[0,0,0],
                                                              "conf":[0,0,0,0],"near":[0,0,0,0,0,0]})")
                                       .object());
    point->r(QStringLiteral("near.#0"))->set(nullptr, 60 * Degree);
    return point;
}

MotionSession::Choice jointChoice() {
    MotionSession::Choice choice;
    choice.speed = QStringLiteral("v100");
    return choice;
}

/// Prepares \a session for \a choice, which never holds the thread, and waits for the controller's
/// answers; whether the motion can start.
bool prepareAndWait(MotionSession* session, const MotionSession::Choice& choice) {
    session->prepare(choice);
    if (!QTest::qWaitFor([session] { return !session->isPreparing(); }, 5000))
        return false;
    return session->isPrepared();
}

/*!
 * What the scripted controller answers to \a key (a command, or the key read): nothing for the peer's
 * default (0 for a command, the request echoed otherwise), an undefined value to stay silent.
 */
using Answers = std::function<std::optional<QJsonValue>(const QString& key)>;

PeerReply answer(const QJsonObject& request, const Answers& answers) {
    PeerReply reply;
    if (request.contains(QStringLiteral("vexa"))) {
        reply.chunks.append(FakePeer::handshake({QStringLiteral("sys.posture"), QStringLiteral("data.var")},
                                                {QStringLiteral("project.reload")}));
        return reply;
    }
    for (const char* name : {"g", "s", "c"}) {
        const QString section = QLatin1String(name);
        const QJsonObject asked = request.value(section).toObject();
        if (asked.isEmpty())
            continue;
        const QString key = asked.constBegin().key();
        std::optional<QJsonValue> value = answers ? answers(key) : std::nullopt;
        if (!value && section == QLatin1String("c"))
            value = QJsonValue(0);
        if (!value && key == QLatin1String("sys.toolset"))
            value = QJsonValue(QJsonObject{{QStringLiteral("key"), QStringLiteral("tool0")}});
        if (!value) {
            reply.chunks.append(FakePeer::echo(request));
        } else if (!value->isUndefined()) {
            reply.chunks.append(FakePeer::frame({{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                                 {section, QJsonObject{{key, *value}}}}));
        }
        return reply;
    }
    return reply;
}

/// A scripted controller and a client connected to it.
struct ScriptedCell {
    FakePeer peer;
    ServicePtr service;

    bool start(const Answers& answers) {
        peer.setResponder([answers](const QJsonObject& request) { return answer(request, answers); });
        service = makeService();
        service->mobj()->set(nullptr, QStringLiteral("timeout"), AnswerTimeoutMs);
        triggerConnect(service.get(), peer.port());
        return QTest::qWaitFor([this] { return service->isConnected(); }, ConnectTimeoutMs);
    }

    /// How many requests for the command \a key the controller got.
    int commands(const QString& key) const {
        int count = 0;
        for (const QJsonObject& request : peer.received())
            count += request.value(QStringLiteral("c")).toObject().contains(key) ? 1 : 0;
        return count;
    }
};

/// The virtual controller and a client, taken down with the client's lifecycle.
struct VirtualCell {
    QObject owner;
    fixture::JogController controller;

    ~VirtualCell() {
        if (controller.service) {
            controller.service->startDetach();
            delete controller.service;
        }
        vexa::m().rootMobj()->remove(nullptr, QStringLiteral("xservice"));
    }
};

} // namespace

class TestXCustomMotionSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void movesOnlyWhileHeld_data();
    void movesOnlyWhileHeld();
    void unconfirmedStopIsToldAndSentAgain_data();
    void unconfirmedStopIsToldAndSentAgain();
    void controllerEndsTheHold_data();
    void controllerEndsTheHold();
    void refusedPreparations_data();
    void refusedPreparations();
    void frozenWindowStopsTheRobot();
    void pointerComesBack();

private:
    MorlanGrammar* m_grammar = nullptr;
    QTemporaryDir m_dir;
};

void TestXCustomMotionSession::initTestCase() {
    qRegisterMetaType<vx::Node*>("vx::Node*");
    m_grammar = new MorlanGrammar(this);
    vx::grammar::setActiveGrammar(m_grammar);
}

void TestXCustomMotionSession::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
}

void TestXCustomMotionSession::movesOnlyWhileHeld_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("words"); // what the operator is told; empty: nothing
    QTest::newRow("release") << "release" << QString();
    QTest::newRow("leave (the dialog closes)") << "leave" << QString();
    QTest::newRow("destroyed (the program quits)") << "destroy" << QString();
    QTest::newRow("the connection drops") << "disconnect" << Lost;
}

void TestXCustomMotionSession::movesOnlyWhileHeld() {
    QFETCH(QString, how);
    QFETCH(QString, words);

    VirtualCell cell;
    QVERIFY(cell.controller.start(&cell.owner));
    XService* client = cell.controller.service;
    auto joints = [&cell] { return cell.controller.joints(&cell.owner); };
    auto standsStill = [&joints](int ms) {
        const QList<double> before = joints();
        QTest::qWait(ms);
        return joints() == before;
    };

    std::unique_ptr<Node> point = sidePoint();
    const QString temp = cell.controller.dir.filePath(QStringLiteral("_xctemp.mod"));
    QPointer<MotionSession> session = new MotionSession(client, point->name(), point.get(), temp);
    QSignalSpy refused(session.data(), &MotionSession::refused);
    QSignalSpy postures(session.data(), &MotionSession::postureChanged);
    QVERIFY(prepareAndWait(session, jointChoice()));
    QVERIFY(QFile::exists(temp));
    // The controller reads the motion program as any file written here, whatever user it runs as.
    QVERIFY(QFileInfo(temp).permissions().testFlag(QFileDevice::ReadOther));
    QCOMPARE(QDir(cell.controller.dir.path()).entryList({QStringLiteral("_xctemp.mod.*")}), QStringList());

    // Nothing moves before the press.
    const QList<double> before = joints();
    QVERIFY(standsStill(200));
    QVERIFY(session->press());
    QVERIFY(session->isMoving());
    QTRY_VERIFY(joints().at(0) > before.at(0) + 0.5 * Degree);
    QTRY_VERIFY(!postures.isEmpty()); // the monitor reads on its own while the robot moves

    QTimer* monitor = session->findChild<QTimer*>(QStringLiteral("monitor"));
    if (how == QLatin1String("release")) {
        session->release();
    } else if (how == QLatin1String("leave")) {
        session->leave();
    } else if (how == QLatin1String("destroy")) {
        delete session.data();
    } else {
        client->mobj()->r(QStringLiteral("trigger.disconnect"))->trigger(nullptr);
        QTRY_VERIFY(!session->isMoving());
        client->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), fixture::JogController::TimeoutMs);
    }
    QVERIFY(standsStill(200));
    QVERIFY2(joints().at(0) < 59 * Degree, "the motion ran to its end although let go");
    if (session) {
        QVERIFY(!session->isMoving());
        QVERIFY(!session->isStopPending());
        // The monitor reads on for a moment after the stop, then rests.
        QTRY_VERIFY(!monitor->isActive());
    }
    QCOMPARE(QFile::exists(temp), how == QLatin1String("release") || how == QLatin1String("disconnect"));
    if (words.isEmpty()) {
        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toString()));
    } else {
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.at(0).at(0).toString().contains(words), qPrintable(refused.at(0).at(0).toString()));
    }
    delete session.data();
}

void TestXCustomMotionSession::unconfirmedStopIsToldAndSentAgain_data() {
    QTest::addColumn<bool>("silent"); // the first stop is left unanswered, else refused
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said"); // the code in the operator's words
    QTest::newRow("refused once") << false << -4 << "the controller is busy";
    QTest::newRow("unanswered once") << true << int(XService::TimeoutCode) << "did not answer in time";
}

void TestXCustomMotionSession::unconfirmedStopIsToldAndSentAgain() {
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(QString, said);

    auto stops = std::make_shared<std::atomic<int>>(0);
    ScriptedCell cell;
    QVERIFY(cell.start([stops, silent, code](const QString& key) -> std::optional<QJsonValue> {
        if (key != QLatin1String("project.stop"))
            return std::nullopt;
        if ((*stops)++ > 0)
            return QJsonValue(0);
        return silent ? QJsonValue(QJsonValue::Undefined) : QJsonValue(code);
    }));
    std::unique_ptr<Node> point = sidePoint();
    MotionSession session(cell.service.get(), point->name(), point.get(),
                          m_dir.filePath(QStringLiteral("_xctemp.mod")));
    QSignalSpy refused(&session, &MotionSession::refused);
    QSignalSpy confirmed(&session, &MotionSession::stopConfirmed);
    QVERIFY(prepareAndWait(&session, jointChoice()));
    QVERIFY(session.press());

    session.release();
    // Told before release() returns, with the controller's code.
    QCOMPARE(refused.count(), 1);
    const QString told = refused.at(0).at(0).toString();
    QVERIFY2(told.contains(Unconfirmed) && told.contains(said), qPrintable(told));
    QVERIFY(!session.isMoving());
    QVERIFY(session.isStopPending());
    // Nothing starts while the controller has not confirmed a stop.
    const int steps = cell.commands(QStringLiteral("project.hold"));
    QVERIFY(!session.press());
    QCOMPARE(refused.count(), 2);
    QVERIFY(!session.isMoving());

    QTRY_COMPARE(confirmed.count(), 1);
    QVERIFY(!session.isStopPending());
    QCOMPARE(cell.commands(QStringLiteral("project.stop")), 2);
    QCOMPARE(cell.commands(QStringLiteral("project.hold")), steps);
    QVERIFY(!session.findChild<QTimer*>(QStringLiteral("stopRetry"))->isActive());
    // Confirmed, so the next press moves again.
    QVERIFY(session.press());
    session.release();
    QCOMPARE(refused.count(), 2);
}

void TestXCustomMotionSession::controllerEndsTheHold_data() {
    QTest::addColumn<QString>("nextAnswer"); // the answer to the step: "ok" or a refusal code
    QTest::addColumn<bool>("refuseStops");   // every stop refused
    QTest::addColumn<bool>("dropConnection");
    QTest::addColumn<QStringList>("words"); // told in this order
    QTest::newRow("the step refused")
        << "-7" << false << false << QStringList{QStringLiteral("The robot does not move: the power is off")};
    QTest::newRow("the step refused in auto mode")
        << "-8" << false << false
        << QStringList{QStringLiteral("The robot does not move: the controller is not in manual mode")};
    QTest::newRow("the connection lost while moving") << "ok" << false << true << QStringList{Lost};
    QTest::newRow("the connection lost while a stop is unconfirmed")
        << "ok" << true << true << QStringList{Unconfirmed, Lost};
}

void TestXCustomMotionSession::controllerEndsTheHold() {
    QFETCH(QString, nextAnswer);
    QFETCH(bool, refuseStops);
    QFETCH(bool, dropConnection);
    QFETCH(QStringList, words);

    ScriptedCell cell;
    QVERIFY(cell.start([nextAnswer, refuseStops](const QString& key) -> std::optional<QJsonValue> {
        if (key == QLatin1String("project.hold") && nextAnswer != QLatin1String("ok"))
            return QJsonValue(nextAnswer.toInt());
        if (key == QLatin1String("project.stop") && refuseStops)
            return QJsonValue(-4);
        return std::nullopt;
    }));
    std::unique_ptr<Node> point = sidePoint();
    MotionSession session(cell.service.get(), point->name(), point.get(),
                          m_dir.filePath(QStringLiteral("_xctemp.mod")));
    QSignalSpy refused(&session, &MotionSession::refused);
    QVERIFY(prepareAndWait(&session, jointChoice()));
    session.press();
    if (refuseStops) {
        session.release();
        QVERIFY(session.isStopPending());
        QTRY_VERIFY(cell.commands(QStringLiteral("project.stop")) >= 3); // sent again, and again
    }
    if (dropConnection) {
        cell.peer.closeClient();
        QTRY_VERIFY(!cell.service->isConnected());
    }
    QTRY_COMPARE(refused.count(), words.size());
    for (int i = 0; i < words.size(); ++i)
        QVERIFY2(refused.at(i).at(0).toString().contains(words.at(i)),
                 qPrintable(refused.at(i).at(0).toString()));
    QVERIFY(!session.isMoving());
    QVERIFY(!session.isStopPending());
    QVERIFY(!session.findChild<QTimer*>(QStringLiteral("stopRetry"))->isActive());
    if (!dropConnection)
        QVERIFY(cell.commands(QStringLiteral("project.stop")) >= 1);
    else
        QVERIFY(!session.findChild<QTimer*>(QStringLiteral("monitor"))->isActive());
}

void TestXCustomMotionSession::refusedPreparations_data() {
    QTest::addColumn<bool>("documented"); // the point is in the document, else the controller is asked
    QTest::addColumn<QString>("offsetX");
    QTest::addColumn<QString>("key"); // the request the controller refuses
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("written"); // the temporary module was written
    QTest::newRow("a point nowhere") << false << QString() << "data.var" << QJsonValue(-2)
                                     << "neither in the document nor in the controller" << false;
    QTest::newRow("an offset that is not a number")
        << true << "5,0,0\nMoveL far" << QString() << QJsonValue() << "The offset X is not a number" << false;
    QTest::newRow("a tool the controller does not name")
        << true << QString() << "sys.toolset" << QJsonValue(QJsonObject{{"key", "t0;x"}})
        << "did not name its current tool" << false;
    QTest::newRow("the module not loaded")
        << true << QString() << "project.reload" << QJsonValue(-4)
        << "The motion program was not loaded: the controller is busy" << true;
    QTest::newRow("the pointer refused") << true << QString() << "project.pp.routine" << QJsonValue(-1)
                                         << "The program pointer is not on the motion" << true;
    QTest::newRow("the module not writable")
        << true << QString() << QString() << QJsonValue() << "cannot be written" << false;
}

void TestXCustomMotionSession::refusedPreparations() {
    QFETCH(bool, documented);
    QFETCH(QString, offsetX);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, words);
    QFETCH(bool, written);

    ScriptedCell cell;
    QVERIFY(cell.start([key, value](const QString& asked) -> std::optional<QJsonValue> {
        if (asked == key)
            return value;
        return std::nullopt;
    }));
    std::unique_ptr<Node> point = sidePoint();
    const bool writable = QByteArray(QTest::currentDataTag()) != "the module not writable";
    const QString temp =
        m_dir.filePath(writable ? QStringLiteral("_xctemp.mod") : QStringLiteral("none/_xctemp.mod"));
    QFile::remove(temp);
    MotionSession session(cell.service.get(), point->name(), documented ? point.get() : nullptr, temp);
    QSignalSpy refused(&session, &MotionSession::refused);
    MotionSession::Choice choice = jointChoice();
    choice.joint = false;
    choice.offset = MotionSession::Offset::Xyz;
    choice.offsets = QStringList{offsetX, QString(), QString()};
    QVERIFY(!prepareAndWait(&session, choice));
    QCOMPARE(refused.count(), 1);
    QVERIFY2(refused.at(0).at(0).toString().contains(words), qPrintable(refused.at(0).at(0).toString()));
    QCOMPARE(QFile::exists(temp), written);
    QCOMPARE(cell.commands(QStringLiteral("project.reload")), written ? 1 : 0);
    // Nothing refused can be started.
    QVERIFY(!session.press());
    QCOMPARE(cell.commands(QStringLiteral("project.hold")), 0);
    session.leave();
    QVERIFY(!QFile::exists(temp));
}

// The program freezes with the button held (a stopped process, a stalled loop): the keep-alives stop, the
// controller stops the robot on its own, and when the program wakes the robot stays where it stood and the
// operator is told why.
void TestXCustomMotionSession::frozenWindowStopsTheRobot() {
    VirtualCell cell;
    QVERIFY(cell.controller.start(&cell.owner));
    cell.controller.ready(&cell.owner);
    XService* client = cell.controller.service;
    auto joints = [&cell] { return cell.controller.joints(&cell.owner); };
    std::unique_ptr<Node> point = sidePoint();
    const QString temp = cell.controller.dir.filePath(QStringLiteral("_xctemp.mod"));
    MotionSession session(client, point->name(), point.get(), temp);
    QSignalSpy refused(&session, &MotionSession::refused);
    MotionSession::Choice slow = jointChoice();
    slow.speed = QStringLiteral("v5");
    QVERIFY(prepareAndWait(&session, slow));
    const QList<double> before = joints();
    QVERIFY(session.press());
    QTRY_VERIFY(joints().at(0) > before.at(0) + 0.05 * Degree);

    QThread::msleep(1000); // frozen: no keep-alive, no event, for four times the controller's patience
    QTRY_VERIFY2(!refused.isEmpty(), "the operator is not told why the robot stopped");
    QVERIFY2(refused.at(0).at(0).toString().contains(QStringLiteral("stopped hearing from this window")),
             qPrintable(refused.at(0).at(0).toString()));
    QVERIFY(!session.isMoving());
    const QList<double> woke = joints();
    QTest::qWait(300);
    QCOMPARE(joints(), woke);
    session.leave();
}

// A prepared move-to holds the program pointer: while it does, a test run must refuse; when it ends, the
// pointer the program had goes back (the in-process driver cannot tell it: then the operator is told).
void TestXCustomMotionSession::pointerComesBack() {
    VirtualCell cell;
    QVERIFY(cell.controller.start(&cell.owner));
    XService* client = cell.controller.service;
    QFile module(cell.controller.dir.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.write("MODULE cell\nGLOBAL PROC main()\nENDPROC\nENDMODULE\n");
    module.close();
    Node reload(QStringLiteral("param"));
    reload.set(nullptr, QStringLiteral("path"), cell.controller.dir.path(), true);
    QVERIFY(!xcustom::failed(
        xcustom::commandResult(client->command(&cell.owner, QStringLiteral("project.reload"), &reload),
                               QStringLiteral("project.reload")),
        xcustom::Needs::Nothing));
    Node routine(QStringLiteral("routine"));
    routine.set(nullptr, QStringLiteral("path"), module.fileName(), true);
    routine.set(nullptr, QStringLiteral("func"), QStringLiteral("main"), true);
    QVERIFY(!xcustom::failed(
        xcustom::commandResult(client->command(&cell.owner, QStringLiteral("project.pp.routine"), &routine),
                               QStringLiteral("project.pp.routine")),
        xcustom::Needs::Nothing));
    auto pointer = [&] {
        return client->get(&cell.owner, QStringLiteral("project.pp"))
            ->c(QStringLiteral("routine"))
            ->getString();
    };
    const bool readable = pointer() == QLatin1String("main");

    std::unique_ptr<Node> point = sidePoint();
    auto* session = new MotionSession(client, point->name(), point.get(),
                                      cell.controller.dir.filePath(QStringLiteral("_xctemp.mod")));
    QSignalSpy cleared(session, &MotionSession::pointerCleared);
    QVERIFY(!MotionSession::anyPrepared());
    QVERIFY(prepareAndWait(session, jointChoice()));
    QVERIFY(MotionSession::anyPrepared());
    if (readable)
        QCOMPARE(pointer(), QString::fromLatin1(MotionSession::RoutineName));
    delete session; // the dialog closes
    QVERIFY(!MotionSession::anyPrepared());
    if (readable) {
        QTRY_COMPARE(pointer(), QStringLiteral("main"));
        QCOMPARE(cleared.count(), 0);
    } else {
        QCOMPARE(cleared.count(), 1);
    }
}

QTEST_GUILESS_MAIN(TestXCustomMotionSession)
#include "tst_xcustom_motionsession.moc"
