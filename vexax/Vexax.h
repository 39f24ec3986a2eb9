#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/zuno/BModule.h>

/*!
 * The library's aggregate module "vexax". At setup it creates, as its submodules, every module registered
 * in the module factory under "vexax.<name>": first "xtheme", "xservice" and "xsupport" (in that order,
 * those that exist), then the others in registration order.
 */
class VEXAX_EXPORT Vexax : public zuno::BModule {
    Q_OBJECT
public:
    /// Logs the library's version line.
    explicit Vexax(QObject* parent = nullptr);

public slots:
    QString name() const override;
    void setup() override;
    void init() override;
};
