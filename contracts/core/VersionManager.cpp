/*
 * Records a revision number per unit in the module tree below "version" and sums them for the
 * version text. The core registers its own units during static initialisation.
 */
#include <vexa/core/VersionManager.h>

#include <vexa/core/ModuleManager.h>

namespace vexa {

static const char kVersionNode[] = "version";

// The core's own units; with the framework's and the host's they make the program's version.
static const bool s_registered = [] {
    VersionManager& v = VersionManager::instance();
    // Dotted names are tree paths, so these sit below "vexa" and count in ver("vexa", true); these
    // five add 22.
    v.regist(QStringLiteral("vexa.core.tree"), 12);
    v.regist(QStringLiteral("vexa.core.command"), 3);
    v.regist(QStringLiteral("vexa.core.net"), 4);
    v.regist(QStringLiteral("vexa.core.log"), 2);
    v.regist(QStringLiteral("vexa.core.translator"), 1);
    return true;
}();

VersionManager& VersionManager::instance() {
    static VersionManager manager;
    return manager;
}

ModuleObject* VersionManager::mobj() const {
    return m().regist(nullptr, QLatin1String(kVersionNode));
}

bool VersionManager::regist(const QString& unit, int revision) {
    // A unit already present is refused, so the first registration keeps its revision.
    if (unit.isEmpty() || mobj()->hasRmobj(unit))
        return false;
    mobj()->set(nullptr, unit, revision, true);
    return true;
}

static int sumBelow(const ModuleObject* node) {
    // Recursive: the node's own value plus every descendant's sum.
    int total = node->getInt(0);
    for (const ModuleObject* child : node->cmobjs())
        total += sumBelow(child);
    return total;
}

int VersionManager::revision(const QString& unit, bool sum) const {
    const ModuleObject* node = mobj()->r(unit);
    // An unknown unit yields 0 in both modes.
    if (node->isEmptyMobj())
        return 0;
    return sum ? sumBelow(node) : node->getInt(0);
}

VersionManager& ver() {
    return VersionManager::instance();
}

int ver(const QString& unit, bool sum) {
    return VersionManager::instance().revision(unit, sum);
}

QString versionText() {
    return QStringLiteral("%1.%2.%3").arg(10).arg(1).arg(ver(QStringLiteral("vexa"), true) - 56);
}

} // namespace vexa
