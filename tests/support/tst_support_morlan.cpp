// The morlan support adapter against a scripted driver: routing, the trigger table, answer codes and the
// binary records.
#include "SupportFixture.h"

#include <internal/MorlanRecords.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/MorlanSupporter.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtEndian>

#include <optional>

using vexa::ModuleObject;

namespace {

// Root of the adapter's morlan request and response nodes. The scripted driver and the tests build
// the hmicmd, event and manager paths from it.
const QString Morlan = QStringLiteral("xsupport.morlan");

// Shorthand for looking up a tree node by its full path.
ModuleObject* node(const QString& path) {
    return vexa::m(path);
}

/// What the scripted driver answers to a command request.
struct CommandAnswer {
    // Written to the response node itself, after cmd, ext and data. false leaves the request
    // unanswered, so the adapter takes its no-answer path.
    bool answered = true;
    // The cmd and ext put into the response; the rows in commandAnswerCodes_data show how the
    // adapter turns an error reply into a code.
    int cmd = 0;
    int ext = 0;
    // The answer record, for example a posture record or encoded doubles, which the adapter
    // decodes into child nodes.
    QByteArray data;
};

/// Stands in for the controller driver: records every request and answers from a script.
class ScriptedDriver : public QObject {
public:
    // One command request as the adapter wrote it: command number, ext and raw data bytes.
    struct Request {
        int cmd = 0;
        int ext = 0;
        QByteArray data;
    };
    // One manager call: the method path below manager.request (for example "coder.GetVar"), the
    // request node as JSON, and the supporter's sub-key at the moment of the call.
    struct Manager {
        QString method;
        QJsonValue request;
        QString subKey;
    };

    // Must be built after the adapter has started: it connects to nodes that exist by then, and it
    // walks the manager.request groups only once, so a method node added later is not watched.
    ScriptedDriver() {
        ModuleObject* command = node(Morlan + QLatin1String(".hmicmd.request"));
        // Every change of the command request is recorded first. Then, if a script is set, cmd,
        // ext and data are written and the response flag last, so the whole answer is in place by
        // the time the flag is set.
        connect(command, &ModuleObject::changed, this, [this, command] {
            commands.append({command->c(QStringLiteral("cmd"))->getInt(),
                             command->c(QStringLiteral("ext"))->getInt(),
                             command->c(QStringLiteral("data"))->get().toByteArray()});
            // With no script the request is only recorded, and the response node keeps whatever it
            // held before.
            if (!commandAnswer)
                return;
            ModuleObject* response = node(Morlan + QLatin1String(".hmicmd.response"));
            response->set(this, QStringLiteral("cmd"), commandAnswer->cmd, true);
            response->set(this, QStringLiteral("ext"), commandAnswer->ext, true);
            response->set(this, QStringLiteral("data"), commandAnswer->data, true);
            response->set(this, commandAnswer->answered);
        });
        ModuleObject* thinfilm = node(Morlan + QLatin1String(".event.request.thinfilm"));
        // Each change of the panel key node is recorded as "key:true" or "key:false", so a press
        // followed by a release leaves two entries.
        connect(thinfilm, &ModuleObject::changed, this, [this, thinfilm] {
            keys.append(thinfilm->c(QStringLiteral("key"))->getString() + QLatin1Char(':') +
                        QVariant(thinfilm->c(QStringLiteral("pressed"))->getBool()).toString());
        });
        ModuleObject* managerRoot = node(Morlan + QLatin1String(".manager.request"));
        // Two levels, group then method, which yields names such as "toolset.GetCurrent" used as
        // keys in managerAnswers.
        for (ModuleObject* group : managerRoot->cmobjs()) {
            for (ModuleObject* method : group->cmobjs()) {
                const QString name = method->fullName(managerRoot);
                connect(method, &ModuleObject::changed, this, [this, method, name] {
                    // The sub-key is read inside the change handler, so it shows what the
                    // supporter held while routing that request.
                    auto* supporter = qobject_cast<BaseSupporter*>(XSupport::supporter());
                    managers.append({name, method->exportToJson(true),
                                     supporter ? supporter->currentSubKey() : QString()});
                    // Only methods with a scripted answer get a response imported; any other call
                    // is recorded but left unanswered.
                    if (managerAnswers.contains(name))
                        node(Morlan + QLatin1String(".manager.response"))
                            ->importFromJson(this, managerAnswers.value(name), true, false);
                });
            }
        }
    }

    // Unset means command requests are recorded but not answered.
    std::optional<CommandAnswer> commandAnswer;
    QHash<QString, QJsonValue> managerAnswers;
    QList<Request> commands;
    QList<Manager> managers;
    QStringList keys;
};

// Uses the library's own encoder, so the expected bytes match the adapter's encoding by
// construction.
QByteArray doubles(const QVector<double>& values) {
    return vx::Internal::MorlanRecords::doubles(values);
}

// Lays out a posture record at fixed offsets: near and external from 0, zero fill to 100, trans in
// millimetres from 100, fill to 148, the quaternion from 148, then each conf as a little-endian
// qint32, and fill to 208 in all. Empty parts leave only zero fill.
QByteArray postureBytes(const QVector<double>& near, const QVector<double>& external,
                        const QVector<double>& transMm, const QVector<double>& quaternion,
                        const QVector<qint32>& conf) {
    QByteArray bytes = doubles(near) + doubles(external);
    bytes.append(QByteArray(100 - bytes.size(), '\0'));
    bytes += doubles(transMm);
    bytes.append(QByteArray(148 - bytes.size(), '\0'));
    bytes += doubles(quaternion);
    for (qint32 c : conf) {
        char raw[4];
        qToLittleEndian<qint32>(c, raw);
        bytes.append(raw, 4);
    }
    bytes.append(QByteArray(208 - bytes.size(), '\0'));
    return bytes;
}

QVector<double> numbers(const ModuleObject* list) {
    QVector<double> values;
    for (const ModuleObject* child : list->cmobjs())
        values.append(child->getDouble());
    return values;
}

// Unlike the helper in the driver test, the tolerance here is fixed at 1e-9.
bool near(const QVector<double>& a, const QVector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::fabs(a.at(i) - b.at(i)) > 1e-9)
            return false;
    }
    return true;
}

} // namespace

// Lets QVector<double> serve as a data column in postureRecord_data.
Q_DECLARE_METATYPE(QVector<double>)

class TstSupportMorlan : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void kind_data();
    void kind();
    void zorvaConnectsToTheConfiguredController();

    void getSubKeyWhileDisconnected();
    void managerRequests_data();
    void managerRequests();
    void commandAnswerCodes_data();
    void commandAnswerCodes();
    void postureRecord_data();
    void postureRecord();
    void calculations();
    void routineRecord_data();
    void routineRecord();
    void reloadSendsTaskAndPath_data();
    void reloadSendsTaskAndPath();
    void panelKeys_data();
    void panelKeys();
    void doneCommandsAnswerZero();
    void keysWithoutHandlerLeaveTheTargetCleared();
    void invalidTriggerInput();
    void missingDriver();
    void servedKeysAreAnnounced();
    void detachDropsSupporterAndGrammar();

private:
    // Starts the adapter with no kind configured, checks that it chose morlan, then builds the
    // scripted driver so its connections find the request nodes.
    void startMorlan();

    std::unique_ptr<SupportModules> m_modules;
    // Reset before the modules in cleanup, so its connections go away before the nodes they watch.
    std::unique_ptr<ScriptedDriver> m_driver;
};

// Only the modules are built here. The kind and zorva tests set tree nodes before starting the
// adapter themselves; the others call startMorlan.
void TstSupportMorlan::init() {
    m_modules = std::make_unique<SupportModules>();
}

void TstSupportMorlan::cleanup() {
    m_driver.reset();
    m_modules.reset();
}

void TstSupportMorlan::startMorlan() {
    m_modules->start();
    QVERIFY(qobject_cast<MorlanSupporter*>(XSupport::supporter()));
    m_driver = std::make_unique<ScriptedDriver>();
}

// ---- the kind -------------------------------------------------------------------------------------

void TstSupportMorlan::kind_data() {
    // The rows show the order: a configured type wins over a profiled one, which wins over the
    // zorva node, and with none of these the kind is morlan. The grammar follows the same order,
    // and an unknown name falls back to the kind's own; writes tells whether a MorlanGrammar is
    // active.
    QTest::addColumn<bool>("zorvaNode");
    QTest::addColumn<QString>("profiled");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("profiledGrammar");
    QTest::addColumn<QString>("configuredGrammar");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("writes");

    QTest::newRow("nothing: morlan") << false << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "morlan" << true;
    QTest::newRow("zorva node: zorva") << true << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "zorva" << false;
    QTest::newRow("configured zorva without the node") << false << ""
                                                       << "zorva"
                                                       << ""
                                                       << ""
                                                       << "zorva" << false;
    QTest::newRow("configured morlan over the node") << true << ""
                                                     << "morlan"
                                                     << ""
                                                     << ""
                                                     << "morlan" << true;
    QTest::newRow("profile morlan over the node") << true << "morlan"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "morlan" << true;
    QTest::newRow("profile zorva without the node") << false << "zorva"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "zorva" << false;
    QTest::newRow("configuration over profile") << false << "zorva"
                                                << "morlan"
                                                << ""
                                                << ""
                                                << "morlan" << true;
    // The program language apart from the transport: a TCP controller that runs morlan programs.
    QTest::newRow("zorva speaking morlan (profile)") << true << ""
                                                     << ""
                                                     << "morlan"
                                                     << ""
                                                     << "zorva" << true;
    // The configured grammar morlan wins over the profiled plain, even under the zorva transport.
    QTest::newRow("zorva speaking morlan (configuration)") << true << ""
                                                           << ""
                                                           << "plain"
                                                           << "morlan"
                                                           << "zorva" << true;
    // A plain grammar under the morlan kind: no MorlanGrammar, so compile yields nothing.
    QTest::newRow("morlan told plain") << false << ""
                                       << ""
                                       << ""
                                       << "plain"
                                       << "morlan" << false;
    // An unknown grammar name gives the zorva kind's own grammar, which is not a MorlanGrammar.
    QTest::newRow("unknown language: the kind's own") << true << ""
                                                      << ""
                                                      << ""
                                                      << "klingon"
                                                      << "zorva" << false;
}

void TstSupportMorlan::kind() {
    QFETCH(bool, zorvaNode);
    QFETCH(QString, profiled);
    QFETCH(QString, configured);
    QFETCH(QString, profiledGrammar);
    QFETCH(QString, configuredGrammar);
    QFETCH(QString, type);
    QFETCH(bool, writes);
    // The zorva node's mere presence at the root is what the kind choice reads.
    if (zorvaNode)
        vexa::m().regist(nullptr, QStringLiteral("zorva"));
    // Empty values are skipped, so an absent setting stays unregistered rather than registered as
    // an empty string.
    auto put = [](const char* path, const QString& value) {
        if (!value.isEmpty())
            vexa::m().regist(nullptr, QLatin1String(path))->set(nullptr, value);
    };
    put("vexa.profile.xsupport.type", profiled);
    put("vexa.cfg.xsupport.type", configured);
    put("vexa.profile.xsupport.grammar", profiledGrammar);
    put("vexa.cfg.xsupport.grammar", configuredGrammar);
    // Nothing listens here: the zorva kind's connection attempt fails at once.
    vexa::m().regist(nullptr, QStringLiteral("vexa.cfg.xsupport.port"))->set(nullptr, QStringLiteral("1"));

    // No supporter exists until start, so the kind is chosen from the nodes set just above.
    QCOMPARE(XSupport::supporter(), nullptr);
    m_modules->start();
    QCOMPARE(node(QStringLiteral("xsupport.type"))->getString(), type);
    BaseSupporter* supporter = XSupport::supporter();
    QVERIFY(supporter);
    // Whatever kind was chosen, the active grammar is the supporter's.
    QCOMPARE(vx::grammar::activeGrammar(), supporter->grammar());

    // The transport follows the kind, the program language the setting (else the kind's own).
    ModuleObject data(QStringLiteral("count"));
    // A data node of type int with value 3; compile turns it into "3" only under a MorlanGrammar
    // and into an empty string otherwise.
    data.set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    data.set(nullptr, QStringLiteral("value"), 3, true);
    QCOMPARE(bool(qobject_cast<MorlanSupporter*>(supporter)), type == QLatin1String("morlan"));
    QCOMPARE(bool(qobject_cast<MorlanGrammar*>(supporter->grammar())), writes);
    QCOMPARE(vx::grammar::compile(&data), writes ? QStringLiteral("3") : QString());
}

// A local TCP server stands in for the controller. Its port is configured before start, and the
// zorva kind must set up the service host and open a connection to it.
void TstSupportMorlan::zorvaConnectsToTheConfiguredController() {
    QTcpServer controller;
    QVERIFY(controller.listen(QHostAddress::LocalHost));
    vexa::m().regist(nullptr, QStringLiteral("zorva"));
    vexa::m()
        .regist(nullptr, QStringLiteral("vexa.cfg.xsupport.port"))
        ->set(nullptr, QString::number(controller.serverPort()));
    // The service's timeout node is set to 200 before start.
    m_modules->service()->mobj()->set(nullptr, QStringLiteral("timeout"), 200);
    m_modules->start();

    QCOMPARE(node(QStringLiteral("xservice.host.ip"))->getString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(node(QStringLiteral("xservice.host.port"))->getInt(), int(controller.serverPort()));
    // Waits up to 15000 ms for the adapter's connection attempt to arrive.
    QVERIFY(controller.waitForNewConnection(15000));
    // Requests go to the controller's service, not to a supporter.
    QVERIFY(node(QStringLiteral("xservice.proto.vexa.data"))->cmobjCount() == 0);
}

// ---- routing and the manager ----------------------------------------------------------------------

void TstSupportMorlan::getSubKeyWhileDisconnected() {
    // The scripted answer holds speed and other. Asked with the sub-key speed, only speed's
    // subtree comes back, in the service's data node for data.var.speed.
    startMorlan();
    m_driver->managerAnswers.insert(
        QStringLiteral("coder.GetVar"),
        QJsonObject{{QStringLiteral("speed"), QJsonObject{{QStringLiteral("value"), QStringLiteral("v100")}}},
                    {QStringLiteral("other"), 1}});

    ModuleObject* answer =
        m_modules->service()->get(this, QStringLiteral("data.var"), QStringLiteral("speed"));
    // The answer is the service's own data node for the sub-key, the same object dataNode returns.
    QCOMPARE(answer, m_modules->service()->dataNode(QStringLiteral("data.var.speed")));
    QCOMPARE(answer->c(QStringLiteral("value"))->getString(), QStringLiteral("v100"));
    QVERIFY(!answer->hasCmobj(QStringLiteral("other")));

    QCOMPARE(m_driver->managers.size(), 1);
    QCOMPARE(m_driver->managers.at(0).method, QStringLiteral("coder.GetVar"));
    QCOMPARE(m_driver->managers.at(0).subKey, QStringLiteral("speed"));
    // The sub-key goes out as the only member of the request, with a null value.
    QCOMPARE(m_driver->managers.at(0).request,
             QJsonValue(QJsonObject{{QStringLiteral("speed"), QJsonValue()}}));
    // The sub-key lives for one routing call; the trigger keeps no reference to the gone request.
    QCOMPARE(static_cast<BaseSupporter*>(XSupport::supporter())->currentSubKey(), QString());
    QVERIFY(!node(QStringLiteral("xsupport.trigger.g.data.var"))->hasValue());

    // Without a sub-key the whole answer arrives.
    answer = m_modules->service()->get(this, QStringLiteral("data.var"));
    // Without a sub-key the same scripted answer comes back whole, so other appears beside speed.
    QCOMPARE(answer->r(QStringLiteral("speed.value"))->getString(), QStringLiteral("v100"));
    QCOMPARE(answer->c(QStringLiteral("other"))->getInt(), 1);
}

// Maps each section (g for get, s for set) and data key to the manager method the adapter must
// call for it.
void TstSupportMorlan::managerRequests_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("method");

    QTest::newRow("g.sys.toolset") << "g"
                                   << "sys.toolset"
                                   << "toolset.GetCurrent";
    QTest::newRow("s.sys.toolset") << "s"
                                   << "sys.toolset"
                                   << "toolset.SetCurrent";
    QTest::newRow("g.data.var") << "g"
                                << "data.var"
                                << "coder.GetVar";
    QTest::newRow("s.data.var") << "s"
                                << "data.var"
                                << "coder.SetVar";
    QTest::newRow("g.data.toolset") << "g"
                                    << "data.toolset"
                                    << "toolset.GetToolset";
    QTest::newRow("s.data.toolset") << "s"
                                    << "data.toolset"
                                    << "toolset.SetToolset";
    QTest::newRow("g.device.io") << "g"
                                 << "device.io"
                                 << "io.GetSignalValue";
    QTest::newRow("s.device.io") << "s"
                                 << "device.io"
                                 << "io.SetSignalValue";
    QTest::newRow("g.config.io_signal") << "g"
                                        << "config.io_signal"
                                        << "io.GetSignalContent";
}

void TstSupportMorlan::managerRequests() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, method);
    startMorlan();
    // Every method gets the same answer, do1 = 0, so one check works for all rows.
    m_driver->managerAnswers.insert(method, QJsonObject{{QStringLiteral("do1"), 0}});
    // Left from an earlier request: the response is cleared before the request goes out.
    node(Morlan + QLatin1String(".manager.response"))->set(nullptr, QStringLiteral("stale"), 9, true);

    // A get asks for the whole key; a set writes do1 = 1 under the key.
    ModuleObject* answer = section == QLatin1String("g")
                               ? m_modules->service()->get(this, key)
                               : m_modules->service()->set(this, key, QStringLiteral("do1"), QVariant(1));
    QCOMPARE(m_driver->managers.size(), 1);
    QCOMPARE(m_driver->managers.at(0).method, method);
    if (section == QLatin1String("s")) {
        // The written value travels in the request node; the answer is the sub-key's.
        QCOMPARE(m_driver->managers.at(0).request, QJsonValue(QJsonObject{{QStringLiteral("do1"), 1}}));
        // The set answers with do1's value from the response, 0 here.
        QCOMPARE(answer->getInt(-1), 0);
    } else {
        QCOMPARE(answer->c(QStringLiteral("do1"))->getInt(-1), 0);
        // stale was put on the response before the request and must be gone from the answer.
        QVERIFY(!answer->hasCmobj(QStringLiteral("stale")));
    }
}

// ---- command requests -------------------------------------------------------------------------------

void TstSupportMorlan::commandAnswerCodes_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("ext");
    QTest::addColumn<int>("code");

    // Each row gives the driver's reply and the code the answer must carry. No reply gives -1; the
    // error replies with cmd 30 map ext 3, 1, 0 and -5 to -4, -2, -1 and -6.
    QTest::newRow("no answer") << false << 9 << 0 << -1;
    QTest::newRow("error ext 3") << true << 30 << 3 << -4;
    QTest::newRow("error ext 1") << true << 30 << 1 << -2;
    QTest::newRow("error ext 0") << true << 30 << 0 << -1;
    QTest::newRow("error ext -5") << true << 30 << -5 << -6;
}

void TstSupportMorlan::commandAnswerCodes() {
    QFETCH(bool, answered);
    QFETCH(int, cmd);
    QFETCH(int, ext);
    QFETCH(int, code);
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{answered, cmd, ext, QByteArray()};

    // sys.posture goes out as command 9, and the answer carries only the code.
    ModuleObject* answer = m_modules->service()->get(this, QStringLiteral("sys.posture"));
    QCOMPARE(m_driver->commands.size(), 1);
    QCOMPARE(m_driver->commands.at(0).cmd, 9);
    QCOMPARE(answer->get(), QVariant(code));
    QVERIFY(!answer->hasCmobj(QString()));
}

void TstSupportMorlan::postureRecord_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QVector<double>>("nearValues");
    QTest::addColumn<QVector<double>>("external");
    QTest::addColumn<QVector<double>>("trans");
    QTest::addColumn<QVector<double>>("rot");
    QTest::addColumn<QVector<double>>("conf");

    // Each row gives the raw record and the children it must decode into.
    const QVector<double> joints{0.1, -0.2, 0.3, -0.4, 0.5, -0.6};
    const QVector<double> axes{0, 0, 2.5e-6, 0, 0, 0};
    const QVector<double> zeros(6, 0.0);
    const QVector<double> q{0.5, 0.5, -0.5, 0.5};
    // trans goes out in millimetres and comes back in metres: 480, -12.5, 850 become 0.48,
    // -0.0125, 0.85.
    const QByteArray full = postureBytes(joints, axes, {480.0, -12.5, 850.0}, q, {1, -1, 0, 7});
    QTest::newRow("whole record") << full << joints << axes << QVector<double>{0.48, -0.0125, 0.85} << q
                                  << QVector<double>{1, -1, 0, 7};
    // Externals no larger than 1e-6 count as absent and the child is dropped, while the 2.5e-6 in
    // the whole record keeps it.
    QTest::newRow("all-zero externals")
        << postureBytes(joints, QVector<double>{0, 1e-6, -1e-6, 0, 0, 0}, {1000, 0, 0}, q, {0, 0, 0, 0})
        << joints << QVector<double>() << QVector<double>{1, 0, 0} << q << QVector<double>{0, 0, 0, 0};
    // 20 bytes hold two whole doubles and part of a third. Only 0.1 and -0.2 are read, and every
    // missing field takes its default: zero position, rotation 1,0,0,0 and zero configuration.
    QTest::newRow("short answer: identity rotation")
        << doubles(joints).left(20) << QVector<double>{0.1, -0.2, 0, 0, 0, 0} << QVector<double>()
        << QVector<double>{0, 0, 0} << QVector<double>{1, 0, 0, 0} << QVector<double>{0, 0, 0, 0};
    // An empty record still gives six zero joints and the same defaults.
    QTest::newRow("empty answer") << QByteArray() << zeros << QVector<double>() << QVector<double>{0, 0, 0}
                                  << QVector<double>{1, 0, 0, 0} << QVector<double>{0, 0, 0, 0};
    // 64 bytes past the 208 of the record are ignored.
    QTest::newRow("longer answer: rest ignored")
        << full + QByteArray(64, '\x7f') << joints << axes << QVector<double>{0.48, -0.0125, 0.85} << q
        << QVector<double>{1, -1, 0, 7};
}

void TstSupportMorlan::postureRecord() {
    QFETCH(QByteArray, record);
    QFETCH(QVector<double>, nearValues);
    QFETCH(QVector<double>, external);
    QFETCH(QVector<double>, trans);
    QFETCH(QVector<double>, rot);
    QFETCH(QVector<double>, conf);
    startMorlan();
    // The driver answers command 9 with this row's record and no error.
    m_driver->commandAnswer = CommandAnswer{true, 9, 0, record};

    ModuleObject* answer = m_modules->service()->get(this, QStringLiteral("sys.posture"));
    // The posture request itself carries no data.
    QCOMPARE(m_driver->commands.at(0).data, QByteArray());
    QVERIFY2(near(numbers(answer->c(QStringLiteral("near"))), nearValues),
             qPrintable(answer->exportToXmlStr()));
    QCOMPARE(answer->hasCmobj(QStringLiteral("external")), !external.isEmpty());
    if (!external.isEmpty())
        QVERIFY(near(numbers(answer->c(QStringLiteral("external"))), external));
    QVERIFY(near(numbers(answer->c(QStringLiteral("trans"))), trans));
    QVERIFY(near(numbers(answer->c(QStringLiteral("rot"))), rot));
    QVERIFY(near(numbers(answer->c(QStringLiteral("conf"))), conf));
    // The configuration children hold ints, even though numbers() reads them as doubles.
    QCOMPARE(answer->r(QStringLiteral("conf.#3"))->get().type(), QVariant::Int);
    // The children are the index names the rest of the library reads.
    QCOMPARE(answer->r(QStringLiteral("trans.#2"))->getDouble(), trans.at(2));
}

// Angles go out to the driver in degrees and come back converted to radians, while quaternions
// pass unchanged both ways.
void TstSupportMorlan::calculations() {
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{true, 262, 0, doubles({0.5, 0.5, 0.5, 0.5})};
    ModuleObject* quaternion = m_modules->service()->execCommand(
        this, QStringLiteral("sys.calc.rot2quaternion"), QVariantList{M_PI / 2, 0.0, -M_PI});
    QCOMPARE(m_driver->commands.last().cmd, 262);
    // Radians go out as degrees.
    QCOMPARE(m_driver->commands.last().data, doubles({90.0, 0.0, -180.0}));
    QVERIFY(near(numbers(quaternion), {0.5, 0.5, 0.5, 0.5}));
    // #3 is the fourth child, the last component of the quaternion.
    QCOMPARE(quaternion->r(QStringLiteral("#3"))->getDouble(), 0.5);

    m_driver->commandAnswer = CommandAnswer{true, 263, 0, doubles({90.0, -45.0, 180.0})};
    ModuleObject* angles = m_modules->service()->execCommand(this, QStringLiteral("sys.calc.quaternion2rot"),
                                                             QVariantList{1.0, 0.0, 0.0, 0.0});
    QCOMPARE(m_driver->commands.last().cmd, 263);
    QCOMPARE(m_driver->commands.last().data, doubles({1.0, 0.0, 0.0, 0.0}));
    // The driver's 90, -45, 180 degrees come back as π/2, -π/4, π.
    QVERIFY(near(numbers(angles), {M_PI / 2, -M_PI / 4, M_PI}));
}

// Each row gives the path and routine and the byte fields expected in the record.
void TstSupportMorlan::routineRecord_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("func");
    QTest::addColumn<QByteArray>("pathField");
    QTest::addColumn<QByteArray>("funcField");

    QTest::newRow("plain") << "/robot/project/main.mod"
                           << "pick" << QByteArray("/robot/project/main.mod") << QByteArray("pick");
    // The path field holds the path's UTF-8 bytes, so any length limit counts bytes, not
    // characters.
    QTest::newRow("utf-8") << QString::fromUtf8("/项目/主.mod") << "place"
                           << QString::fromUtf8("/项目/主.mod").toUtf8() << QByteArray("place");
    // Too long for the fields: cut so the terminating zero still fits.
    QTest::newRow("too long") << QString(200, QLatin1Char('p')) << QString(60, QLatin1Char('f'))
                              << QByteArray(120, 'p') << QByteArray(42, 'f');
}

void TstSupportMorlan::routineRecord() {
    QFETCH(QString, path);
    QFETCH(QString, func);
    QFETCH(QByteArray, pathField);
    QFETCH(QByteArray, funcField);
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{true, 145, 0, QByteArray()};
    // The task id from the manager is written into the first four bytes little-endian, which is
    // why 0x01020304 appears as 04 03 02 01.
    m_driver->managerAnswers.insert(QStringLiteral("task.GetCurrentTaskID"), 0x01020304);

    ModuleObject* answer = m_modules->service()->execCommand(
        this, QStringLiteral("project.pp.routine"),
        QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("func"), func}});
    QCOMPARE(m_driver->commands.size(), 1);
    QCOMPARE(m_driver->commands.at(0).cmd, 145);
    QCOMPARE(m_driver->commands.at(0).ext, 0);
    // The record is 168 bytes: the task id at 0-3, the path from 4 zero-filled up to 125, and the
    // name from 125 zero-filled to the end. In the too-long row the path fills 4-123 with its zero
    // at 124, and the name fills 125-166 with its zero at 167.
    const QByteArray record = m_driver->commands.at(0).data;
    QCOMPARE(record.size(), 168);
    QCOMPARE(record.left(4), QByteArray("\x04\x03\x02\x01", 4));
    QCOMPARE(record.mid(4, pathField.size()), pathField);
    QCOMPARE(record.at(4 + pathField.size()), '\0');
    QCOMPARE(record.mid(125, funcField.size()), funcField);
    QCOMPARE(record.mid(125 + funcField.size()), QByteArray(168 - 125 - funcField.size(), '\0'));
    QCOMPARE(record.mid(4 + pathField.size(), 125 - 4 - pathField.size()),
             QByteArray(125 - 4 - pathField.size(), '\0'));
    // No answer record: a good answer is 0, told apart from no answer at all.
    QCOMPARE(answer->get(), QVariant(0));
}

// With a path given, that path is sent and the current project is never asked for. Without one,
// task.GetCurrentProject is asked once and its answer is sent.
void TstSupportMorlan::reloadSendsTaskAndPath_data() {
    QTest::addColumn<QVariant>("param");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("projectQueries");

    QTest::newRow("given path") << QVariant(QVariantMap{{QStringLiteral("path"), QStringLiteral("/p/new")}})
                                << QByteArray("/p/new") << 0;
    QTest::newRow("current project") << QVariant() << QByteArray("/p/current") << 1;
}

void TstSupportMorlan::reloadSendsTaskAndPath() {
    QFETCH(QVariant, param);
    QFETCH(QByteArray, data);
    QFETCH(int, projectQueries);
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{true, 25, 0, QByteArray()};
    // The task id 3 travels in ext, not in the data.
    m_driver->managerAnswers.insert(QStringLiteral("task.GetCurrentTaskID"), 3);
    m_driver->managerAnswers.insert(QStringLiteral("task.GetCurrentProject"), QStringLiteral("/p/current"));

    m_modules->service()->command(this, QStringLiteral("project.reload"), param);
    QCOMPARE(m_driver->commands.size(), 1);
    QCOMPARE(m_driver->commands.at(0).cmd, 25);
    QCOMPARE(m_driver->commands.at(0).ext, 3);
    QCOMPARE(m_driver->commands.at(0).data, data);
    // Counts only the current-project queries among all recorded manager calls.
    int queries = 0;
    for (const auto& request : qAsConst(m_driver->managers))
        queries += request.method == QLatin1String("task.GetCurrentProject");
    QCOMPARE(queries, projectQueries);
}

// Each program command is sent as the panel key named beside it, not as a command request.
void TstSupportMorlan::panelKeys_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("key");
    QTest::newRow("next") << "project.next"
                          << "forward";
    QTest::newRow("prev") << "project.prev"
                          << "back";
    QTest::newRow("start") << "project.start"
                           << "start";
    QTest::newRow("stop") << "project.stop"
                          << "stop";
}

void TstSupportMorlan::panelKeys() {
    QFETCH(QString, command);
    QFETCH(QString, key);
    startMorlan();
    // The driver's answer to the press is the request's: a refused step must not pass for a done one.
    ModuleObject* response = node(Morlan + QLatin1String(".event.response"));
    ModuleObject* thinfilm = node(Morlan + QLatin1String(".event.request.thinfilm"));
    connect(thinfilm, &ModuleObject::changed, this, [thinfilm, response] {
        response->set(nullptr, thinfilm->c(QStringLiteral("pressed"))->getBool() ? -6 : 0);
    });
    ModuleObject* refused = m_modules->service()->execCommand(this, command, QVariant());
    // Each command presses and then releases its key, leaving two key records and no command
    // request. The answer is the press's -6, not the release's 0.
    QCOMPARE(m_driver->keys, QStringList({key + QLatin1String(":true"), key + QLatin1String(":false")}));
    QCOMPARE(refused->get(), QVariant(-6));
    QVERIFY(m_driver->commands.isEmpty());

    // No driver answer at all reads as a failure, not as done.
    disconnect(thinfilm, nullptr, this, nullptr);
    QCOMPARE(m_modules->service()->execCommand(this, command, QVariant())->get(), QVariant(-1));
}

// Command 145 is answered without an error and without a record.
void TstSupportMorlan::doneCommandsAnswerZero() {
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{true, 145, 0, QByteArray()};
    // A command without an answer record that the driver carried out is answered 0, so the caller can tell
    // it from one nobody answered (which stays empty).
    ModuleObject* routine =
        m_modules->service()->execCommand(this, QStringLiteral("project.pp.routine"),
                                          QVariantMap{{QStringLiteral("path"), QStringLiteral("/p/a.mod")},
                                                      {QStringLiteral("func"), QStringLiteral("main")}});
    QCOMPARE(routine->get(), QVariant(0));
    QVERIFY(m_driver->commands.size() >= 1);
}

// ---- what is not served -----------------------------------------------------------------------------

void TstSupportMorlan::keysWithoutHandlerLeaveTheTargetCleared() {
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{true, 9, 0, QByteArray()};
    // data.point is preset to 5 on the service's own data node, and a get for that key must still
    // leave it without a value, the same as for an unknown key.
    ModuleObject* point = m_modules->service()->dataNode(QStringLiteral("data.point"));
    point->set(nullptr, 5);
    for (ModuleObject* answer : {m_modules->service()->get(this, QStringLiteral("data.point")),
                                 m_modules->service()->get(this, QStringLiteral("no.such.key"))}) {
        QVERIFY(!answer->hasValue());
        QVERIFY(!answer->hasCmobj(QString()));
    }
    // A command nobody serves fails as one nobody answered: an empty answer would pass for "done".
    QCOMPARE(m_modules->service()->execCommand(this, QStringLiteral("project.pp.main"), QVariant())->get(),
             QVariant(XService::TimeoutCode));
    QVERIFY(m_driver->commands.isEmpty());
    QVERIFY(m_driver->managers.isEmpty());
}

// Three bad settings of a trigger: a string value set by a node, a node value set by a non-node,
// and an empty value with no changer. All must be refused with a log line, without reaching the
// driver or changing output's 42.
void TstSupportMorlan::invalidTriggerInput() {
    startMorlan();
    m_driver->commandAnswer = CommandAnswer{true, 9, 0, QByteArray()};
    ModuleObject* trigger = node(QStringLiteral("xsupport.trigger.g.sys.posture"));
    ModuleObject output(QStringLiteral("out"));
    output.set(nullptr, 42);
    LogCapture log;

    // A value that is not a node, and a changer that is not a node, are refused before the driver is asked.
    trigger->set(&output, QStringLiteral("not a node"));
    ModuleObject input(QStringLiteral("in"));
    // The value here is a node, but the changer is this test object, which is not one.
    trigger->set(this, QVariant::fromValue<QObject*>(&input));
    trigger->set(nullptr, QVariant());
    QVERIFY(log.contains(
        QStringLiteral("<morlan> invalid in/output for trigger xsupport.trigger.g.sys.posture")));
    QCOMPARE(output.getInt(), 42);
    QVERIFY(m_driver->commands.isEmpty());
}

// No scripted driver is built, so nothing answers. The posture and the routine get -1, and the
// variable answer stays empty.
void TstSupportMorlan::missingDriver() {
    m_modules->start();
    // Nobody serves the request nodes.
    QCOMPARE(m_modules->service()->get(this, QStringLiteral("sys.posture"))->get(), QVariant(-1));
    ModuleObject* variables =
        m_modules->service()->get(this, QStringLiteral("data.var"), QStringLiteral("speed"));
    QVERIFY(!variables->hasValue());
    QVERIFY(!variables->hasCmobj(QString()));
    QCOMPARE(m_modules->service()
                 ->execCommand(this, QStringLiteral("project.pp.routine"),
                               QVariantMap{{QStringLiteral("func"), QStringLiteral("main")}})
                 ->get(),
             QVariant(-1));

    // A driver that answered once and then went silent: its old answer does not pass for a new one.
    ModuleObject* response = node(Morlan + QLatin1String(".hmicmd.response"));
    // A whole, answered posture reply is left on the response node beforehand, and the next
    // request must still read as unanswered.
    response->set(nullptr, QStringLiteral("cmd"), 9, true);
    response->set(nullptr, QStringLiteral("data"), postureBytes({1, 1, 1, 1, 1, 1}, {}, {}, {1, 0, 0, 0}, {}),
                  true);
    response->set(nullptr, true);
    QCOMPARE(m_modules->service()->get(this, QStringLiteral("sys.posture"))->get(), QVariant(-1));
}

// The service lists the data keys and commands that the adapter serves; data.point, which
// keysWithoutHandlerLeaveTheTargetCleared shows as unserved, must not be listed.
void TstSupportMorlan::servedKeysAreAnnounced() {
    startMorlan();
    QStringList data;
    for (const ModuleObject* entry : node(QStringLiteral("xservice.proto.vexa.data"))->cmobjs())
        data.append(entry->getString());
    QStringList commands;
    for (const ModuleObject* entry : node(QStringLiteral("xservice.proto.vexa.command"))->cmobjs())
        commands.append(entry->getString());
    QVERIFY2(data.contains(QStringLiteral("sys.posture")) && data.contains(QStringLiteral("data.var")),
             qPrintable(data.join(QLatin1Char(','))));
    QVERIFY(commands.contains(QStringLiteral("project.reload")));
    QVERIFY(!data.contains(QStringLiteral("data.point")));
}

void TstSupportMorlan::detachDropsSupporterAndGrammar() {
    startMorlan();
    // An error reply is scripted, so any request that still got through would show up in the
    // command list.
    m_driver->commandAnswer = CommandAnswer{true, 30, 3, QByteArray()};
    QPointer<BaseSupporter> supporter = XSupport::supporter();
    m_modules->support()->startDetach();
    // Detaching deletes the supporter object itself; the guarded pointer is cleared and the active
    // grammar is unset as well.
    QVERIFY(supporter.isNull());
    QCOMPARE(XSupport::supporter(), nullptr);
    QCOMPARE(vx::grammar::activeGrammar(), nullptr);
    // Requests are no longer served.
    QVERIFY(!m_modules->service()->get(this, QStringLiteral("sys.posture"))->hasValue());
    QVERIFY(m_driver->commands.isEmpty());
}

QTEST_MAIN(TstSupportMorlan)
#include "tst_support_morlan.moc"
