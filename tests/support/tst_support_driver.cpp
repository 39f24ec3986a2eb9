// The in-process driver of the morlan kind loaded as the host loads it, answering the support adapter from
// its robot model.
#include "SupportFixture.h"

#include <vexa/sim/Kinematics.h>
#include <vexa/zuno/Factory.h>
#include <vexax/MorlanSupporter.h>

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

using vexa::ModuleObject;

namespace {

// The name the loaded library registers its driver under in the factory: initTestCase checks that
// it is registered, and init creates a fresh driver by this name for each test.
const QString DriverName = QStringLiteral("vexa-morlan-driver");

/// The robot model's joints at start.
const vsim::Joints StartJoints{0.0, 0.3, 0.5, 0.0, 0.6, 0.0};

// Reads a list node's children in order as doubles, so a reply such as "near" or "trans" can be
// compared as one vector. A node without children gives an empty vector.
QVector<double> numbers(const ModuleObject* list) {
    QVector<double> values;
    for (const ModuleObject* child : list->cmobjs())
        values.append(child->getDouble());
    return values;
}

// Compares element by element within an absolute tolerance. Vectors of different length never
// match, so a reply with a missing or extra child fails instead of being compared on its common
// prefix.
bool near(const QVector<double>& a, const QVector<double>& b, double tolerance = 1e-9) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::fabs(a.at(i) - b.at(i)) > tolerance)
            return false;
    }
    return true;
}

// The node as XML. It serves only as the failure message, so a mismatch prints the whole reply.
QString text(const ModuleObject* node) {
    return node->exportToXmlStr(-1);
}

} // namespace

// The driver library is loaded once for the whole class. Each test then gets freshly built service
// and support modules and a new driver, and cleanup tears them down again.
class TstSupportDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void posture();
    void calculationsRoundTrip();
    void errorAnswers_data();
    void errorAnswers();
    void projectVariablesAndPointer();
    void ioSignals();
    void toolset();
    void panelKeyWithoutProgram();

private:
    // Rebuilt in init for every test, so no tree node or supporter state carries over from one
    // test to the next.
    std::unique_ptr<SupportModules> m_modules;
    // Created only after the adapter has started; cleanup detaches and drops it before the modules
    // go.
    std::unique_ptr<zuno::BModule> m_driver;
    // Holds cell.mod, written once in initTestCase and shared by every test that reloads a
    // project.
    QTemporaryDir m_project;
};

void TstSupportDriver::initTestCase() {
    // Loading the library is what puts the driver into the factory; the next two checks fail if
    // that registration did not happen.
    QLibrary library(QStringLiteral(VEXA_MORLAN_DRIVER));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    QVERIFY(zuno::bfactory().get(DriverName));
    // The plugin manager must answer 11 when asked to create the driver by its name; the value is
    // checked exactly as the library returns it.
    QCOMPARE(zuno::pluginManager().create(DriverName), 11);
    QVERIFY(m_project.isValid());
    QFile module(m_project.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    // The module holds a global int with a trailing comment, a tool whose frame sits 100 along z,
    // a joint target, a global main and a LOCAL pick. projectVariablesAndPointer and toolset read
    // these exact names and values.
    module.write("MODULE cell\n"
                 "GLOBAL VAR int count = 5 //loop count\n"
                 "GLOBAL VAR tool gripper = [TRUE,[[0,0,100],[1,0,0,0]],[1,[0,0,1],[1,0,0,0],0,0,0]]\n"
                 "GLOBAL VAR jointtarget home = j:{0,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
                 "GLOBAL PROC main()\n"
                 "    MoveAbsJ home, v100, fine, tool0\n"
                 "ENDPROC\n"
                 "LOCAL PROC pick()\n"
                 "    MoveAbsJ home, v100, fine, tool0\n"
                 "ENDPROC\n"
                 "ENDMODULE\n");
}

void TstSupportDriver::init() {
    // The adapter is started and checked to hold a MorlanSupporter before the driver is created
    // and run to Init. Every test therefore begins with the supporter already in place when the
    // driver comes up.
    m_modules = std::make_unique<SupportModules>();
    m_modules->start();
    QVERIFY(qobject_cast<MorlanSupporter*>(XSupport::supporter()));
    m_driver.reset(zuno::bfactory().create(DriverName, nullptr));
    QVERIFY(m_driver);
    QCOMPARE(m_driver->name(), DriverName);
    m_driver->runToState(zuno::BModule::Init);
}

// The driver is detached and dropped first, then the modules. The SupportModules destructor
// removes the xsupport nodes, so the driver is gone before the nodes it answers disappear.
void TstSupportDriver::cleanup() {
    if (m_driver)
        m_driver->startDetach();
    m_driver.reset();
    m_modules.reset();
}

void TstSupportDriver::posture() {
    // At start the driver's model reports StartJoints, so "near" must echo them exactly, and the
    // other children must agree with the kinematics of those joints.
    ModuleObject* answer = m_modules->service()->get(this, QStringLiteral("sys.posture"));
    const QVector<double> joints(StartJoints.begin(), StartJoints.end());
    QVERIFY2(near(numbers(answer->c(QStringLiteral("near"))), joints), qPrintable(text(answer)));

    // The expected position comes from the model's own forward kinematics, so it is compared
    // directly to the reported "trans" with no change of units.
    const vsim::Pose flange = vsim::Kinematics::forward(StartJoints);
    QVERIFY2(near(numbers(answer->c(QStringLiteral("trans"))),
                  {flange.trans.x(), flange.trans.y(), flange.trans.z()}, 1e-9),
             qPrintable(text(answer)));
    Eigen::Quaterniond q = flange.rot;
    const QVector<double> rot = numbers(answer->c(QStringLiteral("rot")));
    QCOMPARE(rot.size(), 4);
    // q and -q describe the same rotation. The sign is flipped to agree with the reported w, so
    // the element-wise comparison cannot fail on the sign alone.
    if (q.w() * rot.at(0) < 0)
        q.coeffs() = -q.coeffs();
    QVERIFY2(near(rot, {q.w(), q.x(), q.y(), q.z()}, 1e-9), qPrintable(text(answer)));
    // The four configuration ints are compared as doubles because numbers() reads every child as a
    // double.
    const std::array<int, 4> conf = vsim::Kinematics::configuration(StartJoints);
    QVERIFY(near(numbers(answer->c(QStringLiteral("conf"))),
                 {double(conf[0]), double(conf[1]), double(conf[2]), double(conf[3])}));
    // The virtual robot has no external axes.
    QVERIFY(!answer->hasCmobj(QStringLiteral("external")));
}

void TstSupportDriver::calculationsRoundTrip() {
    // Angles go out to a quaternion, checked against vsim::eulerToQuaternion. That quaternion
    // comes back to the same three angles within 1e-12, so both calculations must agree with each
    // other and with the model.
    const QVector<double> angles{0.1, -0.2, 0.3};
    ModuleObject* quaternion = m_modules->service()->execCommand(
        this, QStringLiteral("sys.calc.rot2quaternion"), QVariantList{angles[0], angles[1], angles[2]});
    const Eigen::Quaterniond expected =
        vsim::eulerToQuaternion(Eigen::Vector3d(angles[0], angles[1], angles[2]));
    QVERIFY2(near(numbers(quaternion), {expected.w(), expected.x(), expected.y(), expected.z()}, 1e-12),
             qPrintable(text(quaternion)));

    // The quaternion reply's children are passed back in order as the four arguments of the
    // reverse calculation.
    QVariantList back;
    for (double value : numbers(quaternion))
        back.append(value);
    ModuleObject* rot =
        m_modules->service()->execCommand(this, QStringLiteral("sys.calc.quaternion2rot"), back);
    QVERIFY2(near(numbers(rot), angles, 1e-12), qPrintable(text(rot)));
}

// Each row writes a raw command straight into the request node, bypassing the service, and expects
// an error reply carrying the given ext. 23 bytes is one short of three doubles and 40 is eight
// more than four; 100 bytes is shorter than the 168 of a whole routine record, while 168 zero
// bytes has the right size but no project is loaded.
void TstSupportDriver::errorAnswers_data() {
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("ext");

    QTest::newRow("unknown command") << 999 << QByteArray() << 1;
    QTest::newRow("angles of the wrong size") << 262 << QByteArray(23, '\0') << 3;
    QTest::newRow("quaternion of the wrong size") << 263 << QByteArray(40, '\0') << 3;
    QTest::newRow("short routine record") << 145 << QByteArray(100, 'x') << 3;
    QTest::newRow("routine without a project") << 145 << QByteArray(168, '\0') << 3;
    QTest::newRow("missing project folder") << 25 << QByteArray("/no/such/folder") << 2;
}

void TstSupportDriver::errorAnswers() {
    QFETCH(int, cmd);
    QFETCH(QByteArray, data);
    QFETCH(int, ext);
    ModuleObject* request = vexa::m(QStringLiteral("xsupport.morlan.hmicmd.request"));
    ModuleObject* response = vexa::m(QStringLiteral("xsupport.morlan.hmicmd.response"));
    request->set(nullptr, QStringLiteral("cmd"), cmd, true);
    request->set(nullptr, QStringLiteral("data"), data, true);
    // The response flag is cleared before the trigger, so the getBool below shows that the driver
    // answered this request and not an earlier one.
    response->set(nullptr, false);
    request->trigger(nullptr);
    QVERIFY(response->getBool());
    QCOMPARE(response->c(QStringLiteral("cmd"))->getInt(), 30);
    QCOMPARE(response->c(QStringLiteral("ext"))->getInt(), ext);
}

// count is 5 in cell.mod and a write of 9 reads back as 9. A reload without a path brings back 5
// from the file, so writes live only in the loaded model.
void TstSupportDriver::projectVariablesAndPointer() {
    XService* service = m_modules->service();
    ModuleObject* reload = service->execCommand(this, QStringLiteral("project.reload"),
                                                QVariantMap{{QStringLiteral("path"), m_project.path()}});
    // Done: 0, told apart from a request nobody answered.
    QVERIFY2(reload->get() == QVariant(0), qPrintable(text(reload)));
    // The driver now names the loaded folder as its project.
    QCOMPARE(static_cast<MorlanSupporter*>(XSupport::supporter())->currentProjectPath(), m_project.path());

    ModuleObject* count = service->get(this, QStringLiteral("data.var"), QStringLiteral("count"));
    QCOMPARE(count->c(QStringLiteral("value"))->getString(), QStringLiteral("5"));
    QCOMPARE(count->c(QStringLiteral("type"))->getString(), QStringLiteral("int"));
    QCOMPARE(service->set(this, QStringLiteral("data.var"), QStringLiteral("count"), QVariant(9))->getInt(-1),
             0);
    QCOMPARE(service->get(this, QStringLiteral("data.var"), QStringLiteral("count"))
                 ->c(QStringLiteral("value"))
                 ->getString(),
             QStringLiteral("9"));
    // A variable the project does not declare is refused with -2 and nothing is written.
    QCOMPARE(service->set(this, QStringLiteral("data.var"), QStringLiteral("nosuch"), QVariant(1))->getInt(),
             -2);

    ModuleObject* all = service->get(this, QStringLiteral("data.var"));
    QVERIFY(all->hasCmobj(QStringLiteral("home")));
    QVERIFY(all->hasCmobj(QStringLiteral("gripper")));

    // Reloading without a path reloads the current project.
    QCOMPARE(service->execCommand(this, QStringLiteral("project.reload"), QVariant())->get(), QVariant(0));
    QCOMPARE(service->get(this, QStringLiteral("data.var"), QStringLiteral("count"))
                 ->c(QStringLiteral("value"))
                 ->getString(),
             QStringLiteral("5"));

    // pick is LOCAL in cell.mod, yet the program pointer can still be set to it by path and name;
    // an unknown routine gets -2.
    const QString file = m_project.filePath(QStringLiteral("cell.mod"));
    QCOMPARE(service
                 ->execCommand(this, QStringLiteral("project.pp.routine"),
                               QVariantMap{{QStringLiteral("path"), file},
                                           {QStringLiteral("func"), QStringLiteral("pick")}})
                 ->get(),
             QVariant(0));
    QCOMPARE(service
                 ->execCommand(this, QStringLiteral("project.pp.routine"),
                               QVariantMap{{QStringLiteral("path"), file},
                                           {QStringLiteral("func"), QStringLiteral("nosuch")}})
                 ->getInt(),
             -2); // the controller's own code: not found
}

// do2 starts at 0 and reads back 1 after the write; di1 appears both among the values and in the
// signal configuration as DI; an unknown signal is refused with -2.
void TstSupportDriver::ioSignals() {
    XService* service = m_modules->service();
    QCOMPARE(service->get(this, QStringLiteral("device.io"), QStringLiteral("do2"))->getInt(-1), 0);
    QCOMPARE(service->set(this, QStringLiteral("device.io"), QStringLiteral("do2"), QVariant(1))->getInt(-1),
             0);
    QCOMPARE(service->get(this, QStringLiteral("device.io"), QStringLiteral("do2"))->getInt(-1), 1);
    QCOMPARE(service->get(this, QStringLiteral("device.io"))->c(QStringLiteral("di1"))->getInt(-1), 0);
    QCOMPARE(service->get(this, QStringLiteral("config.io_signal"))->c(QStringLiteral("di1"))->getString(),
             QStringLiteral("DI"));
    QCOMPARE(service->set(this, QStringLiteral("device.io"), QStringLiteral("nosuch"), QVariant(1))->getInt(),
             -2);
}

void TstSupportDriver::toolset() {
    XService* service = m_modules->service();
    // The project must be loaded for gripper to be listed beside tool0, which is the current tool
    // before any change.
    service->execCommand(this, QStringLiteral("project.reload"),
                         QVariantMap{{QStringLiteral("path"), m_project.path()}});
    QCOMPARE(service->get(this, QStringLiteral("sys.toolset"))->c(QStringLiteral("key"))->getString(),
             QStringLiteral("tool0"));
    ModuleObject* tools = service->get(this, QStringLiteral("data.toolset"));
    QVERIFY2(tools->hasCmobj(QStringLiteral("gripper")) && tools->hasCmobj(QStringLiteral("tool0")),
             qPrintable(text(tools)));

    // trans.#2 is the third element of the reported position. The gripper's frame is 100 along z,
    // so switching to it must move this value by more than the 0.01 allowed below.
    const double before =
        service->get(this, QStringLiteral("sys.posture"))->r(QStringLiteral("trans.#2"))->getDouble();
    QCOMPARE(service->set(this, QStringLiteral("sys.toolset"), QString(), QVariant(QStringLiteral("gripper")))
                 ->getInt(-1),
             0);
    QCOMPARE(service->get(this, QStringLiteral("sys.toolset"))->c(QStringLiteral("key"))->getString(),
             QStringLiteral("gripper"));
    // The tool's 100 mm moves the reported point.
    const double after =
        service->get(this, QStringLiteral("sys.posture"))->r(QStringLiteral("trans.#2"))->getDouble();
    QVERIFY2(std::fabs(after - before) > 0.01, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
}

// This test never reloads a project, so the driver holds no program pointer when the forward key
// is pressed.
void TstSupportDriver::panelKeyWithoutProgram() {
    m_modules->service()->command(this, QStringLiteral("project.next"), QVariant());
    // Pressing forward without a program pointer: the driver says so; the release answers 0.
    QCOMPARE(vexa::m(QStringLiteral("xsupport.morlan.event.request.thinfilm.key"))->getString(),
             QStringLiteral("forward"));
    QCOMPARE(vexa::m(QStringLiteral("xsupport.morlan.event.response"))->getInt(-1), 0);
    // Pressing the key by hand sets pressed and triggers the node as the adapter would; the driver
    // refuses the press with -6, while the release answered 0.
    ModuleObject* thinfilm = vexa::m(QStringLiteral("xsupport.morlan.event.request.thinfilm"));
    thinfilm->set(nullptr, QStringLiteral("pressed"), true);
    thinfilm->trigger(nullptr);
    QCOMPARE(vexa::m(QStringLiteral("xsupport.morlan.event.response"))->getInt(), -6);
}

QTEST_MAIN(TstSupportDriver)
#include "tst_support_driver.moc"
