#include <xcustom/DashboardModule.h>

#include <xcustom/DashboardWidget.h>
#include <xcustom/Factories.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexax/Paths.h>

#include <QJsonArray>
#include <QJsonObject>

using vx::Node;

namespace {

const QString Self = QLatin1String(xcustom::Name);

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

} // namespace

DashboardModule::DashboardModule(QObject* parent)
    : zuno::BModule(parent) {
    bindMobj(QStringLiteral("xcustom.dashboard"));
    buildTemplates(this);
    m_widget = new DashboardWidget(zuno::instantiatedCenterWidget());
}

DashboardModule::~DashboardModule() {
    delete m_widget.data();
}

void DashboardModule::buildTemplates(QObject* sender) {
    const QJsonValue base = readTemplate(QStringLiteral("module.base"));
    Node* templates = vexa::m(QStringLiteral("xcustom.default.template"));
    for (const QString& key : xcustom::moduleFactory().mobj()->cmobjNames()) {
        if (key == QLatin1String("base"))
            continue;
        Node* kind = templates->append(sender, key);
        importOverlay(sender, kind, base, readTemplate(QStringLiteral("module.") + key));
    }
    vexa::m(QStringLiteral("xcustom.default.graphics.button"))
        ->importFromJson(sender, readTemplate(QStringLiteral("item.button")), true, true);
}

QString DashboardModule::name() const {
    return QStringLiteral("xcustom.dashboard");
}

QWidget* DashboardModule::wgt() const {
    return m_widget.data();
}
