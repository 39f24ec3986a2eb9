#pragma once

#include <vexa/zuno/Registrar.h>

#include <vexa/zuno/BModule.h>

/// A plug-in module that only has a name; what the host does with it is what the tests look at.
class TestModule : public zuno::BModule {
public:
    TestModule(QObject* parent, const char* name)
        : zuno::BModule(parent) {
        setObjectName(QString::fromUtf8(name));
    }
};

/// Registers the plug-in \a name with api \a api and a module of the same name.
#define TEST_PLUGIN(name, api)                                                                               \
    ZUNO_REGISTER_PLUGIN(name, api);                                                                         \
    static const zuno::Registrar ZUNO_REGISTRAR_NAME([] {                                                    \
        zuno::bfactory().regist(QStringLiteral(name), [](QObject* parent) -> zuno::BModule* {                \
            return new TestModule(parent, name);                                                             \
        });                                                                                                  \
    })
