#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/zuno/BModule.h>

/*!
 * The theme module "xtheme": fills its node once, at construction, from the library's template overlaid
 * by the configuration node "vexa.cfg.xtheme"; sets the zoom from "vexa.cfg.env.qt_scale_factor", makes
 * the font "default" the application's font and loads the built-in pictures, recoloured to the colour
 * "sys.foreground". Sprite strips are cut into their frames ("window.close", "box.check.on", ...).
 * Lookups are the free functions of vx::xtheme (Theme.h).
 */
class VEXAX_EXPORT XTheme : public zuno::BModule {
    Q_OBJECT
public:
    explicit XTheme(QObject* parent = nullptr);

public slots:
    QString name() const override;
    void init() override;

private:
    void loadPictures();
};
