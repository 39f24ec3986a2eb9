// Crashes the program once it is idle, the way VEXA_TEST_CRASH names: "main" (null pointer write on the
// main thread), "worker" (the same on another thread), "divide" (integer division by zero), "throw" (an
// uncaught exception) or "nested" (a crash inside the crash report itself).
#include "TestModule.h"

#include <QtGlobal>

#include <stdexcept>
#include <thread>

namespace {

// Read at run time, so the compiler cannot see the fault coming and drop it.
volatile int s_zero = 0;
int* volatile s_null = nullptr;

Q_NEVER_INLINE void writeThroughNull() {
    *s_null = 42;
}

Q_NEVER_INLINE int divideByZero() {
    return 7 / s_zero;
}

QtMessageHandler s_previous = nullptr;

void crashingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("crash thread:")))
        writeThroughNull();
    if (s_previous)
        s_previous(type, context, text);
}

class CrashModule : public zuno::BModule {
public:
    explicit CrashModule(QObject* parent)
        : zuno::BModule(parent) {
        setObjectName(QStringLiteral("tp_crash"));
    }
    void idle() override {
        const QByteArray mode = qgetenv("VEXA_TEST_CRASH");
        if (mode == "main") {
            writeThroughNull();
        } else if (mode == "worker") {
            std::thread worker(writeThroughNull);
            worker.join();
        } else if (mode == "divide") {
            qInfo("%d", divideByZero());
        } else if (mode == "throw") {
            throw std::runtime_error("robot arm out of reach");
        } else if (mode == "nested") {
            s_previous = qInstallMessageHandler(crashingHandler);
            writeThroughNull();
        }
    }
};

} // namespace

ZUNO_REGISTER_PLUGIN("tp_crash", 11);
static const zuno::Registrar s_crashModule([] {
    zuno::bfactory().regist(QStringLiteral("tp_crash"),
                            [](QObject* parent) -> zuno::BModule* { return new CrashModule(parent); });
});
