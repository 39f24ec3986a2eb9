#pragma once

#include <QJsonObject>
#include <QString>

class QObject;

namespace xcustom::Internal {

/*!
 * Fills "xcustom.default.template" with one template per registered kind except "base", in registration
 * order, each the common block template with the kind's overlay laid over it, and
 * "xcustom.default.graphics.button" with the button defaults. From then on a kind given an overlay gets its
 * template at once.
 */
void makeKindTemplates(QObject* sender);

/*!
 * Keeps \a overlay as the template of the kind \a key, in place of a resource file of that name; when the
 * templates are made already, adds the kind's template at once.
 */
void addKindOverlay(const QString& key, const QJsonObject& overlay);

} // namespace xcustom::Internal
