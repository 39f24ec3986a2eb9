#include <vexax/Grammar.h>

#include <vexax/BaseGrammar.h>

#include <QPointer>

namespace vx::grammar {

namespace {

QPointer<BaseGrammar>& installed() {
    static QPointer<BaseGrammar> grammar;
    return grammar;
}

/// The installed grammar, or one that supports nothing, so a call before the adapter starts (or after
/// it is gone) is reported as unsupported instead of reaching through a null pointer.
BaseGrammar* current() {
    if (BaseGrammar* grammar = installed().data())
        return grammar;
    static BaseGrammar none;
    return &none;
}

void report(BaseGrammar* grammar, bool result, vx::Node* err) {
    if (!err)
        return;
    if (result)
        err->clear(grammar, true, true);
    else
        err->set(grammar, grammar->error());
}

} // namespace

QString compile(vx::Node* node, vx::Node* err) {
    BaseGrammar* grammar = current();
    QString text;
    const bool result = grammar->compile(node, text);
    report(grammar, result, err);
    return result ? text : QString();
}

bool decompile(const QString& text, vx::Node* node, vx::Node* err) {
    BaseGrammar* grammar = current();
    const bool result = grammar->decompile(text, node);
    report(grammar, result, err);
    return result;
}

void setActiveGrammar(BaseGrammar* grammar) {
    installed() = grammar;
}

BaseGrammar* activeGrammar() {
    return installed().data();
}

} // namespace vx::grammar
