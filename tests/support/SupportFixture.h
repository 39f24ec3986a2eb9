#pragma once

#include <vexax/BaseSupporter.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <vexa/core/ModuleManager.h>

#include <QtTest>

#include <memory>

/// Collects the lines the tree's log writes (they go through Qt's message handler) while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    bool contains(const QString& text) const {
        for (const QString& line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }

    QtMessageHandler m_previous = nullptr;
};

/// The service client and the support adapter as the library's module brings them up: the client first.
class SupportModules {
public:
    SupportModules() {
        forget();
        m_service = std::make_unique<XService>();
        m_service->runToState(zuno::BModule::Init);
        m_support = std::make_unique<XSupport>();
    }
    ~SupportModules() {
        m_support->startDetach();
        m_support.reset();
        m_service->startDetach();
        m_service.reset();
        forget();
    }

    /// Runs init and afterInit of the adapter: the kind is chosen and the supporter made.
    void start() { m_support->runToState(zuno::BModule::Init); }

    XService* service() const { return m_service.get(); }
    XSupport* support() const { return m_support.get(); }

    /// Removes what a test may have left in the tree: the modules' nodes and the kind settings.
    static void forget() {
        vexa::ModuleObject* root = vexa::m().rootMobj();
        for (const char* name : {"xservice", "xsupport", "zorva"})
            root->remove(nullptr, QLatin1String(name));
        vexa::m(QStringLiteral("vexa.cfg"))->remove(nullptr, QStringLiteral("xsupport"));
        vexa::m(QStringLiteral("vexa.profile"))->remove(nullptr, QStringLiteral("xsupport"));
    }

private:
    std::unique_ptr<XService> m_service;
    std::unique_ptr<XSupport> m_support;
};
