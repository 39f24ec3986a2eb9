#pragma once

#include <vexa/core/BaseCommand.h>

namespace vx::Internal {

/// "xnav.back": returns to the page shown before the current one, by triggering "xnav.back".
class XNavBackCommand : public vexa::BaseCommand {
    Q_OBJECT
public:
    explicit XNavBackCommand(QObject* parent = nullptr);

    QString usage() const override;
    QString description() const override;

protected:
    bool execute(vexa::ModuleObject* node, const QString& text) override;
};

} // namespace vx::Internal
