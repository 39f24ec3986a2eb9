/*
 * Builds and runs the program's root module. The constructor reads the splash settings below the
 * module's "profile" node, makes the main window with a zero-margin grid and places the top "ui"
 * units. It then walks the module tree through setup, init, render and idle, posting a splash
 * message before each stage. Plug-in libraries are loaded from afterSetup(): while a library
 * loads, cachePlugin() collects the plug-in names its registration adds below the plug-in
 * manager's node, and loadPlugins() then creates one submodule per name under m_currentParent. The
 * destructor takes the tree down in reverse order.
 */
#include <vexa/host/Vexa.h>

#include <vexa/host/SplashScreen.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/platform/QHotkey.h>
#include <vexa/terminal/Terminal.h>
#include <vexa/zuno/Factory.h>
#include <vexa/zuno/ImageFile.h>

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLibrary>
#include <QMainWindow>

namespace {
// Built-in picture, used when the profile names none or names one that cannot be read.
const QString kSplashImage = QStringLiteral(":/vexa/splash.png");
}

Vexa::Vexa(SplashScreen* splash, QObject* parent)
    : zuno::BModule(parent)
    , m_window(std::make_unique<QMainWindow>())
    , m_splash(splash)
    , m_currentParent(this) {
    bindMobj(QStringLiteral("vexa"));

    // Negative counts become 0, as QString(count, '\n') in splashMessage() needs a count of at
    // least zero; 2 puts two empty lines under each message, lifting it above the bottom edge.
    m_spaceLines = qMax(0, profile(QStringLiteral("splash.space_line"))->getInt(0));
    m_alignment = Qt::AlignBottom;
    if (profile(QStringLiteral("splash.center"))->getBool(false))
        m_alignment |= Qt::AlignHCenter;
    const QString color = profile(QStringLiteral("splash.color"))->getString();
    if (!color.isEmpty())
        m_messageColor = QColor(QRgb(0xff000000u | color.toUInt(nullptr, 16)));
    m_debug = profile(QStringLiteral("debug"))->getBool(false);

    // Dropped while the splash is hidden; a splash without a picture is shown only by
    // showSplashImage() after setup.
    splashMessage(tr("Program starting..."));
    setupWindow();
    loadUi(profile(QStringLiteral("ui")));

    // Watching the plug-in manager's node lets cachePlugin() see the plug-ins a library adds while
    // loadPlugins() loads it.
    vexa::ModuleObject* plugins = zuno::pluginManager().mobj();
    plugins->watch(true, false);
    connect(plugins, &vexa::ModuleObject::activated, this, &Vexa::cachePlugin);

    splashMessage(tr("Loading submodules..."));
    startSetup();
    showSplashImage();
    splashMessage(tr("Initializing interface elements..."));
    startInit();
    splashMessage(tr("Rendering..."));
    startRender();
    // Applied after rendering; the 1024x640 set in setupWindow() is the fallback when the profile
    // gives no size.
    applySizeMode();
    splashMessage(tr("Preparing content..."));
    startIdle();
    createHotkey();
}

Vexa::~Vexa() {
    // Submodules are detached before any of them is deleted.
    startDetach();
    // Last first, as they were brought up.
    const QList<zuno::BModule*> modules = submodules();
    for (int i = modules.size() - 1; i >= 0; --i) {
        // Taken out of the list before it is deleted, so the tree never holds a deleted module.
        removeSubmodule(modules.at(i));
        delete modules.at(i);
    }
    // The hot key goes before the window, and the node's registration is cancelled last, once
    // nothing of this module remains.
    m_hotkey.reset();
    m_window.reset();
    vexa::m().cancel(this, QStringLiteral("vexa"));
}

QString Vexa::name() const {
    return QStringLiteral("vexa");
}

QWidget* Vexa::wgt() const {
    return m_window.get();
}

void Vexa::afterSetup() {
    loadPlugins(profile(QStringLiteral("module")));
}

QGridLayout* Vexa::grid() const {
    QWidget* central = m_window->centralWidget();
    // Null when there is no central widget or its layout is not a grid.
    return central ? qobject_cast<QGridLayout*>(central->layout()) : nullptr;
}

void Vexa::cachePlugin(vexa::ModuleObject* changed_mobj, int type) {
    // Only additions are noted; removals and other changes are ignored.
    if (type != vexa::ModuleObject::Added)
        return;
    // Stored relative to the plug-in manager's node, the form loadPlugins() passes to create().
    m_pluginCache.append(changed_mobj->fullName(zuno::pluginManager().mobj()));
}

vexa::ModuleObject* Vexa::profile(const QString& key) const {
    // profile("splash.color") resolves "profile.splash.color" below this module's node.
    return mobj()->r(QStringLiteral("profile.") + key);
}

void Vexa::splashMessage(const QString& text) {
    // m_splash is a QPointer, so a splash destroyed meanwhile reads as null.
    if (!m_splash || !m_splash->isVisible())
        return;
    m_splash->showStatus(text + QString(m_spaceLines, QLatin1Char('\n')), m_alignment, m_messageColor);
    // Lets the splash repaint now: the constructor holds the event loop until it returns.
    QCoreApplication::processEvents();
}

void Vexa::setupWindow() {
    if (m_window->objectName().isEmpty())
        m_window->setObjectName(QStringLiteral("Vexa"));
    // Default size; applySizeMode() falls back to it when the profile has no size.
    m_window->resize(1024, 640);
    m_window->setWindowTitle(profile(QStringLiteral("title"))->getString(tr("Vexa")));
    auto* central = new QWidget(m_window.get());
    central->setObjectName(QStringLiteral("vexa"));
    // This grid is what grid() finds and where loadUi() places units.
    auto* layout = new QGridLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_window->setCentralWidget(central);
}

void Vexa::showSplashImage() {
    // A pixmap already set on the splash is kept as it is.
    if (!m_splash || !m_splash->pixmap().isNull())
        return;
    QString path = profile(QStringLiteral("splash.pixmap"))->getString(kSplashImage);
    // An empty "splash.pixmap" string also falls back to the built-in picture.
    if (path.isEmpty())
        path = kSplashImage;
    // The size a picture declares is checked before it is read: a few bytes may declare gigabytes.
    if (!zuno::ImageFile::fits(path) || QPixmap(path).isNull()) {
        vexa::logE() << "<vexa> cannot use splash screen pixmap: \"" << path << "\"";
        // The built-in picture is not checked again.
        path = kSplashImage;
    }
    // Without a "splash.size" node the picture keeps its own size; with one, "w" and "h" (0 when
    // missing) size the icon's pixmap.
    if (profile(QStringLiteral("splash.size"))->isEmptyMobj()) {
        m_splash->setPixmap(QPixmap(path));
    } else {
        const QSize size(profile(QStringLiteral("splash.size.w"))->getInt(0),
                         profile(QStringLiteral("splash.size.h"))->getInt(0));
        m_splash->setPixmap(QIcon(path).pixmap(size));
    }
    m_splash->show();
}

void Vexa::applySizeMode() {
    const bool maximized = profile(QStringLiteral("size.maximized"))->getBool(false);
    const bool windowed = profile(QStringLiteral("size.windowed"))->getBool(true);
    const int width = profile(QStringLiteral("size.width"))->getInt(m_window->width());
    const int height = profile(QStringLiteral("size.height"))->getInt(m_window->height());
    m_window->resize(width, height);
    // setWindowFlags() replaces all flags, so a non-windowed window keeps only the frameless hint.
    if (!windowed)
        m_window->setWindowFlags(Qt::FramelessWindowHint);
    if (maximized)
        m_window->setWindowState(Qt::WindowMaximized);
}

void Vexa::createHotkey() {
    // Only a debug profile gets the hot key; an empty "hot_key" string also turns it off.
    if (!m_debug)
        return;
    const QString key = profile(QStringLiteral("hot_key"))->getString(QStringLiteral("Ctrl+Shift+t"));
    if (key.isEmpty())
        return;
    m_hotkey = std::make_unique<QHotkey>(QKeySequence(key), true, nullptr);
    // The terminal is made when it is first shown: most runs never open it.
    Terminal::watchShowNode();
    // The hot key is the connection's context, so the connection ends with it; instance() builds
    // the terminal on the first press.
    connect(m_hotkey.get(), &QHotkey::activated, m_hotkey.get(), [] {
        Terminal* terminal = Terminal::instance();
        terminal->show();
        terminal->raise();
    });
}

void Vexa::loadPlugins(vexa::ModuleObject* list) {
    // Each entry names a library by "path" and may carry its own "ui" and "submodule" lists;
    // submodule lists recurse.
    for (vexa::ModuleObject* entry : list->cmobjs()) {
        const QString path = entry->c(QStringLiteral("path"))->getString();
        vexa::logI() << "<vexa> load plugin from " << path;

        // Emptied per library so that only the names this library registers are created below.
        m_pluginCache.clear();
        QLibrary library(path);
        // A library already loaded in the process counts as loaded.
        const bool loaded = library.isLoaded() || library.load();
        if (!loaded) {
            vexa::logE() << "<vexa> load plugin from " << path
                         << " failed, reason: " << library.errorString();
            continue;
        }

        // A copy, so names added to the cache while modules are made leave the loop unchanged.
        const QStringList names = m_pluginCache;
        for (const QString& name : names) {
            const int api = zuno::pluginManager().create(name);
            // Plug-ins reporting an api below PluginApi are skipped: api 10 is logged and refused,
            // 11 and above go on.
            if (api < PluginApi) {
                vexa::logE() << "<vexa> plugin " << name << " is no longer support (api " << api << " < "
                             << PluginApi << ")";
                continue;
            }
            zuno::BModule* module = zuno::bfactory().create(name, static_cast<QObject*>(m_currentParent));
            if (!module) {
                vexa::logE() << "<vexa> plugin " << name << " creates failed";
                continue;
            }
            vexa::logI() << "<vexa> plugin " << name << " (api: " << api << ") created at "
                         << m_currentParent->name();
            m_currentParent->addSubmodule(module);
            // Brings the new module to the state its parent has already reached, so a plug-in
            // loaded late catches up.
            module->runToState(m_currentParent->moduleState());
        }

        // The entry's units are placed after its modules exist.
        if (entry->hasCmobj(QStringLiteral("ui"), false))
            loadUi(entry->c(QStringLiteral("ui")));

        if (entry->hasCmobj(QStringLiteral("submodule"), false)) {
            zuno::BModule* previous = m_currentParent;
            // The nested list goes under the submodule named after the library file's base name:
            // "/opt/libfoo.so.1" gives "libfoo". Without such a submodule it stays under the
            // current parent, which is restored afterwards.
            if (zuno::BModule* owner = m_currentParent->findSubmodule(QFileInfo(path).baseName()))
                m_currentParent = owner;
            loadPlugins(entry->c(QStringLiteral("submodule")));
            m_currentParent = previous;
        }
    }
}

void Vexa::loadUi(vexa::ModuleObject* list) {
    QGridLayout* layout = grid();
    // Made where the grid places it: a widget moved in from another parent works out its style again.
    QWidget* parent = layout ? layout->parentWidget() : static_cast<QWidget*>(m_window.get());
    for (vexa::ModuleObject* entry : list->cmobjs()) {
        QWidget* unit = zuno::bUnitCreator().create(entry->name(), parent);
        if (!unit) {
            vexa::logE() << "<vexa> load ui failed: " << entry->name();
            continue;
        }
        // The entry's value is its place, "row,column,rowSpan,columnSpan".
        placeUnit(unit, layout, entry->getString());
    }
}

bool Vexa::placeUnit(QWidget* unit, QGridLayout* grid, const QString& place) {
    const QStringList parts = place.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // At least four comma-separated parts are needed and more are ignored; "0,1,2,1" puts the unit
    // at row 0, column 1, spanning two rows and one column. Parts that are not numbers count as 0,
    // and a place with too few parts deletes the unit and returns false.
    if (parts.size() <= 3) {
        vexa::logE() << "parse error for zuno param: " << place;
        delete unit;
        return false;
    }
    grid->addWidget(unit, parts.at(0).toInt(nullptr, 10), parts.at(1).toInt(nullptr, 10),
                    parts.at(2).toInt(nullptr, 10), parts.at(3).toInt(nullptr, 10));
    return true;
}
