#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QString>

namespace vexa {

class ModuleObject;

/// Revisions of the program's units, kept in the tree below "version" ("vexa.main" is "version.vexa.main").
class VEXACORE_EXPORT VersionManager {
public:
    static VersionManager& instance();
    /// Stores \a revision for \a unit unless the unit is known already; false then.
    bool regist(const QString& unit, int revision);
    /// The revision of \a unit; with \a sum the sum of every revision at and below it. 0 when unknown.
    int revision(const QString& unit, bool sum = false) const;
    ModuleObject* mobj() const;

private:
    VersionManager() = default;
};

VEXACORE_EXPORT VersionManager& ver();
VEXACORE_EXPORT int ver(const QString& unit, bool sum = false);
/// The program's version text "10.1.N", N being the sum of all revisions below "vexa" less 56.
VEXACORE_EXPORT QString versionText();

} // namespace vexa
