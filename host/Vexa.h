#pragma once

#include <vexa/zuno/BModule.h>

#include <QColor>
#include <QPointer>
#include <QStringList>

#include <memory>

class QGridLayout;
class QHotkey;
class QMainWindow;
class SplashScreen;

/*!
 * The root module: owns the main window, loads the plug-in libraries of the profile's "module" list, lets
 * them create their modules as submodules, places the interface units of the "ui" lists in the window's grid
 * and runs the whole module tree from setup to idle while the splash screen tells how far it got. With a
 * debug profile a global hot key shows the developer terminal.
 *
 * Its node is "vexa"; profile keys are read below "vexa.profile".
 */
class Vexa : public zuno::BModule {
    Q_OBJECT
public:
    /// The plug-in api this host speaks; plug-ins below it are refused.
    static constexpr int PluginApi = 11;

    /// Builds everything and leaves every module idle; \a splash may be null.
    explicit Vexa(SplashScreen* splash, QObject* parent = nullptr);
    ~Vexa() override;

    QString name() const override;
    QWidget* wgt() const override;
    void afterSetup() override;

    QMainWindow* mainWindow() const { return m_window.get(); }
    /// The grid of the main window's central widget.
    QGridLayout* grid() const;
    /// The terminal's hot key; null unless the debug profile made one.
    QHotkey* hotkey() const { return m_hotkey.get(); }

public slots:
    /// Notes a plug-in that a loading library registers (\a type 0 is an addition).
    void cachePlugin(vexa::ModuleObject* changed_mobj, int type);

private:
    void splashMessage(const QString& text);
    void setupWindow();
    void showSplashImage();
    void applySizeMode();
    void createHotkey();
    vexa::ModuleObject* profile(const QString& key) const;
    void loadPlugins(vexa::ModuleObject* list);
    void loadUi(vexa::ModuleObject* list);
    bool placeUnit(QWidget* unit, QGridLayout* grid, const QString& place);

    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<QHotkey> m_hotkey;
    QPointer<SplashScreen> m_splash;
    zuno::BModule* m_currentParent = nullptr;
    QStringList m_pluginCache;
    int m_spaceLines = 0;
    int m_alignment = 0;
    QColor m_messageColor = Qt::white;
    bool m_debug = false;
};
