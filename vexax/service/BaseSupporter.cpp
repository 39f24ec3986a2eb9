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

/*!
 * The sub-key a request names for \a keyChild: from the id of a waiting request ("data.var.count"), else
 * (a request under a fresh id) from a read's one empty child ({"g":{"data.var":{"count":null}}}).
 */
QString subKeyOf(const QString& id, const Node* section, const Node* keyChild) {
    const QString fromId = subKeyOf(id, keyChild->name());
    if (!fromId.isEmpty() || section->name() != QLatin1String("g") || keyChild->cmobjCount() != 1)
        return fromId;
    const Node* only = keyChild->c(0);
    return only->hasValue() || only->cmobjCount() > 0 ? QString() : only->name();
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
            m_subKey = subKeyOf(id, section, keyChild);
            trigger->set(target, QVariant::fromValue<QObject*>(keyChild));
            // The package is gone after the request: a reference left behind would dangle.
            trigger->quiet(true);
            trigger->set(this, QVariant());
            trigger->quiet(false);
            m_subKey.clear();
        }
    }
}
