#pragma once

#include <vexa/core/BaseCommand.h>

class XService;

namespace vx::Internal {

/// Terminal command "xservice.connect [<ip>:<port>]": stores the server address and connects.
class XServiceConnectCommand : public vexa::BaseCommand {
    Q_OBJECT
public:
    explicit XServiceConnectCommand(XService* service);

    QString usage() const override;
    QString description() const override;

protected:
    bool execute(vexa::ModuleObject* node, const QString& text) override;
};

} // namespace vx::Internal
