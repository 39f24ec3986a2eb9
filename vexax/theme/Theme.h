#pragma once

#include <vexax/VexaxGlobal.h>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

/*!
 * The system's look, read from the module node "xtheme" (see XTheme): named colours, fonts and pictures,
 * the scale factor, and a style-sheet preprocessor.
 *
 * A name is looked up in its tree ("xtheme.color", "xtheme.font", "xtheme.pixmap"). A value of the right
 * type is returned; a text that names another entry is an alias and is followed (a chain that comes back
 * to an earlier name stops there); any other text, or a name without an entry, is the thing's text form:
 * a colour name or "#rrggbb", a font description ("Microsoft YaHei UI,9"), or for pictures the file
 * "asset/<name>.png" with every "." of the name turned into "/". Without the module only text forms are
 * used.
 */
namespace vx::xtheme {

VEXAX_EXPORT QColor color(const QString& name);
VEXAX_EXPORT QFont font(const QString& name);
VEXAX_EXPORT QPixmap pixmap(const QString& name);
/// \a source with every visible pixel turned \a to (alpha kept). An invalid \a to is logged and gives
/// \a source unchanged.
VEXAX_EXPORT QPixmap pixmap(const QPixmap& source, const QColor& to);
/// The named picture, every visible pixel turned \a to.
VEXAX_EXPORT QPixmap pixmap(const QString& name, const QColor& to);
/// The named picture, the visible pixels of the hue of \a from turned \a to.
VEXAX_EXPORT QPixmap pixmap(const QString& name, const QColor& to, const QColor& from);

/*!
 * Replaces every quoted theme reference "kind@name" in a style sheet: kind color gives the colour as
 * #rrggbb, kind font the font description; other kinds are logged and removed. Text without the module
 * "xtheme" comes back unchanged.
 */
VEXAX_EXPORT QString stylizeQss(const QString& styleSheet);
/// stylizeQss() of a UTF-8 file; an empty string when the file cannot be read.
VEXAX_EXPORT QString stylizeQssFile(const QString& path);

/// The scale factor "xtheme.zoom"; 1.0 when missing.
VEXAX_EXPORT double zoom();

} // namespace vx::xtheme
