// The in-process driver's manager requests for the controller's state, mode and power, answered from its
// own robot model through the tree.

#include "MorlanDriver.h"
#include "SimProject.h"
#include <vexa/sim/RobotModel.h>

#include <vexa/core/ModuleManager.h>

#include <QJsonObject>
#include <QtTest>

#include <memory>

using vexa::ModuleObject;
using vsim::RobotModel;

namespace {

const QString Manager = QStringLiteral("xsupport.morlan.manager.");

} // namespace

class TestSimDriver : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsControllerState_data();
    void readsControllerState();
    void setsModeAndPower_data();
    void setsModeAndPower();
    void powerOffStopsMotion();
    void templateMethodsAreAnswered();

private:
    /// Sets the request node of \a method to \a value (setting it is the request) and returns the response
    /// node, emptied before so that an earlier answer cannot pass for this one.
    ModuleObject* ask(const QString& method, const QVariant& value = QVariant());
    /// Loads the sample project and starts its main routine.
    bool startMotion();

    std::unique_ptr<MorlanDriver> m_driver;
    std::unique_ptr<QTemporaryDir> m_project;
};

void TestSimDriver::init() {
    m_project = std::make_unique<QTemporaryDir>();
    QVERIFY(writeModule(*m_project, QStringLiteral("cell.mod"), sampleModule()));
    m_driver = std::make_unique<MorlanDriver>();
    m_driver->setup();
}

void TestSimDriver::cleanup() {
    m_driver->detach();
    m_driver.reset();
    m_project.reset();
}

ModuleObject* TestSimDriver::ask(const QString& method, const QVariant& value) {
    ModuleObject* response = vexa::m(Manager + QStringLiteral("response"));
    response->clear(nullptr, true, true);
    vexa::m(Manager + QStringLiteral("request.") + method)->set(nullptr, value);
    return response;
}

bool TestSimDriver::startMotion() {
    RobotModel* model = m_driver->model();
    return model->command(QStringLiteral("project.reload"), QJsonObject{{"path", m_project->path()}}) == 0 &&
           model->command(QStringLiteral("project.pp.main"), QJsonValue()) == 0 &&
           model->command(QStringLiteral("project.start"), QJsonValue()) == 0 && model->isMoving();
}

void TestSimDriver::readsControllerState_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("expected");

    QTest::newRow("state at rest") << "system.GetState" << false << "manual"
                                   << "on"
                                   << "idle";
    QTest::newRow("state while moving") << "system.GetState" << true << "manual"
                                        << "on"
                                        << "busy";
    QTest::newRow("mode at start") << "system.GetMode" << false << ""
                                   << ""
                                   << "manual";
    QTest::newRow("mode auto") << "system.GetMode" << false << "auto"
                               << "on"
                               << "auto";
    QTest::newRow("power at start") << "system.GetPower" << false << ""
                                    << ""
                                    << "on";
    QTest::newRow("power off") << "system.GetPower" << false << "manual"
                               << "off"
                               << "off";
}

void TestSimDriver::readsControllerState() {
    QFETCH(QString, method);
    QFETCH(bool, moving);
    QFETCH(QString, mode);
    QFETCH(QString, power);
    QFETCH(QString, expected);
    RobotModel* model = m_driver->model();
    if (!mode.isEmpty())
        QCOMPARE(model->setData(QStringLiteral("sys.mode"), mode), 0);
    if (!power.isEmpty())
        QCOMPARE(model->setData(QStringLiteral("sys.power"), power), 0);
    if (moving)
        QVERIFY(startMotion());
    QCOMPARE(ask(method)->getString(), expected);
}

void TestSimDriver::setsModeAndPower_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("after");

    QTest::newRow("mode auto") << "system.SetMode" << QVariant("auto") << 0 << "sys.mode"
                               << "auto";
    QTest::newRow("mode manual") << "system.SetMode" << QVariant("manual") << 0 << "sys.mode"
                                 << "manual";
    QTest::newRow("mode, unknown word") << "system.SetMode" << QVariant("teach") << -3 << "sys.mode"
                                        << "manual";
    QTest::newRow("mode, no value") << "system.SetMode" << QVariant() << -3 << "sys.mode"
                                    << "manual";
    QTest::newRow("power off") << "system.SetPower" << QVariant("off") << 0 << "sys.power"
                               << "off";
    QTest::newRow("power, a number") << "system.SetPower" << QVariant(0) << -3 << "sys.power"
                                     << "on";
    QTest::newRow("power, capitals") << "system.SetPower" << QVariant("OFF") << -3 << "sys.power"
                                     << "on";
}

void TestSimDriver::setsModeAndPower() {
    QFETCH(QString, method);
    QFETCH(QVariant, value);
    QFETCH(int, result);
    QFETCH(QString, key);
    QFETCH(QString, after);
    ModuleObject* response = ask(method, value);
    QVERIFY(response->hasValue());
    QCOMPARE(response->getInt(1), result);
    QCOMPARE(m_driver->model()->data(key).toString(), after);
    // The reading method tells the same.
    QCOMPARE(ask(QString(method).replace(QLatin1String(".Set"), QLatin1String(".Get")))->getString(), after);
}

// Switching the power off is a stop: the motion ends at once and the state reads idle.
void TestSimDriver::powerOffStopsMotion() {
    QVERIFY(startMotion());
    QCOMPARE(ask(QStringLiteral("system.GetState"))->getString(), QStringLiteral("busy"));
    QCOMPARE(ask(QStringLiteral("system.SetPower"), QStringLiteral("off"))->getInt(1), 0);
    QVERIFY(!m_driver->model()->isMoving());
    QCOMPARE(ask(QStringLiteral("system.GetState"))->getString(), QStringLiteral("idle"));
    const vsim::Joints stopped = m_driver->model()->joints();
    QTest::qWait(200);
    QVERIFY(m_driver->model()->joints() == stopped);
    // Without power nothing starts again.
    QCOMPARE(m_driver->model()->command(QStringLiteral("project.start"), QJsonValue()).toInt(),
             int(RobotModel::PowerOff));
    QVERIFY(!m_driver->model()->isMoving());
}

// Every manager method the program's template offers is one the driver answers: a method it does not
// serve would leave the program waiting for a response that never comes.
void TestSimDriver::templateMethodsAreAnswered() {
    const QJsonObject groups = vexa::ModuleManager::readFromJson(QStringLiteral(VEXA_XSUPPORT_TEMPLATE))
                                   .toObject()
                                   .value("morlan")
                                   .toObject()
                                   .value("manager")
                                   .toObject()
                                   .value("request")
                                   .toObject();
    QVERIFY(groups.contains("system"));
    QCOMPARE(m_driver->model()->command(QStringLiteral("project.reload"),
                                        QJsonObject{{"path", m_project->path()}}),
             QJsonValue(0));
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        const QJsonObject methods = group.value().toObject();
        for (auto method = methods.begin(); method != methods.end(); ++method) {
            const QString name = group.key() + QLatin1Char('.') + method.key();
            const ModuleObject* response = ask(name);
            QVERIFY2(response->hasValue() || !response->cmobjNames().isEmpty(), qPrintable(name));
            QVERIFY2(response->getInt() != RobotModel::UnknownKey, qPrintable(name));
        }
    }
}

QTEST_MAIN(TestSimDriver)
#include "tst_sim_driver.moc"
