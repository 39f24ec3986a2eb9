#include <vexax/XSupport.h>

#include <vexa/core/NodePaths.h>

#include <vexax/BaseGrammar.h>
#include <vexax/BaseSupporter.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanSupporter.h>
#include <vexax/Paths.h>
#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

#include <QPointer>

using vx::Node;

namespace {

const QString SupportName = QStringLiteral("xsupport");
const QString LogFile = QStringLiteral("./log/vexax");
const QString Morlan = QStringLiteral("morlan");

QPointer<BaseSupporter>& active() {
    static QPointer<BaseSupporter> supporter;
    return supporter;
}

/// The value at \a path when it is a non-empty text.
QString textAt(const QString& path) {
    return vexa::m(path)->getString().trimmed();
}

} // namespace

XSupport::XSupport(QObject* parent)
    : zuno::BModule(parent) {
    bindMobjJson(SupportName, vx::templatePath(SupportName, QStringLiteral("vexax")), true);
    connect(vexa::m().emptyMobj(), &QObject::destroyed, this, &XSupport::guard);
}

XSupport::~XSupport() {
    dropSupporter();
}

BaseSupporter* XSupport::supporter() {
    return active().data();
}

QString XSupport::defaultAddress() {
    return QStringLiteral("127.0.0.1");
}

QString XSupport::name() const {
    return SupportName;
}

void XSupport::init() {
    Node* type = mobj()->c(QStringLiteral("type"));
    if (vexa::m(QStringLiteral("zorva"))->isEmptyMobj())
        type->set(this, Morlan);
    const QString profiled = textAt(vexa::node::profile(QStringLiteral("xsupport.type")));
    if (!profiled.isEmpty())
        type->set(this, profiled);
    const QString configured = textAt(vexa::node::config(QStringLiteral("xsupport.type")));
    if (!configured.isEmpty())
        type->set(this, configured);
}

void XSupport::afterInit() {
    dropSupporter();
    const QString type = mobj()->c(QStringLiteral("type"))->getString();
    vexa::logI() << "<xsupport> init as " << type;

    BaseSupporter* supporter = nullptr;
    if (type == Morlan) {
        auto* morlan = new MorlanSupporter(this);
        supporter = morlan;
        active() = supporter;
        if (XService* service = xservice())
            connect(service, &XService::support, morlan, &BaseSupporter::supportXService);
        else
            vexa::logW(LogFile) << "<xsupport> no xservice to support";
    } else {
        supporter = new BaseSupporter(new BaseGrammar, this);
        active() = supporter;
        const QString ip = textAt(vexa::node::config(QStringLiteral("xsupport.ip")));
        bool portOk = false;
        const int port = vexa::m(vexa::node::config(QStringLiteral("xsupport.port")))->get().toInt(&portOk);
        Node* host = vexa::m(QStringLiteral("xservice.host"));
        host->set(this, QStringLiteral("ip"), ip.isEmpty() ? defaultAddress() : ip, true);
        host->set(this, QStringLiteral("port"), portOk && port > 0 && port < 65536 ? port : DefaultPort,
                  true);
        // The controller may start after the program, or restart: the client keeps trying.
        vexa::m(QStringLiteral("xservice.reconnect"))->set(this, ReconnectMs);
        vexa::m(QStringLiteral("xservice.trigger.connect"))->trigger(this);
    }
    vx::grammar::setActiveGrammar(supporter->grammar());
    supporter->setupTriggers();
}

void XSupport::detach() {
    dropSupporter();
}

void XSupport::guard() {
    vexa::logE(LogFile) << "<xsupport> FATAL: empty mobj destroyed";
}

void XSupport::dropSupporter() {
    BaseSupporter* supporter = active().data();
    if (!supporter || supporter->parent() != this)
        return;
    if (vx::grammar::activeGrammar() == supporter->grammar())
        vx::grammar::setActiveGrammar(nullptr);
    delete supporter;
    active() = nullptr;
}
