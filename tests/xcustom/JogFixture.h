#pragma once

// The virtual controller and a service client (module "xservice") of the kind the test is built for: the
// zorva kind connects to the controller program on a free port; built with VEXA_MORLAN_DRIVER, the morlan
// kind serves the client through the in-process driver.

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/Factory.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <QLibrary>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace fixture {

struct JogController {
    static constexpr int TimeoutMs = 15000;

    QTemporaryDir dir;
    QProcess process;
    XService* service = nullptr;
    std::unique_ptr<XSupport> support;
    std::unique_ptr<zuno::BModule> driver;
    /// More arguments for the controller program ("--trace-commands", "--posture-delay 400").
    QStringList arguments;
    /// The controller program's port (zorva).
    quint16 port = 0;

#ifdef VEXA_MORLAN_DRIVER
    /// Loads the driver and brings up a client it serves, owned by \a owner; false when that fails.
    bool start(QObject* owner) {
        QLibrary library(QStringLiteral(VEXA_MORLAN_DRIVER));
        if (!library.load() || zuno::pluginManager().create(QStringLiteral("vexa-morlan-driver")) <= 0)
            return false;
        for (const char* name : {"xservice", "xsupport"})
            vexa::m().rootMobj()->remove(nullptr, QLatin1String(name));
        service = new XService(owner);
        service->runToState(zuno::BModule::Init);
        support = std::make_unique<XSupport>();
        support->runToState(zuno::BModule::Init);
        driver.reset(zuno::bfactory().create(QStringLiteral("vexa-morlan-driver"), nullptr));
        if (!driver)
            return false;
        driver->runToState(zuno::BModule::Init);
        return !service->isConnected();
    }
#else
    /// Starts the controller and connects a client owned by \a owner; false when either fails.
    bool start(QObject* owner) {
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        if (!startProcess())
            return false;
        vexa::m().rootMobj()->remove(nullptr, QStringLiteral("xservice"));
        service = new XService(owner);
        service->runToState(zuno::BModule::Init);
        service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
        service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
        service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
        return QTest::qWaitFor([this] { return service->isConnected(); }, TimeoutMs);
    }
    /// Starts the controller program on port (again, after a kill: a restarted controller); false on failure.
    bool startProcess() {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VEXA_VCONTROLLER),
                      QStringList{QStringLiteral("--port"), QString::number(port),
                                  QStringLiteral("--project"), dir.path()} +
                          arguments);
        if (!process.waitForStarted(TimeoutMs) ||
            !QTest::qWaitFor([this] { return process.canReadLine(); }, TimeoutMs))
            return false;
        return process.readLine().contains("listening");
    }
#endif

    ~JogController() {
        if (driver)
            driver->startDetach();
        driver.reset();
        if (support)
            support->startDetach();
        support.reset();
        process.kill();
        process.waitForFinished(TimeoutMs);
    }

    /// Manual mode, power on, nothing jogging.
    void ready(QObject* changer) {
        service->set(changer, QStringLiteral("sys.mode"), QString(), QVariant(QStringLiteral("manual")));
        service->set(changer, QStringLiteral("sys.power"), QString(), QVariant(QStringLiteral("on")));
        service->command(changer, QStringLiteral("jog.stop"), QVariant());
    }

    QList<double> joints(QObject* changer) {
        QList<double> list;
        for (vx::Node* j :
             service->get(changer, QStringLiteral("sys.posture"))->c(QStringLiteral("near"))->cmobjs())
            list << j->getDouble();
        return list;
    }
};

} // namespace fixture
