#pragma once

#include <xcustom/Factories.h>
#include <xcustom/XCustomGlobal.h>

#include <QByteArray>
#include <QObject>
#include <QJsonObject>
#include <QString>

namespace xcustom {

/*!
 * A block kind as a plug-in brings it to the dashboard: the key its entries carry, what its template
 * changes in the common block template, and the creators of its item and, optionally, of its configuration
 * form and of its part of the definitions module.
 */
struct BlockKind {
    /// The entries' "key", the name of the kind's template and of its line in the add-block list: letters,
    /// digits and '_', starting with a letter or '_'.
    QString key;
    /*!
     * Laid over the common block template the way the built-in kinds' templates are: every value given here
     * replaces the common one at its path, a list replaces the whole list there, everything else stays.
     * "param" holds the defaults a new block of the kind starts from, "_p" its looks and buttons.
     */
    QJsonObject overlay;
    /// Makes the block's item. Required.
    ModuleCreator item = nullptr;
    /// Makes the block's configuration form; without one the block offers the Graphics tab.
    ConfigWidgetCreator configWidget = nullptr;
    /// Writes the data or routines the kind adds to the document's definitions module; may be null.
    ProgramWriter programWriter = nullptr;
};

/*!
 * Makes \a kind known to the dashboard, while the plug-in is being loaded or at any later time. Kinds keep
 * the order of registration. Registered before the dashboard is made, the kind's template is made with the
 * built-in ones; after, it is added to "xcustom.default.template" at once, so the next add-block dialog
 * lists it.
 *
 * Refused (false, nothing registered, \a error says why and the plug-in's log has it) when the key is not a
 * kind's name or is taken, or the item creator is missing.
 */
XCUSTOM_EXPORT bool registerKind(const BlockKind& kind, QString* error = nullptr);

/// The same, with the template overlay given as JSON text; text that is not one JSON object is refused.
XCUSTOM_EXPORT bool registerKind(BlockKind kind, const QByteArray& overlayJson, QString* error = nullptr);

/*!
 * Makes the kinds' templates ("xcustom.default.template", \a sender as changer): once, when the dashboard
 * starts; kinds registered later get theirs at once.
 */
XCUSTOM_EXPORT void makeKindTemplates(QObject* sender);

} // namespace xcustom
