#pragma once

#include <vexa/core/BaseCommand.h>

namespace vx::Internal {

/*!
 * "xnav <path>": navigates to a page key by writing it to "xnav._current". Completes and hints dotted
 * paths over the centre-widget pages first, then over the module factory's names.
 */
class XNavCommand : public vexa::BaseCommand {
    Q_OBJECT
public:
    explicit XNavCommand(QObject* parent = nullptr);

    QString usage() const override;
    QString description() const override;

    /// Names of the children of the node that the part of \a text before its last "." names, that start
    /// with the part after it.
    QStringList candidates(const QString& text) const;

protected:
    bool execute(vexa::ModuleObject* node, const QString& text) override;
    void complete(vexa::ModuleObject* node, const QString& text) override;
    void hint(vexa::ModuleObject* node, const QString& text) override;
};

} // namespace vx::Internal
