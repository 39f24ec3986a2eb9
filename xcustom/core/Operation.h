#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/zuno/BModule.h>

/// The module "xcustom.operation": the dashboard's menu of file, page and module actions.
class XCUSTOM_EXPORT Operation : public zuno::BModule {
    Q_OBJECT
public:
    explicit Operation(QObject* parent = nullptr);
    ~Operation() override;

public slots:
    QString name() const override;
};
