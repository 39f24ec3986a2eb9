/*
 * Stores a command's name and root flag and forwards exec, autoComplete and autoHint to the
 * protected virtuals that subclasses override.
 */
#include <vexa/core/BaseCommand.h>

namespace vexa {

BaseCommand::BaseCommand(const QString& name, bool rootOnly, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_root(rootOnly) {
    setObjectName(name);
}

BaseCommand::~BaseCommand() = default;

bool BaseCommand::exec(ModuleObject* node, const QString& param) {
    return execute(node, param);
}

void BaseCommand::autoComplete(ModuleObject* node, const QString& text) {
    complete(node, text);
}

void BaseCommand::autoHint(ModuleObject* node, const QString& text) {
    hint(node, text);
}

void BaseCommand::complete(ModuleObject*, const QString&) {}

// Without an override, a hint shows the usage text through output().
void BaseCommand::hint(ModuleObject*, const QString&) {
    emit output(usage());
}

} // namespace vexa
