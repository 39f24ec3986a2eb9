/*
 * Carries out the start-up's steps as static helpers that Program::run calls in turn. The early
 * ones answer --help and --version, log the arguments, tune glibc's heap and set QT_SCALE_FACTOR,
 * qt.conf, attributes and QT_NO_GLIB, which the QApplication reads when it is built, so they must
 * run before it. Font configuration is read on a worker thread whose future must be waited on
 * before the font database is used. The rest reads the profile tree for fonts, PATH entries, the
 * splash and the terminal server.
 */
#include <vexa/host/Startup.h>

#include <vexa/host/SplashScreen.h>

#include <vexa/zuno/ImageFile.h>

#include <vexa/core/ModuleObject.h>
#include <vexa/core/QLog.h>
#include <vexa/core/Translator.h>
#include <vexa/core/VersionManager.h>
#include <vexa/terminal/Server.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformfontdatabase.h>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif

bool Startup::answerInfoOption(int argc, char** argv) {
    // argv[0] is skipped; the first info option found wins, and the caller returns before any
    // other step, so no profile or display is needed.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--version" || arg == "-v") {
            QTextStream(stdout) << "vexaProgram " << vexa::versionText() << '\n';
            return true;
        }
        if (arg == "--help" || arg == "-h") {
            QTextStream(stdout)
                << "usage: vexaProgram [Qt options]\n"
                   "Starts the robot cell's front end with the product profile beside the program\n"
                   "(vexaProgram.profile, or <program name>.profile) and \"config.ini\" of the working "
                   "folder.\n"
                   "  -h, --help     print this text and exit\n"
                   "  -v, --version  print the version and exit\n"
                   "Every other argument goes to Qt (for example -platform offscreen).\n";
            return true;
        }
    }
    return false;
}

void Startup::logStart(int argc, char** argv) {
    vexa::logS() << "[vexa version: " << vexa::versionText() << "]";
    const QString rule(24, QLatin1Char('-'));
    vexa::logI() << rule;
    vexa::logI() << "start with parameters:";
    for (int i = 0; i < argc; ++i)
        vexa::logI() << QString::fromLocal8Bit(argv[i]);
    vexa::logI() << rule;
}

void Startup::setScaleFactor(double scale, const QString& text) {
    // The default 0 of a missing setting leaves the variable unset; from 1.0 up the setting's own
    // text is passed, so "1.25" stays "1.25" instead of a reformatted double.
    if (scale > 0.999)
        qputenv("QT_SCALE_FACTOR", text.toLocal8Bit());
}

bool Startup::updateQtConf(double scale, const QString& path) {
    QFile file(path);
    // Above 1.001 the file is rewritten; at 1.0 or less it is removed, and a missing file counts
    // as done.
    if (scale > 1.001) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write("[Platforms]\nWindowsArguments=fontengine=freetype") > 0;
    }
    if (!file.exists())
        return true;
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.remove();
}

void Startup::setAttributes(const vexa::ModuleObject* config) {
    // These attributes only work before the QApplication is built; by default only shared OpenGL
    // contexts are on.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts,
                                   config->r(QStringLiteral("attr.share_opengl_contexts"))->getBool(true));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling,
                                   config->r(QStringLiteral("attr.enable_high_dpi_scaling"))->getBool(false));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps,
                                   config->r(QStringLiteral("attr.use_high_dpi_pixmaps"))->getBool(false));
}

void Startup::prepareHeap() {
#ifdef __GLIBC__
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    // One arena: the start-up's second thread would otherwise reserve one of its own and fault it in page by
    // page, and no thread of the program allocates enough to contend for it.
    mallopt(M_ARENA_MAX, 1);
    // Pictures and backing stores from the heap too, freed into it for the next one instead of unmapped.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The block is taken and freed only to mark its address range; the options above come first so
    // it is served under them.
    if (void* block = std::malloc(startupHeapBytes())) {
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        // Only whole huge pages inside the block are advised: start 0x7f0000123000 rounds up to
        // 0x7f0000200000, the end rounds down, and a block holding no aligned page gives to <=
        // from and no call.
        const std::uintptr_t from = (start + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t to = (start + startupHeapBytes()) & ~(hugePage - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        std::free(block);
    }
#endif
}

bool Startup::useQtEventLoop() {
    // A QT_NO_GLIB already set, whatever its value, changes nothing here; otherwise it is set so
    // the QApplication built later uses Qt's own event dispatcher.
    if (qEnvironmentVariableIsSet("QT_NO_GLIB"))
        return false;
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return true;
}

namespace {

// A font family as file names and texts spell it: "Source Code Pro", "SourceCodePro" and "sourcecodepro" are
// one.
QString familyKey(const QString& text) {
    QString key = text.toLower();
    key.remove(QLatin1Char(' '));
    return key;
}

// Every text of the tree, cut where a style sheet separates family names from the rest.
void collectNames(const vexa::ModuleObject* node, QSet<QString>* names) {
    const QVariant value = node->get();
    if (value.userType() == QMetaType::QString) {
        const QString text = familyKey(value.toString());
        int start = 0;
        // The loop runs one past the end to close the last piece: "font-family: 'Source Code Pro',
        // Arial;" gives "font-family", "sourcecodepro" and "arial", and i > start drops the empty
        // pieces between adjacent separators.
        for (int i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !QStringLiteral("\"',;:{}()").contains(text.at(i)))
                continue;
            if (i > start)
                names->insert(text.mid(start, i - start));
            start = i + 1;
        }
    }
    for (const vexa::ModuleObject* child : node->cmobjs())
        collectNames(child, names);
}

} // namespace

QStringList Startup::registerFonts(const vexa::ModuleObject* profile, const QString& directory) {
    QSet<QString> names;
    collectNames(profile, &names);
    QStringList registered;
    QDirIterator files(directory, {QStringLiteral("*.ttf")},
                       QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (files.hasNext()) {
        const QString path = files.next();
        // The family is the base name up to its first dash, "SourceCodePro-Bold.ttf" giving
        // "sourcecodepro"; the result lists only the files the font database accepted.
        const QString family = familyKey(QFileInfo(path).completeBaseName().section(QLatin1Char('-'), 0, 0));
        if (names.contains(family) && QFontDatabase::addApplicationFont(path) >= 0)
            registered.append(path);
    }
    return registered;
}

// The caller must wait before the font database is first used; a std::async future also blocks in
// its destructor if dropped unwaited.
std::future<void> Startup::prepareFontConfiguration() {
    // The library keeps what it read for the whole process; the font database finds it there.
    return std::async(std::launch::async, [] { FcInit(); });
}

void Startup::substituteFonts() {
    // "Microsoft YaHei UI" is the family the profiles and style sheets name; render it with a CJK family of
    // this system. The family answers to the Windows names itself: a name no family has would cost every new
    // font a fallback search through all fonts before a substitute is tried.
    const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"),
                             QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")};
    const QStringList installed = QFontDatabase().families();
    // The first installed family in list order takes both aliases; with none installed no alias is
    // registered.
    for (const QString& family : cjk) {
        if (!installed.contains(family, Qt::CaseInsensitive))
            continue;
        QPlatformFontDatabase::registerAliasToFontFamily(family, QStringLiteral("Microsoft YaHei UI"));
        QPlatformFontDatabase::registerAliasToFontFamily(family, QStringLiteral("Microsoft YaHei"));
        return;
    }
}

bool Startup::installTranslation(const QString& language) {
    // A language without a catalogue answers false; "en", say, loads ":/vexa/language/vexa_en.qm".
    if (!vexa::Translator::translates(language))
        return false;
    return vexa::translator().installQMTranslator(QStringLiteral(":/vexa/language/vexa_%1.qm").arg(language));
}

QString Startup::extendedPath(const vexa::ModuleObject* env, const QString& path,
                              const QString& applicationDir) {
    QString result = path;
    // Children's texts go after the inherited PATH, in their order, so directories already on it
    // are searched first.
    for (const vexa::ModuleObject* entry : env->cmobjs()) {
        QString directory = entry->getString();
        // With the program in /opt/vexa, "./tools" becomes /opt/vexa/tools and "../bin" becomes
        // /opt/bin.
        if (directory.startsWith(QLatin1Char('.')))
            directory = QDir::cleanPath(applicationDir + QLatin1Char('/') + directory);
        directory = QDir::toNativeSeparators(directory);
        if (!result.isEmpty())
            result += QDir::listSeparator();
        result += directory;
    }
    return result;
}

void Startup::applyEnvPath(const vexa::ModuleObject* profile) {
    // Without an env child PATH stays as inherited.
    if (!profile->hasCmobj(QStringLiteral("env"), false))
        return;
    const QString path =
        extendedPath(profile->c(QStringLiteral("env")), QString::fromLocal8Bit(qgetenv("PATH")),
                     QCoreApplication::applicationDirPath());
    qputenv("PATH", path.toLocal8Bit());
}

QIcon Startup::splashIcon(const vexa::ModuleObject* profile, double scale, QSize* size) {
    QIcon icon;
    QSize pixmapSize;
    const QString custom = profile->r(QStringLiteral("splash.pixmap"))->getString();
    // The splash is the first image of the start-up: read without waiting for Qt's image plug-ins.
    if (!custom.isEmpty()) {
        const QPixmap pixmap = QPixmap::fromImage(zuno::ImageFile::read(custom));
        icon.addPixmap(pixmap);
        pixmapSize = pixmap.size();
    } else {
        const QPixmap pixmap = QPixmap::fromImage(zuno::ImageFile::read(QStringLiteral(":/vexa/splash.png")));
        icon.addPixmap(pixmap);
        pixmapSize = pixmap.size();
        // Only the bundled picture gets a @2x companion; the reported size stays the single
        // picture's.
        if (scale > 1.01)
            icon.addPixmap(QPixmap::fromImage(zuno::ImageFile::read(QStringLiteral(":/vexa/splash@2x.png"))));
    }
    // splash.size overrides that size; a missing w or h under it gives 0.
    if (profile->hasRmobj(QStringLiteral("splash.size"))) {
        pixmapSize = QSize(profile->r(QStringLiteral("splash.size.w"))->getInt(0),
                           profile->r(QStringLiteral("splash.size.h"))->getInt(0));
    }
    if (size)
        *size = pixmapSize;
    return icon;
}

bool Startup::splashEnabled(const vexa::ModuleObject* profile) {
    return profile->r(QStringLiteral("splash.enable"))->getBool(true);
}

std::unique_ptr<SplashScreen> Startup::createSplash(const vexa::ModuleObject* profile, const QIcon& icon,
                                                    QSize size) {
    if (!splashEnabled(profile))
        return nullptr;
    // QIcon chooses, among the pixmaps splashIcon added, the one best fitting size.
    auto splash = std::make_unique<SplashScreen>(icon.pixmap(size, QIcon::Normal, QIcon::Off));
    QFont font(
        profile->r(QStringLiteral("splash.font_family"))->getString(QStringLiteral("Microsoft YaHei UI")),
        profile->r(QStringLiteral("splash.font_size"))->getInt(-1),
        profile->r(QStringLiteral("splash.font_weight"))->getInt(-1),
        profile->r(QStringLiteral("splash.font_italic"))->getBool(false));
    font.setStyleStrategy(QFont::PreferNoShaping); // as the theme's fonts: shaping changes nothing it shows
    splash->setFont(font);
    // A splash with a null picture is returned but never shown.
    if (!splash->pixmap().isNull())
        splash->show();
    return splash;
}

void Startup::waitUntilExposed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    QTimer limit; // its timeout wakes the wait when the window never comes
    limit.setSingleShot(true);
    limit.start(1000);
    // WaitForMoreEvents sleeps until an event arrives; the timer's timeout is one, so the wait
    // ends within about a second.
    while (!handle->isExposed() && limit.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool Startup::startServer(Server& server, const vexa::ModuleObject* profile) {
    if (!profile->r(QStringLiteral("server.enable"))->getBool(true))
        return true;
    // Cast to 16 bits: 5059 when absent, while 70000 would become 4464.
    const quint16 port = quint16(profile->r(QStringLiteral("server.port"))->getInt(5059));
    const QString hostText = profile->r(QStringLiteral("server.host"))->getString();
    // An empty host listens on loopback only; text QHostAddress cannot parse gives a null address
    // and nothing is started.
    const QHostAddress host =
        hostText.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(hostText);
    if (host.isNull()) {
        vexa::logE() << "<vexa> remote terminal server: bad host address \"" << hostText << "\"";
        return false;
    }
    if (server.start(port, host))
        return true;
    vexa::logE() << "<vexa> remote terminal server cannot listen on " << host.toString() << ":" << port;
    return false;
}
