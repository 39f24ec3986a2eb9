// One posture shape for both controller kinds: the same robot posture taught through the morlan kind's
// in-process driver (quaternion) and through the zorva kind's TCP service (three angles) stores the same
// point.

#include "XCustomFixture.h"

#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/RefreshPostureDialog.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/Factory.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <QDoubleSpinBox>
#include <QLibrary>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <cmath>
#include <memory>

using vx::Node;

namespace {

// Bounds every wait in this test: the dialog leaving its waiting state, the controller starting
// and printing its first line, the connection, the idle state and the controller's exit.
constexpr int TimeoutMs = 30000;

// Reads each child of the list as a double, in child order, so a posture list such as "near"
// yields one value per joint; a list with no children gives an empty vector.
QVector<double> numbers(const Node* list) {
    QVector<double> values;
    for (const Node* child : list->cmobjs())
        values.append(child->getDouble());
    return values;
}

} // namespace

class TestXCustomKindsMorlan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void samePointFromBothKinds();

private:
    /// Teaches a new point from the robot and returns it.
    Node* teach();

    // Holds the document written at start-up and the cell.mod module, and its path is the project
    // directory passed to the controller.
    QTemporaryDir m_dir;
    // Started only in samePointFromBothKinds and killed in cleanupTestCase.
    QProcess m_controller;
    std::unique_ptr<XService> m_service;
    std::unique_ptr<XSupport> m_support;
    std::unique_ptr<zuno::BModule> m_driver;
};

// Loads the morlan driver library before asking the plugin manager for it. Then it opens a
// one-page document through the reload trigger, and only after that builds the service, support
// and driver modules, each run to Init.
void TestXCustomKindsMorlan::initTestCase() {
    QLibrary library(QStringLiteral(VEXA_MORLAN_DRIVER));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    QCOMPARE(zuno::pluginManager().create(QStringLiteral("vexa-morlan-driver")), 11);

    QVERIFY(fixture::widget());
    const QString path = m_dir.filePath(QStringLiteral("xc0.xml"));
    QVERIFY(fixture::write(path, fixture::document(1, 0).get()));
    fixture::dash()->set(nullptr, QStringLiteral("trigger.reload"), path);

    // Clears any xservice and xsupport nodes already under the root before the modules of those
    // names are created.
    for (const char* name : {"xservice", "xsupport"})
        vexa::m().rootMobj()->remove(nullptr, QLatin1String(name));
    m_service = std::make_unique<XService>();
    m_service->runToState(zuno::BModule::Init);
    m_support = std::make_unique<XSupport>();
    m_support->runToState(zuno::BModule::Init);
    m_driver.reset(zuno::bfactory().create(QStringLiteral("vexa-morlan-driver"), nullptr));
    QVERIFY(m_driver);
    m_driver->runToState(zuno::BModule::Init);
}

void TestXCustomKindsMorlan::cleanupTestCase() {
    // Deletes the last unique dialog, then detaches the modules in the reverse order of their
    // creation; the driver is checked because initTestCase can fail before creating it.
    delete BaseUniqueDialog::current();
    if (m_driver)
        m_driver->startDetach();
    m_driver.reset();
    m_support->startDetach();
    m_support.reset();
    m_service->startDetach();
    m_service.reset();
    m_controller.kill();
    m_controller.waitForFinished(TimeoutMs);
}

Node* TestXCustomKindsMorlan::teach() {
    // The point's name is read before the wait, because the stored point is found again by that
    // name under define.point once work() has run; a timeout returns nullptr.
    auto* dialog =
        new RefreshPostureDialog(false, QString(), fixture::context()->service(), fixture::widget());
    const QString name = dialog->point()->name();
    if (!QTest::qWaitFor([dialog] { return !dialog->isWaiting(); }, TimeoutMs))
        return nullptr;
    dialog->work();
    return vexa::m(QStringLiteral("xcustom.dashboard.define.point"))->c(name);
}

void TestXCustomKindsMorlan::samePointFromBothKinds() {
    // The morlan kind: no service connection, the driver answers through the support adapter, its posture
    // carrying a quaternion.
    QVERIFY(!m_service->isConnected());
    Node raw(QStringLiteral("raw"));
    // Fills raw with the posture answered by the driver through the support adapter, since no
    // service connection is open yet.
    m_service->getAt(this, QStringLiteral("sys.posture"), &raw, 0);
    QCOMPARE(raw.c(QStringLiteral("rot"))->cmobjCount(), 4);
    // These joint values are kept to drive the zorva robot to the same posture.
    const QVector<double> joints = numbers(raw.c(QStringLiteral("near")));
    QCOMPARE(joints.size(), 6);
    Node* fromMorlan = teach();
    QVERIFY(!fromMorlan->isEmptyMobj());

    // The zorva kind: the virtual controller's TCP service, its robot brought to the same joints.
    QFile module(m_dir.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    QStringList degrees;
    for (double j : joints)
        degrees << QString::number(j * 180.0 / M_PI, 'g', 17);
    module.write(
        QStringLiteral("MODULE cell\nGLOBAL VAR jointtarget same = j:{%1}{EJ 0,0,0,0,0,0}\n"
                       "GLOBAL PROC main()\n    MoveAbsJ same, v1000, fine, tool0\nENDPROC\nENDMODULE")
            .arg(degrees.join(QLatin1Char(',')))
            .toUtf8());
    module.close();
    QTcpServer probe;
    // Binds port 0 to learn a free local port, then closes it so the controller can listen there.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    // Only stderr is forwarded, so stdout stays readable: its first line is taken as the sign that
    // the controller is up.
    m_controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_controller.start(QStringLiteral(VEXA_VCONTROLLER), {QStringLiteral("--port"), QString::number(port),
                                                          QStringLiteral("--project"), m_dir.path()});
    QVERIFY(m_controller.waitForStarted(TimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_controller.canReadLine(), TimeoutMs);
    m_service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
    m_service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
    m_service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isConnected(), TimeoutMs);
    // Sets the program pointer to main, then starts it; a negative result counts as failure.
    QVERIFY(m_service->execCommand(this, QStringLiteral("project.pp.main"), nullptr)->getInt() >= 0);
    QVERIFY(m_service->execCommand(this, QStringLiteral("project.start"), nullptr)->getInt() >= 0);
    // Idle is taken as the sign that the MoveAbsJ to the same joints has finished, so the posture
    // read next is the final one.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->get(this, QStringLiteral("sys.state"))->getString() == "idle",
                             TimeoutMs);
    Node* posture = m_service->get(this, QStringLiteral("sys.posture"));
    QCOMPARE(posture->c(QStringLiteral("rot"))->cmobjCount(), 3);
    Node* fromZorva = teach();
    QVERIFY(!fromZorva->isEmptyMobj());
    // The second teach must store a new point, not return the first.
    QVERIFY(fromZorva != fromMorlan);

    // The same point: A, B, C as three angles from both, equal to the spin boxes' precision.
    for (const char* list : {"trans", "rot", "near"}) {
        const QVector<double> a = numbers(fromMorlan->c(QLatin1String(list)));
        const QVector<double> b = numbers(fromZorva->c(QLatin1String(list)));
        // trans and rot must hold 3 values each and near 6; each value pair is compared within
        // 1e-5.
        QCOMPARE(a.size(), QString::fromLatin1(list) == QLatin1String("near") ? 6 : 3);
        QCOMPARE(b.size(), a.size());
        for (int i = 0; i < a.size(); ++i)
            QVERIFY2(std::fabs(a.at(i) - b.at(i)) < 1e-5, qPrintable(QStringLiteral("%1 #%2: %3 and %4")
                                                                         .arg(QLatin1String(list))
                                                                         .arg(i)
                                                                         .arg(a.at(i))
                                                                         .arg(b.at(i))));
    }
}

QTEST_MAIN(TestXCustomKindsMorlan)
#include "tst_xcustom_kinds_morlan.moc"
