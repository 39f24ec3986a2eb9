#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <future>
#include <memory>

class SplashScreen;
class QWidget;
class Server;

namespace vexa {
class ModuleObject;
}

/*!
 * The steps of the program's start-up, each on its own so that it can be checked alone. Program::run()
 * calls them in order.
 */
class Startup {
public:
    /*!
     * Readies the C library's heap for the start-up, before any thread but the first is made. The start-up
     * fills some ten megabytes of fresh heap (the widgets, their pictures, the window's backing store), and a
     * fresh 4 KB page costs a fault on first write: thousands of them. The heap is grown once by
     * startupHeapBytes() and its 2 MB-aligned part is offered to the kernel for huge pages, a fault each.
     * Large blocks come from the heap as well, and what is freed stays there for reuse; every thread shares
     * it. A no-op where the C library is not glibc.
     */
    static void prepareHeap();
    /// What prepareHeap() grows the heap by: a little more than the program's heap holds once it is idle.
    static constexpr std::size_t startupHeapBytes() { return std::size_t(16) << 20; }

    /// The version line (console and global log) and the arguments (console).
    static void logStart(int argc, char** argv);

    /*!
     * Answers the informational options "--help"/"-h" and "--version"/"-v" on standard output, before
     * anything starts: returns true when one was given (the program then exits 0 without a window). Other
     * arguments are left for the application object.
     */
    static bool answerInfoOption(int argc, char** argv);

    /// From a scale of 1 (more than 0.999) on, QT_SCALE_FACTOR becomes \a text; otherwise it is left alone.
    static void setScaleFactor(double scale, const QString& text);
    /*!
     * Above a scale of 1.001 writes \a path ("qt.conf") so that Qt renders fonts with FreeType at that
     * scale; otherwise removes an existing one, read-only or not. False when the file could not be
     * written or removed (start-up goes on).
     */
    static bool updateQtConf(double scale, const QString& path = QStringLiteral("qt.conf"));
    /// Sets the application attributes of the configuration; before the application object exists.
    static void setAttributes(const vexa::ModuleObject* config);
    /*!
     * Runs the program on Qt's own event loop instead of GLib's, unless QT_NO_GLIB is already set: GLib's
     * loop makes a system call for every event posted, and building the window posts one for each widget
     * shown or laid out. Dialogs are then Qt's own, since GTK's need GLib's loop. Before the application
     * object exists; false when the environment had already decided.
     */
    static bool useQtEventLoop();

    /*!
     * Registers the "*.ttf" files of \a directory whose family a text of \a profile names (the splash font, a
     * family in a style sheet, ...) and returns their paths. A file's family is its name up to the first "-"
     * ("SourceCodePro-Bold.ttf" is "Source Code Pro"), compared without blanks or letter case. The other
     * files are never read: parsing every bundled font is most of what a start-up spends on fonts.
     */
    static QStringList registerFonts(const vexa::ModuleObject* profile,
                                     const QString& directory = QStringLiteral(":/vexa/asset/font/"));
    /*!
     * Reads the system's font configuration on another core while the application object, the profile and
     * the splash picture are made: with every configuration file to parse, it is the longest single step
     * before the first text can be measured. The returned future waits for it when destroyed; wait for it
     * before the first widget is made, since that asks for the application's font.
     */
    static std::future<void> prepareFontConfiguration();
    /// Lets the Windows CJK family names render with a CJK family of this system.
    static void substituteFonts();
    /// Installs ":/vexa/language/vexa_<language>.qm"; false when there is none (English has none).
    static bool installTranslation(const QString& language);

    /*!
     * \a path with every entry of the profile's \a env list appended, each after the platform's list
     * separator (none before the first when \a path is empty: an empty entry would mean the working
     * directory). An entry beginning with "." is taken relative to \a applicationDir.
     */
    static QString extendedPath(const vexa::ModuleObject* env, const QString& path,
                                const QString& applicationDir);
    /// Sets PATH from the profile's "env" list, when the profile has one.
    static void applyEnvPath(const vexa::ModuleObject* profile);

    /// The splash image: the profile's "splash.pixmap", else the built-in one plus its 2x form above 1.01.
    static QIcon splashIcon(const vexa::ModuleObject* profile, double scale, QSize* size = nullptr);
    /// Whether the profile shows a splash screen ("splash.enable", true when missing).
    static bool splashEnabled(const vexa::ModuleObject* profile);
    /*!
     * The splash screen of the profile showing \a icon at \a size (from splashIcon()), shown when the
     * picture loaded; null when "splash.enable" is false. The picture is read apart: the first widget asks
     * for the application's font, so the picture can be read before the fonts are ready, the screen only
     * after.
     */
    static std::unique_ptr<SplashScreen> createSplash(const vexa::ModuleObject* profile, const QIcon& icon,
                                                      QSize size);
    /// Waits, at most a second, until the shown \a window is on screen. QSplashScreen::finish() waits for
    /// that too, but sleeps 10 ms between its checks; after this it finds the window there and closes at
    /// once.
    static void waitUntilExposed(QWidget* window);

    /// Starts \a server on the profile's "server.host" (loopback by default) and "server.port" (5059)
    /// unless "server.enable" is false. False when it should listen and cannot.
    static bool startServer(Server& server, const vexa::ModuleObject* profile);
};
