#pragma once

#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

#include <QtTest>

#include <memory>

/// Deletes the module after its lifecycle ends and forgets its node, so the next test starts fresh.
struct ServiceDeleter {
    void operator()(XService* service) const {
        service->startDetach();
        delete service;
        vexa::m().rootMobj()->remove(nullptr, QStringLiteral("xservice"));
    }
};
using ServicePtr = std::unique_ptr<XService, ServiceDeleter>;

/// A fresh service module brought through init (network object, watches and terminal commands).
inline ServicePtr makeService() {
    vexa::m().rootMobj()->remove(nullptr, QStringLiteral("xservice"));
    ServicePtr service(new XService);
    service->runToState(zuno::BModule::Init);
    return service;
}

/// Points the module at loopback \a port and triggers the connection.
inline void triggerConnect(XService* service, quint16 port) {
    service->mobj()->set(nullptr, QStringLiteral("host.ip"), QStringLiteral("127.0.0.1"));
    service->mobj()->set(nullptr, QStringLiteral("host.port"), int(port));
    service->mobj()->r(QStringLiteral("trigger.connect"))->trigger(nullptr);
}

/// Generous for a loaded two-core machine.
constexpr int ConnectTimeoutMs = 15000;
