#pragma once

#include <vexax/VexaxGlobal.h>

#include <QString>

/*!
 * Where a module's files live. Resources: ":/<module>/<kind>/<name>.<ext>"; working-directory files:
 * "./<module>/<kind>/<name>.<ext>". Every "." in the module and file names becomes "/", so a dotted name is
 * a sub-folder path ("m.n" and "a.b" give "./m/n/asset/a/b.png").
 */
namespace vx {

/// Kind of translation file: Qm selects compiled translations (".qm"), any other value ".json".
enum LanguageType { Qm = 0, Json = 1 };

/// "./<module>/asset/<name>.<ext>"
VEXAX_EXPORT QString assetPath(const QString& name, const QString& ext, const QString& module);
/// "./<module>/cache/<name>.<ext>"
VEXAX_EXPORT QString cachePath(const QString& name, const QString& ext, const QString& module);
/// ":/<module>/images/<name>.<ext>"
VEXAX_EXPORT QString imagePath(const QString& name, const QString& ext, const QString& module);
/// ":/<module>/language/<name>.qm" or ".json"
VEXAX_EXPORT QString languagePath(const QString& name, LanguageType type, const QString& module);
/// ":/<module>/template/<name>.json": the default contents of a module's node.
VEXAX_EXPORT QString templatePath(const QString& name, const QString& module);

} // namespace vx
