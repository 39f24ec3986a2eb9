/*
 * Tests the xtheme lookups: named colours and fonts, stylesheet substitution, themed pixmaps and
 * the zoom factor, each read from an XTheme module built inside the test. Settings under vexa.cfg
 * in the root node are overlaid on the module's template when it is constructed, so badOverlay and
 * largePictures write them before creating it. cleanup cancels both the xtheme and vexa.cfg
 * entries so nothing carries into the next test, and withoutModule shows the fallbacks when no
 * module exists.
 */
#include <vexa/core/ModuleManager.h>
#include <vexax/Theme.h>
#include <vexax/XTheme.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using vx::Node;
namespace theme = vx::xtheme;

namespace {

Node* root() {
    return vexa::m().rootMobj();
}

/// The most opaque pixel (0 for a blank picture).
QRgb firstVisiblePixel(const QPixmap& pixmap) {
    // Converted to ARGB32 so qAlpha reads a real alpha channel whatever format the pixmap had.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The strict comparison keeps the first pixel reached, row by row, among those of
            // equal highest alpha; a fully transparent image returns 0.
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
        }
    }
    return best;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void colors_data();
    void colors();
    void aliases();
    void fonts();
    void badOverlay();
    void stylize_data();
    void stylize();
    void stylizeFile();
    void withoutModule();
    void pictures();
    void largePictures();
    void recolor();
};

// Runs after every test function, removing the module node and the configuration so the next test
// starts from the template alone.
void TestTheme::cleanup() {
    vexa::m().cancel(nullptr, QStringLiteral("xtheme"));
    vexa::m().cancel(nullptr, QStringLiteral("vexa.cfg"));
}

// Dotted names look up nested colour entries, a one-level name like coffee works too, and hex
// strings or colour names are parsed directly rather than looked up.
void TestTheme::colors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: invalid colour
    QTest::newRow("background") << "sys.background"
                                << "#2b2b2b";
    QTest::newRow("foreground") << "sys.foreground"
                                << "#b2b2b2";
    QTest::newRow("china red") << "red.china"
                               << "#e00102";
    QTest::newRow("dark gray") << "gray.dark"
                               << "#333333";
    QTest::newRow("hermes") << "orange.hermes"
                            << "#fe6d04";
    QTest::newRow("single entry") << "coffee"
                                  << "#fad0a0";
    QTest::newRow("hex text form") << "#123456"
                                   << "#123456";
    QTest::newRow("position-like hex") << "#000001"
                                       << "#000001";
    QTest::newRow("colour name") << "white"
                                 << "#ffffff";
    QTest::newRow("unknown") << "no.such.colour"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTheme::colors() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The module is never passed to theme::color, which still reads its entries while it exists,
    // unlike in withoutModule.
    XTheme module;
    const QColor got = theme::color(name);
    if (expected.isEmpty())
        QVERIFY(!got.isValid());
    else
        QCOMPARE(got.name(), expected);
}

// String values name other colour entries and are followed until a colour is found; loops,
// including an entry naming itself, end with an invalid colour, and a stored QColor is returned as
// is.
void TestTheme::aliases() {
    XTheme module;
    Node* colors = module.mobj()->c(QStringLiteral("color"));
    colors->set(nullptr, QStringLiteral("my.text"), QStringLiteral("sys.foreground"), true);
    colors->set(nullptr, QStringLiteral("my.chain"), QStringLiteral("my.text"), true);
    colors->set(nullptr, QStringLiteral("loop.a"), QStringLiteral("loop.b"), true);
    colors->set(nullptr, QStringLiteral("loop.b"), QStringLiteral("loop.a"), true);
    colors->set(nullptr, QStringLiteral("self"), QStringLiteral("self"), true);
    colors->set(nullptr, QStringLiteral("stored"), QColor(1, 2, 3), true);

    QCOMPARE(theme::color(QStringLiteral("my.chain")).name(), QStringLiteral("#b2b2b2"));
    QVERIFY(!theme::color(QStringLiteral("loop.a")).isValid()); // ends, resolves to nothing
    QVERIFY(!theme::color(QStringLiteral("self")).isValid());
    QCOMPARE(theme::color(QStringLiteral("stored")), QColor(1, 2, 3));

    // Colours are read at every call: a change takes effect at once.
    colors->set(nullptr, QStringLiteral("sys.foreground"), QStringLiteral("#010203"), true);
    QCOMPARE(theme::color(QStringLiteral("my.chain")).name(), QStringLiteral("#010203"));
}

void TestTheme::fonts() {
    XTheme module;
    const QFont font = theme::font(QStringLiteral("default"));
    QCOMPARE(font.family(), QStringLiteral("Microsoft YaHei UI"));
    QCOMPARE(font.pointSize(), 9);
    QCOMPARE(QApplication::font().family(), QStringLiteral("Microsoft YaHei UI"));
    // Widgets inherit it: their Latin and CJK texts are laid out without OpenType shaping, which changes
    // nothing they show and is most of what measuring a label costs.
    QVERIFY(QApplication::font().styleStrategy() & QFont::PreferNoShaping);
    QCOMPARE(theme::font(QStringLiteral("Serif,12")).pointSize(), 12); // text form
}

// Writes valid and malformed settings before the module is built: a number where a colour belongs
// invalidates only that entry, a font value that is not a tree leaves the default as a plain
// QFont, and an unreadable scale factor leaves zoom at 1.0, while untouched template colours
// remain.
void TestTheme::badOverlay() {
    root()->set(nullptr, QStringLiteral("vexa.cfg.xtheme.color.sys.background"), 42, true);
    root()->set(nullptr, QStringLiteral("vexa.cfg.xtheme.color.sys.foreground"), QStringLiteral("#00ff00"),
                true);
    root()->set(nullptr, QStringLiteral("vexa.cfg.xtheme.font"), QStringLiteral("not a tree"), true);
    root()->set(nullptr, QStringLiteral("vexa.cfg.xtheme.font.windows.normal"), true, true);
    root()->set(nullptr, QStringLiteral("vexa.cfg.env.qt_scale_factor"), QStringLiteral("abc"), true);
    XTheme module;
    QVERIFY(!theme::color(QStringLiteral("sys.background")).isValid());
    QCOMPARE(theme::color(QStringLiteral("sys.foreground")).name(), QStringLiteral("#00ff00"));
    QCOMPARE(theme::color(QStringLiteral("red.china")).name(), QStringLiteral("#e00102")); // template kept
    QCOMPARE(theme::font(QStringLiteral("default")), QFont());
    QCOMPARE(theme::zoom(), 1.0);
    // The pictures took the overlaid foreground.
    QCOMPARE(firstVisiblePixel(theme::pixmap(QStringLiteral("search"))) & 0xffffff, QRgb(0x00ff00));
}

// A quoted "kind@name" is replaced, quotes included, by the colour name or font string it refers
// to; another kind leaves an empty value, and text without a closing quote or without @ stays as
// written.
void TestTheme::stylize_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colour") << "QLabel{ color: \"color@sys.foreground\"; }"
                            << "QLabel{ color: #b2b2b2; }";
    QTest::newRow("two references")
        << "a{ background: \"color@sys.background\"; color: \"color@red.china\"; }"
        << "a{ background: #2b2b2b; color: #e00102; }";
    QTest::newRow("font") << "b{ font: \"font@default\"; }"
                          << "b{ font: " + QFont(QStringLiteral("Microsoft YaHei UI"), 9).toString() + "; }";
    QTest::newRow("unknown kind removed") << "c{ image: \"pixmap@search\"; }"
                                          << "c{ image: ; }";
    QTest::newRow("unterminated quote") << "d{ color: \"color@sys.foreground; }"
                                        << "d{ color: \"color@sys.foreground; }";
    QTest::newRow("no reference") << "e{ color: \"red\"; }"
                                  << "e{ color: \"red\"; }";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTheme::stylize() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    XTheme module;
    QCOMPARE(theme::stylizeQss(input), expected);
}

// The ü in the comment checks that the file is read back as UTF-8; a file that cannot be opened
// gives an empty string.
void TestTheme::stylizeFile() {
    XTheme module;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("style.qss"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("x{ color: \"color@sys.background\"; } /* ü */").toUtf8());
    file.close();
    QCOMPARE(theme::stylizeQssFile(path), QStringLiteral("x{ color: #2b2b2b; } /* ü */"));
    QCOMPARE(theme::stylizeQssFile(dir.filePath(QStringLiteral("missing.qss"))), QString());
}

// No XTheme exists here, so stylesheets pass through unchanged, named colours and pixmaps are
// empty and zoom is 1.0, but hex text still parses.
void TestTheme::withoutModule() {
    const QString sheet = QStringLiteral("QLabel{ color: \"color@sys.foreground\"; }");
    QCOMPARE(theme::stylizeQss(sheet), sheet);
    QVERIFY(!theme::color(QStringLiteral("sys.background")).isValid());
    QCOMPARE(theme::color(QStringLiteral("#abcdef")).name(), QStringLiteral("#abcdef"));
    QVERIFY(theme::pixmap(QStringLiteral("window.close")).isNull());
    QCOMPARE(theme::zoom(), 1.0);
}

// Each named frame must be a 16×16 picture tinted with the theme foreground #b2b2b2, checked on
// its most opaque pixel.
void TestTheme::pictures() {
    XTheme module;
    Node* pixmaps = module.mobj()->c(QStringLiteral("pixmap"));
    const QStringList frames{"window.min",    "window.max",     "window.normal",  "window.close",
                             "box.radio.off", "box.radio.on",   "box.check.off",  "box.check.on",
                             "arrow.up",      "direction.left", "triangle.right", "refresh",
                             "search"};
    for (const QString& name : frames) {
        const QPixmap picture = theme::pixmap(name);
        QVERIFY2(!picture.isNull(), qPrintable(name));
        QCOMPARE(picture.size(), QSize(16, 16));
        QCOMPARE(firstVisiblePixel(picture) & 0xffffff, QRgb(0xb2b2b2)); // the theme's foreground
    }
    // Group nodes such as window and arrow hold no picture of their own, so asking for one by that
    // name gives a null pixmap.
    QVERIFY(!pixmaps->c(QStringLiteral("window"))->hasValue());
    QVERIFY(!pixmaps->c(QStringLiteral("arrow"))->hasValue());
    QVERIFY(theme::pixmap(QStringLiteral("window")).isNull());
    // Frames differ from one another: the strip was cut, not repeated.
    QVERIFY(theme::pixmap(QStringLiteral("window.min")).toImage() !=
            theme::pixmap(QStringLiteral("window.close")).toImage());
}

// A scale factor of 1.5 becomes the zoom, and both the window frames and the search picture are
// expected at 32×32 instead of 16×16.
void TestTheme::largePictures() {
    root()->set(nullptr, QStringLiteral("vexa.cfg.env.qt_scale_factor"), 1.5, true);
    XTheme module;
    QCOMPARE(theme::zoom(), 1.5);
    QCOMPARE(theme::pixmap(QStringLiteral("window.close")).size(), QSize(32, 32));
    QCOMPARE(theme::pixmap(QStringLiteral("search")).size(), QSize(32, 32));
}

void TestTheme::recolor() {
    XTheme module;
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 200));
    image.setPixel(1, 0, qRgba(0, 0, 255, 255));
    const QPixmap source = QPixmap::fromImage(image);

    // Recolouring with one colour replaces every pixel's RGB and keeps its alpha, so both pixels
    // turn green, the first still at alpha 200.
    const QImage all =
        theme::pixmap(source, QColor(0, 255, 0)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(all.pixel(0, 0), qRgba(0, 255, 0, 200)); // alpha kept
    QCOMPARE(all.pixel(1, 0), qRgba(0, 255, 0, 255));

    // An invalid colour gives back the source unchanged.
    const QPixmap invalid = theme::pixmap(source, QColor());
    QCOMPARE(invalid.toImage().convertToFormat(QImage::Format_ARGB32), image);

    // Only the hue of "from" changes.
    module.mobj()->set(nullptr, QStringLiteral("pixmap.test"), QVariant::fromValue(source), true);
    // The second colour (0,0,128) has the same hue as the blue pixel (0,0,255), so only that pixel
    // becomes green; the red pixel, of another hue, keeps its colour and alpha.
    const QImage some = theme::pixmap(QStringLiteral("test"), QColor(0, 255, 0), QColor(0, 0, 128))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(some.pixel(0, 0), qRgba(255, 0, 0, 200));
    QCOMPARE(some.pixel(1, 0), qRgba(0, 255, 0, 255));
}

QTEST_MAIN(TestTheme)
#include "tst_vexax_theme.moc"
