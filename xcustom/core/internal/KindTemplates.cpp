#include "KindTemplates.h"

#include <xcustom/Factories.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/Paths.h>

#include <QHash>
#include <QJsonArray>
#include <QPointer>

using vx::Node;

namespace xcustom::Internal {

namespace {

const QString Self = QLatin1String(xcustom::Name);
const QString Templates = QStringLiteral("xcustom.default.template");

struct State {
    /// The overlays plug-ins gave; a built-in kind's overlay is its resource file.
    QHash<QString, QJsonObject> overlays;
    bool made = false;
    QPointer<QObject> sender;
};

State& state() {
    static State s;
    return s;
}

QJsonValue readTemplate(const QString& name) {
    return vexa::ModuleManager::readFromJson(vx::templatePath(name, Self));
}

/// Lists in \a json replace what \a node holds at their paths; the overlay before only merged them.
void replaceLists(QObject* sender, Node* node, const QJsonValue& json) {
    if (json.isArray()) {
        node->importFromJson(sender, json, true, true);
        return;
    }
    if (!json.isObject())
        return;
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isArray() || it->isObject())
            replaceLists(sender, node->c(it.key()), *it);
    }
}

/// \a base, then the kind's values laid over it.
void importOverlay(QObject* sender, Node* target, const QJsonValue& base, const QJsonValue& kind) {
    target->importFromJson(sender, base, true, true);
    if (kind.isUndefined())
        return;
    target->importFromJson(sender, kind, true, false);
    replaceLists(sender, target, kind);
}

void appendTemplate(QObject* sender, const QJsonValue& base, const QString& key) {
    const State& s = state();
    const QJsonValue overlay = s.overlays.contains(key) ? QJsonValue(s.overlays.value(key))
                                                        : readTemplate(QStringLiteral("module.") + key);
    importOverlay(sender, vexa::m(Templates)->append(sender, key), base, overlay);
}

} // namespace

void makeKindTemplates(QObject* sender) {
    const QJsonValue base = readTemplate(QStringLiteral("module.base"));
    for (const QString& key : xcustom::moduleFactory().mobj()->cmobjNames()) {
        if (key != QLatin1String("base"))
            appendTemplate(sender, base, key);
    }
    vexa::m(QStringLiteral("xcustom.default.graphics.button"))
        ->importFromJson(sender, readTemplate(QStringLiteral("item.button")), true, true);
    state().made = true;
    state().sender = sender;
}

void addKindOverlay(const QString& key, const QJsonObject& overlay) {
    State& s = state();
    s.overlays.insert(key, overlay);
    if (s.made)
        appendTemplate(s.sender, readTemplate(QStringLiteral("module.base")), key);
}

} // namespace xcustom::Internal
