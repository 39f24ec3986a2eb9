#pragma once

#include <vexa/core/BaseCommand.h>

class XService;

namespace vx::Internal {

/// Terminal command "xservice.disconnect": closes the connection to the server.
class XServiceDisconnectCommand : public vexa::BaseCommand {
    Q_OBJECT
public:
    explicit XServiceDisconnectCommand(XService* service);

    QString usage() const override;
    QString description() const override;

protected:
    bool execute(vexa::ModuleObject* node, const QString& text) override;
};

} // namespace vx::Internal
