// The kinds without a configuration form: script, comment and group.

#include <xcustom/CommentModule.h>
#include <xcustom/GroupModule.h>
#include <xcustom/ScriptModule.h>

#include <xcustom/KindHelpers.h>

#include <vexax/MobjHandler.h>

using vx::Node;

ScriptModule::ScriptModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {}

bool ScriptModule::build() {
    // The "code" parameter becomes the script as written.
    return setScript(param()->c(QStringLiteral("code"))->getString());
}

CommentModule::CommentModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {}

bool CommentModule::build() {
    // An empty tag builds an empty script; otherwise the tag becomes a line comment, e.g. "Setup"
    // gives "// Setup".
    return setScript(tag().isEmpty() ? QString() : QStringLiteral("// %1").arg(tag()));
}

GroupModule::GroupModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {}

bool GroupModule::build() {
    // E.g. tag "Feed" and name "Pick" give "// Feed", "GLOBAL PROC Pick()", "$1" and "ENDPROC" on
    // four lines; an empty name logs an error instead.
    const QString name = param()->c(QStringLiteral("name"))->getString();
    if (name.isEmpty())
        return setLog(xcustom::qtr("Empty name"));
    // "$1" stays: it marks where the group's blocks go.
    return setScript(QStringLiteral("// %1\nGLOBAL PROC %2()\n$1\nENDPROC").arg(tag(), name));
}
