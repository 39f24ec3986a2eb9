#pragma once

#include <vexa/core/BaseCommand.h>

#include <QStringList>

class XService;

namespace vx::Internal {

/// Terminal command "xservice": runs one request (get, set, command, watch) and prints the answer.
class XServiceCommand : public vexa::BaseCommand {
    Q_OBJECT
public:
    explicit XServiceCommand(XService* service);

    QString usage() const override;
    QString description() const override;

protected:
    void complete(vexa::ModuleObject* node, const QString& text) override;
    void hint(vexa::ModuleObject* node, const QString& text) override;
    bool execute(vexa::ModuleObject* node, const QString& text) override;

private:
    XService* service() const;
    /// The answer tree a key part is completed against: commands for a text starting with "c", else data.
    vexa::ModuleObject* completionRoot(const QString& text) const;

    const QStringList m_requests;
    const QStringList m_options;
};

} // namespace vx::Internal
