#include <vexax/BaseSupporter.h>

#include <vexax/BaseGrammar.h>

#include <vexa/core/ModuleManager.h>

using vx::Node;

namespace {

const QString TriggerRoot = QStringLiteral("xsupport.trigger");
const QString IdKey = QStringLiteral("id");

/// The part of \a id after \a key and one separator; empty when the id is the key or does not name it.
QString subKeyOf(const QString& id, const QString& key) {
    if (id.size() <= key.size() + 1 || !id.startsWith(key))
        return QString();
    return id.mid(key.size() + 1);
}

} // namespace

BaseSupporter::BaseSupporter(BaseGrammar* grammar, QObject* parent)
    : QObject(parent)
    , m_grammar(grammar) {
    if (grammar)
        grammar->setParent(this);
    Node* root = vexa::m(TriggerRoot);
    if (!root->isEmptyMobj())
        m_triggerRoot = root;
}

BaseSupporter::~BaseSupporter() = default;

BaseGrammar* BaseSupporter::grammar() const {
    return m_grammar.data();
}

Node* BaseSupporter::triggerRoot() const {
    return m_triggerRoot ? m_triggerRoot.data() : vexa::m().emptyMobj();
}

void BaseSupporter::setupTriggers() {}

bool BaseSupporter::serves(const QString&) const {
    return false;
}

void BaseSupporter::supportXService(Node* target, const Node* package) {
    if (!package || !target)
        return;
    const QString id = package->c(IdKey)->getString();
    for (const Node* section : package->cmobjs()) {
        if (section->name() == IdKey)
            continue;
        const Node* sectionTrigger = triggerRoot()->c(section->name());
        if (sectionTrigger->isEmptyMobj())
            continue;
        for (Node* keyChild : section->cmobjs()) {
            const QString key = keyChild->name();
            Node* trigger = sectionTrigger->r(key);
            if (trigger->isEmptyMobj())
                continue;
            m_subKey = subKeyOf(id, key);
            trigger->set(target, QVariant::fromValue<QObject*>(keyChild));
            // The package is gone after the request: a reference left behind would dangle.
            trigger->quiet(true);
            trigger->set(this, QVariant());
            trigger->quiet(false);
            m_subKey.clear();
        }
    }
}
