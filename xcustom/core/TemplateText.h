#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QStringList>

namespace xcustom {

/// The translation context of the texts the built-in block templates carry: labels, button texts, default
/// tags and details. They stay in the template (and the document) as written and are translated when shown.
XCUSTOM_EXPORT extern const char* const TemplateContext;

/// Every text of the built-in block templates, as the templates hold them.
XCUSTOM_EXPORT QStringList templateTexts();

/// \a text of a block template in the window's language; any other text (a name the user typed, a text a
/// block already translated) as it is.
XCUSTOM_EXPORT QString templateText(const QString& text);

} // namespace xcustom
