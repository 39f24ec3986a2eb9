/*
 * Builds resource and working-directory paths by filling one of two patterns with four parts: the
 * module, a fixed kind folder, the file name and the extension. Dots in the module and name become
 * slashes.
 */
#include <vexax/Paths.h>

namespace vx {

namespace {

QString fill(const char* pattern, const QString& module, const char* kind, const QString& name,
             const QString& ext) {
    // Copies, because QString::replace changes the string it is called on.
    QString dottedModule = module;
    QString dottedName = name;
    // The multi-argument arg fills all markers in one pass, so a "%" in a name is not substituted
    // again. templatePath("a.b", "x.y") gives ":/x/y/template/a/b.json".
    return QString::fromLatin1(pattern).arg(dottedModule.replace(QLatin1Char('.'), QLatin1Char('/')),
                                            QLatin1String(kind),
                                            dottedName.replace(QLatin1Char('.'), QLatin1Char('/')), ext);
}

constexpr char ResourcePattern[] = ":/%1/%2/%3.%4";
constexpr char WorkingPattern[] = "./%1/%2/%3.%4";

} // namespace

QString assetPath(const QString& name, const QString& ext, const QString& module) {
    return fill(WorkingPattern, module, "asset", name, ext);
}

QString cachePath(const QString& name, const QString& ext, const QString& module) {
    return fill(WorkingPattern, module, "cache", name, ext);
}

QString imagePath(const QString& name, const QString& ext, const QString& module) {
    return fill(ResourcePattern, module, "images", name, ext);
}

QString languagePath(const QString& name, LanguageType type, const QString& module) {
    return fill(ResourcePattern, module, "language", name,
                type == Qm ? QStringLiteral("qm") : QStringLiteral("json"));
}

QString templatePath(const QString& name, const QString& module) {
    return fill(ResourcePattern, module, "template", name, QStringLiteral("json"));
}

} // namespace vx
