#include <vexa/host/Program.h>

#include <vexa/host/Config.h>
#include <vexa/host/CrashReporter.h>
#include <vexa/host/LazyIconStyle.h>
#include <vexa/host/Profile.h>
#include <vexa/host/SplashScreen.h>
#include <vexa/host/Startup.h>
#include <vexa/host/Vexa.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/core/QLog.h>
#include <vexa/core/Translator.h>
#include <vexa/terminal/Server.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

int Program::run(int argc, char** argv, const Options& options) {
    if (Startup::answerInfoOption(argc, argv))
        return 0;
    Startup::prepareHeap();
    std::future<void> fontConfiguration = Startup::prepareFontConfiguration();
    Startup::logStart(argc, argv);
    if (!CrashReporter::install())
        vexa::logW() << "<vexa> crash handling is incomplete on this system";

    Config config;
    config.read();
    const vexa::ModuleObject* scaleNode = config.mobj()->r(QStringLiteral("env.qt_scale_factor"));
    const double scale = scaleNode->getDouble(0.0);
    Startup::setScaleFactor(scale, scaleNode->getString(QString()));
    Startup::updateQtConf(scale);
    Startup::setAttributes(config.mobj());
    Startup::useQtEventLoop();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vexa"));
    QApplication::setStyle(new LazyIconStyle);
    // An empty setting follows the system's language; plug-ins install their catalogues in the same one.
    const QString language = vexa::Translator::resolve(
        config.mobj()->r(QStringLiteral("common.language"))->getString(QStringLiteral("cn")),
        QLocale::system().name());
    vexa::translator().setLanguage(language);
    Startup::installTranslation(language);

    Profile profile;
    const QString profilePath = options.profilePath.isEmpty() ? Profile::defaultPath() : options.profilePath;
    if (!profile.load(profilePath)) {
        vexa::logE() << "<vexa> cannot load the product profile \"" << profilePath
                     << "\": the file is missing or is not a profile; nothing to start";
        return 0;
    }
    Startup::applyEnvPath(profile.mobj());

    // One program per workspace: a second one would save over the document the first has open, and both
    // would drive the one controller's project.
    QLockFile workspaceLock(QDir::current().filePath(QLatin1String(WorkspaceLockName)));
    if (!workspaceLock.tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString name;
        workspaceLock.getLockInfo(&pid, &host, &name);
        const QString words = QCoreApplication::translate(
                                  "Program", "Another Vexa program (process %1) works in this workspace, "
                                             "%2: this one does not start.")
                                  .arg(pid)
                                  .arg(QDir::toNativeSeparators(QDir::currentPath()));
        vexa::logE() << "<vexa> " << words;
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            QMessageBox::critical(nullptr, QStringLiteral("Vexa"), words);
        return WorkspaceTakenCode;
    }

    // What needs no font, while the font configuration is read: the first widget asks for the
    // application's font.
    QSize splashSize;
    const QIcon splashPicture = Startup::splashEnabled(profile.mobj())
                                    ? Startup::splashIcon(profile.mobj(), scale, &splashSize)
                                    : QIcon();
    Server server;
    Startup::startServer(server, profile.mobj());

    fontConfiguration.wait();
    Startup::substituteFonts();
    // Only the bundled fonts the profile names; the splash may be the first to use one.
    Startup::registerFonts(profile.mobj());
    std::unique_ptr<SplashScreen> splash = Startup::createSplash(profile.mobj(), splashPicture, splashSize);
    QCoreApplication::processEvents();

    Vexa vexa(splash.get(), nullptr);
    // The window is shown before the splash finishes on it: finishing on a window that is not shown yet
    // waits a whole second for it to appear.
    const bool show = profile.mobj()->c(QStringLiteral("show"), false)->getBool(true);
    if (show)
        vexa.mainWindow()->show();
    if (splash) {
        if (show) {
            Startup::waitUntilExposed(vexa.mainWindow());
            splash->finish(vexa.mainWindow());
        } else
            splash->close();
        splash.release()->deleteLater();
    }
    if (options.quitWhenIdle)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    if (options.whenRunning)
        QTimer::singleShot(0, &app, options.whenRunning);
    return QApplication::exec();
}
