#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/zuno/BModule.h>

/*!
 * The plug-in's module "xcustom": binds the node "xcustom" to its template, creates and starts the
 * sub-modules registered under "xcustom.<name>" (the menu module, then the dashboard), puts their widgets
 * into the centre widget and makes the dashboard the home page. The first document is opened when the
 * module goes idle.
 */
class XCUSTOM_EXPORT XCustom : public zuno::BModule {
    Q_OBJECT
public:
    explicit XCustom(QObject* parent = nullptr);
    ~XCustom() override;

public slots:
    QString name() const override;
    void setup() override;
    void init() override;
    void idle() override;
    void afterIdle() override;
};
