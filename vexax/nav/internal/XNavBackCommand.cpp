/*
 * Terminal command "xnav.back". Whatever text follows it, execute() triggers the node "xnav.back"
 * with the command as changer, and the navigation module answers by showing the previous key.
 */
#include "XNavBackCommand.h"

#include <vexa/core/ModuleManager.h>

namespace vx::Internal {

XNavBackCommand::XNavBackCommand(QObject* parent)
    : vexa::BaseCommand(QStringLiteral("xnav.back"), false, parent) {}

QString XNavBackCommand::usage() const {
    return QStringLiteral("xnav.back");
}

QString XNavBackCommand::description() const {
    return QStringLiteral("Go back to last navigated page");
}

bool XNavBackCommand::execute(vexa::ModuleObject*, const QString&) {
    vexa::m(QStringLiteral("xnav.back"))->trigger(this);
    return true;
}

} // namespace vx::Internal
