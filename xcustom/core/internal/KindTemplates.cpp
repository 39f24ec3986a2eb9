#include "KindTemplates.h"

#include <xcustom/Factories.h>

#include <vexa/core/JsonReader.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexax/Paths.h>

#include <QHash>
#include <QPointer>

#include <memory>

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

QString templatePath(const QString& name) {
    return vx::templatePath(name, Self);
}

/// A template file as a free tree, read straight from its text (not imported into a node, which reads it
/// into a scratch tree first); null, with a log line, when it cannot be read.
std::unique_ptr<Node> readTemplate(const QString& name) {
    const QString path = templatePath(name);
    const QByteArray text = vexa::ModuleManager::readFromBin(path);
    if (text.isEmpty())
        return nullptr;
    QString error;
    std::unique_ptr<Node> tree(vexa::JsonReader::toTree(text, &error));
    if (!tree)
        vexa::logE() << "<xcustom> bad JSON in " << path << ": " << error;
    return tree;
}

/// Lists in \a overlay replace what \a node holds at their paths; laying the overlay over only merged them.
void replaceLists(QObject* sender, Node* node, const Node* overlay) {
    if (overlay->isList()) {
        node->copyFrom(sender, overlay, true, true);
        return;
    }
    for (const Node* child : overlay->cmobjs()) {
        if (child->isList() || child->cmobjCount() > 0)
            replaceLists(sender, node->c(child->name()), child);
    }
}

/// The kind's template: \a base, then the kind's values laid over it.
void appendTemplate(QObject* sender, const Node* base, const QString& key) {
    Node* target = vexa::m(Templates)->append(sender, key);
    if (base)
        target->copyFrom(sender, base, true, true);
    const State& s = state();
    std::unique_ptr<Node> overlay;
    if (s.overlays.contains(key)) {
        overlay = std::make_unique<Node>();
        overlay->importFromJson(nullptr, s.overlays.value(key));
    } else {
        overlay = readTemplate(QStringLiteral("module.") + key);
    }
    if (!overlay)
        return;
    target->copyFrom(sender, overlay.get(), true, false);
    replaceLists(sender, target, overlay.get());
}

} // namespace

void makeKindTemplates(QObject* sender) {
    // The common template is read once and copied into each kind's.
    const std::unique_ptr<Node> base = readTemplate(QStringLiteral("module.base"));
    for (const QString& key : xcustom::moduleFactory().mobj()->cmobjNames()) {
        if (key != QLatin1String("base"))
            appendTemplate(sender, base.get(), key);
    }
    vexa::ModuleManager::readFromJsonFile(sender, vexa::m(QStringLiteral("xcustom.default.graphics.button")),
                                          templatePath(QStringLiteral("item.button")));
    state().made = true;
    state().sender = sender;
}

void addKindOverlay(const QString& key, const QJsonObject& overlay) {
    State& s = state();
    s.overlays.insert(key, overlay);
    if (s.made)
        appendTemplate(s.sender, readTemplate(QStringLiteral("module.base")).get(), key);
}

} // namespace xcustom::Internal
