/*
 * Admits plug-in block kinds. A kind is checked first. Its item, form and writer creators then go
 * into the three registries, and its template overlay goes to the internal template store. The
 * JSON overload parses the overlay text and then takes the same path. Each refusal is logged and
 * copied to the optional error string before anything is registered.
 */
#include <xcustom/KindRegistry.h>

#include "internal/KindTemplates.h"

#include <vexa/core/QLog.h>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace xcustom {

namespace {

/// Why \a kind cannot be registered, for the plug-in's author (a log line, not a text of the window);
/// empty when it can.
QString refusal(const BlockKind& kind) {
    // The key names a tree node and a line of the document: no dots, no spaces.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(kind.key).hasMatch())
        return QStringLiteral("\"%1\" cannot name a block kind: use letters, digits and '_'.").arg(kind.key);
    // A key held by any of the three registries counts as taken, so a new kind cannot overwrite
    // part of an existing one.
    if (moduleFactory().contains(kind.key) || configWidgetFactory().contains(kind.key) ||
        programWriters().contains(kind.key))
        return QStringLiteral("The block kind %1 is known already.").arg(kind.key);
    if (!kind.item)
        return QStringLiteral("The block kind %1 has no item.").arg(kind.key);
    return QString();
}

// Always returns false so callers can write "return refuse(...)".
bool refuse(const QString& reason, QString* error) {
    vexa::logE(QLatin1String(LogFile)) << "<xcustom> " << reason;
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool registerKind(const BlockKind& kind, QString* error) {
    const QString reason = refusal(kind);
    if (!reason.isEmpty())
        return refuse(reason, error);
    moduleFactory().regist(kind.key, kind.item);
    if (kind.configWidget)
        configWidgetFactory().regist(kind.key, kind.configWidget);
    if (kind.programWriter)
        programWriters().insert(kind.key, kind.programWriter);
    Internal::addKindOverlay(kind.key, kind.overlay);
    return true;
}

bool registerKind(BlockKind kind, const QByteArray& overlayJson, QString* error) {
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(overlayJson, &parsed);
    // Valid JSON that is an array or a scalar parses without error, so the object check is
    // separate; for example, "[1]" is refused as "not a JSON object".
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                                        : QStringLiteral("not a JSON object");
        return refuse(
            QStringLiteral("The template of the block kind %1 cannot be read: %2").arg(kind.key, reason),
            error);
    }
    kind.overlay = document.object();
    return registerKind(kind, error);
}

void makeKindTemplates(QObject* sender) {
    Internal::makeKindTemplates(sender);
}

} // namespace xcustom
