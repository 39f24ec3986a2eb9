/*
 * Builds the module's supporter and wires it up. init() settles the kind in the module's "type"
 * node. afterInit() reads that kind, picks the program language through grammarName(), and creates
 * a MorlanSupporter or a BaseSupporter parented to the module. It records the supporter in one
 * process-wide guarded pointer and installs its grammar as the active grammar. For any kind but
 * morlan it also writes the controller address and port to "xservice.host", sets the reconnect
 * pace and triggers a connect. dropSupporter() undoes this before every rebuild, on detach and in
 * the destructor.
 */
#include <vexax/XSupport.h>

#include <vexa/core/NodePaths.h>

#include <vexax/BaseGrammar.h>
#include <vexax/BaseSupporter.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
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

// A function-local static QPointer shared by every XSupport instance; it turns null by itself when
// the supporter is destroyed elsewhere, so supporter() never hands out a dangling pointer.
QPointer<BaseSupporter>& active() {
    static QPointer<BaseSupporter> supporter;
    return supporter;
}

/// The value at \a path when it is a non-empty text.
QString textAt(const QString& path) {
    // Trimmed, so a value of only spaces counts as empty and chosen() falls back to the next
    // source.
    return vexa::m(path)->getString().trimmed();
}

/// The configuration's choice for \a key below "xsupport", else the product profile's; empty when neither
/// names one.
QString chosen(const QString& key) {
    const QString configured = textAt(vexa::node::config(QStringLiteral("xsupport.") + key));
    // The configuration wins over the profile: a blank configured "xsupport.type" with profile
    // "morlan" gives "morlan"; both blank gives empty.
    return configured.isEmpty() ? textAt(vexa::node::profile(QStringLiteral("xsupport.") + key)) : configured;
}

} // namespace

XSupport::XSupport(QObject* parent)
    : zuno::BModule(parent) {
    bindMobjJson(SupportName, vx::templatePath(SupportName, QStringLiteral("vexax")), true);
    // guard() only logs; the connection makes the loss of the tree's shared empty node visible.
    connect(vexa::m().emptyMobj(), &QObject::destroyed, this, &XSupport::guard);
}

XSupport::~XSupport() {
    // Dropping here rather than relying on parent deletion also clears the active grammar when it
    // still points at the supporter's grammar.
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
    // Order matters: the missing-"zorva" default is set first, so a profile or configuration
    // choice below overrides it.
    if (vexa::m(QStringLiteral("zorva"))->isEmptyMobj())
        type->set(this, Morlan);
    const QString named = chosen(QStringLiteral("type"));
    if (!named.isEmpty())
        type->set(this, named);
}

void XSupport::afterInit() {
    // A repeated afterInit() first removes the previous supporter, so only one supporter and one
    // active grammar exist at a time.
    dropSupporter();
    const QString type = mobj()->c(QStringLiteral("type"))->getString();
    vexa::logI() << "<xsupport> init as " << type;

    const QString language = grammarName(type);
    vexa::logI() << "<xsupport> program language " << language;
    // Any language but "morlan" (that is, "plain") gets the base grammar, which compiles nothing.
    BaseGrammar* grammar = language == Morlan ? new MorlanGrammar : new BaseGrammar;

    BaseSupporter* supporter = nullptr;
    if (type == Morlan) {
        auto* morlan = new MorlanSupporter(grammar, this);
        supporter = morlan;
        // Published before the service connection, so supporter() is already set when the first
        // request arrives.
        active() = supporter;
        if (XService* service = xservice())
            connect(service, &XService::support, morlan, &BaseSupporter::supportXService);
        else
            vexa::logW(LogFile) << "<xsupport> no xservice to support";
    } else {
        supporter = new BaseSupporter(grammar, this);
        active() = supporter;
        const QString ip = textAt(vexa::node::config(QStringLiteral("xsupport.ip")));
        bool portOk = false;
        // A port that is not a number, or is outside 1 to 65535 (for example "70000" or "abc"),
        // falls back to DefaultPort 6666.
        const int port = vexa::m(vexa::node::config(QStringLiteral("xsupport.port")))->get().toInt(&portOk);
        Node* host = vexa::m(QStringLiteral("xservice.host"));
        host->set(this, QStringLiteral("ip"), ip.isEmpty() ? defaultAddress() : ip, true);
        host->set(this, QStringLiteral("port"), portOk && port > 0 && port < 65536 ? port : DefaultPort,
                  true);
        // The controller may start after the program, or restart: the client keeps trying.
        vexa::m(QStringLiteral("xservice.reconnect"))->set(this, ReconnectMs);
        // Asked only after host and reconnect pace are written, so the first attempt uses them.
        vexa::m(QStringLiteral("xservice.trigger.connect"))->trigger(this);
    }
    // The grammar is installed before setupTriggers() so that triggers firing at once already see
    // it.
    vx::grammar::setActiveGrammar(supporter->grammar());
    supporter->setupTriggers();
}

QString XSupport::grammarName(const QString& type) {
    const QString plain = QLatin1String(PlainGrammar);
    // The kind's own language: "morlan" only for the morlan kind, otherwise "plain".
    const QString kindsOwn = type == Morlan ? Morlan : plain;
    const QString named = chosen(QStringLiteral("grammar"));
    if (named.isEmpty())
        return kindsOwn;
    // For example, kind "zorva" with a configured grammar "morlan" gives "morlan"; a configured
    // "foo" logs a warning and gives "plain".
    if (named == Morlan || named == plain)
        return named;
    vexa::logW(LogFile) << "<xsupport> unknown program language \"" << named << "\": the kind's own ("
                        << kindsOwn << ") is used";
    return kindsOwn;
}

void XSupport::detach() {
    dropSupporter();
}

void XSupport::guard() {
    vexa::logE(LogFile) << "<xsupport> FATAL: empty mobj destroyed";
}

void XSupport::dropSupporter() {
    BaseSupporter* supporter = active().data();
    // Leaves alone a supporter owned by another XSupport instance, and returns when none is
    // active.
    if (!supporter || supporter->parent() != this)
        return;
    // A grammar that was installed from elsewhere is kept; only this supporter's own grammar is
    // cleared before deletion.
    if (vx::grammar::activeGrammar() == supporter->grammar())
        vx::grammar::setActiveGrammar(nullptr);
    delete supporter;
    active() = nullptr;
}
