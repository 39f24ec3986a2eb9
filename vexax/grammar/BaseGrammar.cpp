#include <vexax/BaseGrammar.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

namespace {

const QString LogFile = QStringLiteral("./log/vexax");

} // namespace

BaseGrammar::BaseGrammar(QObject* parent)
    : QObject(parent) {}

BaseGrammar::~BaseGrammar() = default;

vx::Node* BaseGrammar::begin(vx::Node* node) {
    if (!node)
        node = vexa::m().emptyMobj();
    m_lastResult = false;
    m_lastError.clear();
    m_lastType = node->c(QStringLiteral("type"))->getString();
    return node;
}

bool BaseGrammar::finish() {
    if (m_lastResult || !m_lastError.isEmpty())
        return m_lastResult;
    vexa::logW(LogFile) << "<vexax::grammar> unsupport type: " << m_lastType;
    return false;
}

bool BaseGrammar::compile(vx::Node* node, QString& out) {
    node = begin(node);
    m_lastResult = compileKnown(m_lastType, node, out);
    if (!m_lastResult && m_lastError.isEmpty())
        m_lastResult = compileOther(m_lastType, node, out);
    return finish();
}

bool BaseGrammar::decompile(const QString& text, vx::Node* node) {
    node = begin(node);
    m_lastResult = decompileKnown(m_lastType, text, node);
    if (!m_lastResult && m_lastError.isEmpty())
        m_lastResult = decompileOther(m_lastType, text, node);
    return finish();
}

// The default handlers all return false, so a plain BaseGrammar logs the warning and fails for
// every type.
bool BaseGrammar::compileKnown(const QString&, vx::Node*, QString&) {
    return false;
}

bool BaseGrammar::decompileKnown(const QString&, const QString&, vx::Node*) {
    return false;
}

bool BaseGrammar::compileOther(const QString&, vx::Node*, QString&) {
    return false;
}

bool BaseGrammar::decompileOther(const QString&, const QString&, vx::Node*) {
    return false;
}
