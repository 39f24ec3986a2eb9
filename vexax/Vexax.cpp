/*
 * Builds the library's aggregate module. The constructor installs the Qt translation for the
 * current language and logs the version. setup() creates one submodule for each child of the
 * module's registered node that has a factory creator, after moving xtheme, xservice and xsupport
 * to the front.
 */
#include <vexax/Vexax.h>

#include <vexax/Paths.h>

#include <vexa/core/QLog.h>
#include <vexa/core/Translator.h>
#include <vexa/core/VersionManager.h>
#include <vexa/zuno/Factory.h>

using vx::Node;

namespace {

/// Sum of the revisions this library registers below "vexax"; the version's minor part counts beyond it.
constexpr int BaseRevision = 29;

} // namespace

Vexax::Vexax(QObject* parent)
    : zuno::BModule(parent) {
    const QString language = vexa::translator().language();
    if (vexa::Translator::translates(language))
        vexa::translator().installQMTranslator(
            vx::languagePath(QStringLiteral("vexax_%1").arg(language), vx::Qm, QStringLiteral("vexax")));
    // The revisions registered below "vexax" are subtracted, so if ver() returned 33 the log would
    // read "4.4".
    const int minor = vexa::ver(QStringLiteral("vexax"), true) - BaseRevision;
    vexa::logD() << QStringLiteral("<vexax> version: 4.%1").arg(minor);
}

QString Vexax::name() const {
    return QStringLiteral("vexax");
}

void Vexax::setup() {
    const QString self = name();
    Node* registered = zuno::bfactory().mobj()->r(self);
    QStringList first;
    for (const char* module : {"xtheme", "xservice", "xsupport"}) {
        if (registered->hasCmobj(QLatin1String(module)))
            first.append(QLatin1String(module));
    }
    registered->reorder(this, first);

    for (const QString& child : registered->cmobjNames()) {
        const zuno::BModuleCreator creator = zuno::bfactory().get(Node::mName(self, child));
        // A child with no creator in the factory gets no submodule.
        if (!creator)
            continue;
        if (zuno::BModule* module = creator(this))
            addSubmodule(module);
    }
}

void Vexax::init() {}
