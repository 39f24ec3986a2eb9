/*
 * Turns a counter block's entry, with its param.name and param.value, into the text the dashboard
 * needs from it. It gives the template overlay, the program line "Incr <name>", the declaration of
 * the counter's variable compiled through the active grammar, and the "<name> = <value>" detail.
 * The name check is shared, so a name refused by Definitions::isControllerName stops both the
 * program line and the declaration, and the reason goes back through the caller's error string.
 */
#include "CounterKind.h"

#include <xcustom/Definitions.h>

#include <vexax/Grammar.h>

using vx::Node;

namespace {

QString nameOf(const Node* entry) {
    // The entry has to contain param.name; the chained c() lookups are not checked for a missing
    // node.
    return entry->c(QStringLiteral("param"))->c(QStringLiteral("name"))->getString();
}

int valueOf(const Node* entry) {
    return entry->c(QStringLiteral("param"))->c(QStringLiteral("value"))->getInt();
}

/// The counter's name when it can stand in program text; empty with \a error otherwise.
QString checkedName(const Node* entry, QString* error) {
    const QString name = nameOf(entry);
    if (Definitions::isControllerName(name))
        return name;
    *error = QStringLiteral("The counter name \"%1\" cannot stand in the program.").arg(name);
    // An empty return is the signal to callers that the name was refused; they test isEmpty and do
    // not read the error.
    return QString();
}

} // namespace

QByteArray CounterKind::overlay() {
    // Only the fields that differ from the common block template are listed here: the default name
    // "count" with value 0, the tag and label "Counter", and a single +1 button; everything else
    // is filled in from the common template.
    return QByteArrayLiteral(R"({
        "param": { "name": "count", "value": 0 },
        "_p": {
            "default_tag": "Counter",
            "graphics": {
                "label": { "text": { "str": "Counter" } },
                "buttons": [
                    { "enable": true, "size": { "w": 60, "h": 60 }, "bkg": { "enable": true }, "text": { "str": "+1" } }
                ]
            }
        }
    })");
}

QString CounterKind::programLine(const Node* entry, QString* error) {
    const QString name = checkedName(entry, error);
    return name.isEmpty() ? QString() : QStringLiteral("Incr %1").arg(name);
}

QString CounterKind::declaration(const Node* entry, QString* error) {
    const QString name = checkedName(entry, error);
    if (name.isEmpty())
        return QString();
    // A standalone variable node, built only to be compiled: with name "parts" and value 2, the
    // grammar in use by the tests produces "GLOBAL VAR int parts = 2\n".
    Node variable(name);
    variable.set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    variable.set(nullptr, QStringLiteral("define.name"), name, true);
    variable.set(nullptr, QStringLiteral("value"), QString::number(valueOf(entry)), true);
    Node problem;
    const QString text = vx::grammar::compile(&variable, &problem);
    // An empty text also fills in the error, but only a problem reported by the compiler forces an
    // empty return.
    if (text.isEmpty() || problem.hasValue())
        *error = QStringLiteral("The counter %1 cannot be declared: %2").arg(name, problem.getString());
    return problem.hasValue() ? QString() : text;
}

QString CounterKind::detail(const Node* entry) {
    return QStringLiteral("%1 = %2").arg(nameOf(entry)).arg(valueOf(entry));
}
