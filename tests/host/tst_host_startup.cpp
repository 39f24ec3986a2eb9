/*
 * Tests the host's start-up steps one at a time: the scale factor and qt.conf, heap preparation,
 * the event-loop choice, config and profile reading, the splash picture and screen, the straight
 * PNG reader against Qt's, the wait for a window, and font registration and substitution. QtTest
 * calls init before each slot and cleanup after it. Each test therefore runs in a fresh temporary
 * directory made current, where relative names such as qt.conf, config.ini and the profiles are
 * written and read. Data-driven slots take their rows from the matching _data slot. Small helpers
 * build profile trees from JSON and write PNG bytes by hand, so broken or extreme inputs can be
 * made exactly.
 */
#include <vexa/host/Config.h>
#include <vexa/host/Profile.h>
#include <vexa/host/SplashScreen.h>
#include <vexa/host/Startup.h>
#include <vexa/zuno/ImageFile.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/VersionManager.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

class TstHostStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void versionIsTheProgramsRelease();
    void scaleSteps_data();
    void scaleSteps();
    void readOnlyQtConfIsRemoved();
    void heapIsReadiedForTheStartup();
    void qtEventLoopUnlessTheEnvironmentChose_data();
    void qtEventLoopUnlessTheEnvironmentChose();
    void configKeysBecomeDottedNodes();
    void envEntriesExtendPath_data();
    void envEntriesExtendPath();
    void brokenProfileIsRefused_data();
    void brokenProfileIsRefused();
    void splashFollowsProfile();
    void splashPngReadsAsQtReadsIt_data();
    void splashPngReadsAsQtReadsIt();
    void otherImagesGoThroughQt_data();
    void otherImagesGoThroughQt();
    void imageDataMustMatchItsRows_data();
    void imageDataMustMatchItsRows();
    void hugeDeclaredImagesAreRefusedFirst();
    void waitingForTheWindowEnds();
    void fontsThatTheProfileNames_data();
    void fontsThatTheProfileNames();
    void windowsCjkNamesRenderWithACjkFamily();

private:
    static vexa::ModuleObject* tree(const QByteArray& json);
    void writeFile(const QString& name, const QByteArray& bytes);

    // Made new for each test and made current, so files the code under test writes by relative
    // name land in it and vanish with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The directory that was current before init; cleanup makes it current again.
    QString m_previousDir;
    // The profile tree last built by tree(); cleanup does not clear it, so it lives on until the
    // next reset replaces it.
    std::unique_ptr<vexa::ModuleObject> m_tree;
};

void TstHostStartup::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    // The start-up code reads and writes files such as qt.conf relative to the current directory.
    QDir::setCurrent(m_dir->path());
    // A scale factor left by an earlier row or by the environment would change what setScaleFactor
    // appears to do.
    qunsetenv("QT_SCALE_FACTOR");
}

void TstHostStartup::cleanup() {
    // The old directory is made current before the temporary one is removed, so the process never
    // sits in a deleted directory.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
    qunsetenv("QT_SCALE_FACTOR");
}

// Builds a tree named profile from a JSON object, and the caller owns it. Invalid JSON gives an
// empty object and so an empty tree.
vexa::ModuleObject* TstHostStartup::tree(const QByteArray& json) {
    auto* node = new vexa::ModuleObject(QStringLiteral("profile"));
    node->importFromJson(nullptr, QJsonDocument::fromJson(json).object());
    return node;
}

// Writes the bytes under a name relative to the current, temporary, directory; the file closes
// when it goes out of scope.
void TstHostStartup::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TstHostStartup::versionIsTheProgramsRelease() {
    QCOMPARE(vexa::ver(QStringLiteral("vexa"), true), 56);
    QCOMPARE(vexa::versionText(), QStringLiteral("10.1.0"));
}

void TstHostStartup::scaleSteps_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hadQtConf");
    QTest::addColumn<QByteArray>("scaleFactor"); // null: not set
    QTest::addColumn<bool>("qtConf");
    QTest::addColumn<bool>("twoX");

    // With no scale, an existing qt.conf goes, nothing is set and there is no 2x picture. At 1.0
    // the variable is set but qt.conf is still removed. At 1.005, just above one, qt.conf is
    // already written. Only 1.5 also adds the 1280x800 picture.
    QTest::newRow("absent") << 0.0 << QString() << true << QByteArray() << false << false;
    QTest::newRow("1.0 removes qt.conf") << 1.0 << "1.0" << true << QByteArray("1.0") << false << false;
    QTest::newRow("1.005 writes qt.conf")
        << 1.005 << "1.005" << false << QByteArray("1.005") << true << false;
    QTest::newRow("1.5 all three") << 1.5 << "1.5" << false << QByteArray("1.5") << true << true;
}

void TstHostStartup::scaleSteps() {
    QFETCH(double, scale);
    QFETCH(QString, text);
    QFETCH(bool, hadQtConf);
    QFETCH(QByteArray, scaleFactor);
    QFETCH(bool, qtConf);
    QFETCH(bool, twoX);
    // A stale qt.conf shows that a scale needing none removes it rather than leaving it in place.
    if (hadQtConf)
        writeFile(QStringLiteral("qt.conf"), "old");

    // The variable must hold the row's text exactly, such as "1.005", and not a reformatted
    // number.
    Startup::setScaleFactor(scale, text);
    QVERIFY(Startup::updateQtConf(scale));

    QCOMPARE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), !scaleFactor.isNull());
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), scaleFactor);
    QCOMPARE(QFile::exists(QStringLiteral("qt.conf")), qtConf);
    if (qtConf) {
        QFile file(QStringLiteral("qt.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[Platforms]\nWindowsArguments=fontengine=freetype"));
    }

    // An empty profile, so the icon comes from the shipped pictures: 640x400 in every row,
    // 1280x800 only where twoX is set.
    m_tree.reset(tree("{}"));
    const QIcon icon = Startup::splashIcon(m_tree.get(), scale);
    QCOMPARE(icon.availableSizes().contains(QSize(1280, 800)), twoX);
    QVERIFY(icon.availableSizes().contains(QSize(640, 400)));
}

void TstHostStartup::readOnlyQtConfIsRemoved() {
    writeFile(QStringLiteral("qt.conf"), "old");
    // Read-only for its owner, yet updateQtConf must still remove it and report success.
    QFile::setPermissions(QStringLiteral("qt.conf"), QFileDevice::ReadOwner);
    QVERIFY(Startup::updateQtConf(0.0));
    QVERIFY(!QFile::exists(QStringLiteral("qt.conf")));
}

namespace {

// The bytes of the heap's mappings that are offered for huge pages ("hg" among their flags).
qint64 hugePageHeapBytes() {
    // Reads the process's own mapping table, which has a header line for each mapping followed by
    // key lines such as VmFlags. An unreadable table gives -1, which fails the caller's
    // comparison.
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    qint64 total = 0;
    qint64 heapSize = -1; // of the heap mapping being read; -1 while another one is
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A header line starts with an address range such as 55d0a000-55d0c000 and has at least
        // five fields; the colon check keeps key lines out. That example range measures 0x2000, or
        // 8192 bytes.
        if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':')) {
            const QList<QByteArray> range = fields.at(0).split('-');
            // Every header line sets heapSize afresh, so only the VmFlags line that follows the
            // [heap] header can add its size.
            heapSize =
                line.endsWith("[heap]")
                    ? qint64(range.at(1).toULongLong(nullptr, 16) - range.at(0).toULongLong(nullptr, 16))
                    : -1;
        } else if (heapSize >= 0 && fields.value(0) == "VmFlags:" && fields.contains("hg")) {
            total += heapSize;
        }
    }
    return total;
}

} // namespace

void TstHostStartup::heapIsReadiedForTheStartup() {
#ifndef __GLIBC__
    QSKIP("the heap is the C library's own here");
#else
    // Without this file the kernel has no transparent huge pages, so there would be no hg flag to
    // find.
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("this kernel has no huge pages for ordinary memory");
    // prepareHeap must leave at least startupHeapBytes both marked hg and held in malloc's arena.
    // The allowance below is two pages of 2 << 20 = 2,097,152 bytes.
    Startup::prepareHeap();
    // All of it but the ends that do not fill a 2 MB page.
    QVERIFY2(hugePageHeapBytes() >= qint64(Startup::startupHeapBytes()) - 2 * (qint64(2) << 20),
             "the heap was not offered for huge pages");
    // Kept after it was freed, for what the start-up allocates next.
    QVERIFY(mallinfo2().arena >= Startup::startupHeapBytes());

    // A window's backing store comes from the heap, not from a mapping of its own that would be faulted in
    // again page by page.
    const std::size_t mappedBefore = mallinfo2().hblks;
    // 1280 x 800 x 4 is 4,096,000 bytes, far above glibc's default mmap threshold of 128 KiB.
    // hblks counts the blocks malloc maps on their own, and it must not grow, so after prepareHeap
    // such a block has to come from the arena.
    auto* backingStore = static_cast<volatile char*>(std::malloc(std::size_t(1280) * 800 * 4));
    QVERIFY(backingStore);
    // The write goes through a volatile pointer, so the block is really touched.
    backingStore[0] = 1;
    const std::size_t mappedAfter = mallinfo2().hblks;
    // Freed before the comparison, so a failing check does not leak the block.
    std::free(const_cast<char*>(backingStore));
    QCOMPARE(mappedAfter, mappedBefore);
#endif
}

void TstHostStartup::qtEventLoopUnlessTheEnvironmentChose_data() {
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QByteArray>("value");
    // Startup may choose only when the variable is unset; a preset value, even an empty one,
    // counts as the environment's choice and is kept.
    QTest::newRow("not set") << false << QByteArray();
    QTest::newRow("GLib's loop asked for") << true << QByteArray("0");
    QTest::newRow("set empty") << true << QByteArray("");
}

void TstHostStartup::qtEventLoopUnlessTheEnvironmentChose() {
    QFETCH(bool, preset);
    QFETCH(QByteArray, value);
    // The attribute is application-wide and useQtEventLoop may set it. It is therefore saved,
    // cleared for the row, and restored at the end for later rows and tests.
    const bool nativeDialogsBefore = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    if (preset)
        qputenv("QT_NO_GLIB", value);
    else
        qunsetenv("QT_NO_GLIB");

    QCOMPARE(Startup::useQtEventLoop(), !preset);
    // When Startup chooses, it sets QT_NO_GLIB to 1; a preset value is left exactly as it was.
    QCOMPARE(qgetenv("QT_NO_GLIB"), preset ? value : QByteArray("1"));
    // GTK's dialogs would hang on Qt's loop: the dialogs become Qt's own with it, and only with it.
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs), !preset);

    // Unset again so the variable does not reach the next row.
    qunsetenv("QT_NO_GLIB");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeDialogsBefore);
}

void TstHostStartup::configKeysBecomeDottedNodes() {
    // The file holds a slashed key before any section, a line with no '=', a value with an empty
    // key, and two sections. Only the well-formed keys are checked.
    writeFile(QStringLiteral("config.ini"), "a/b/c=1\n"
                                            "this line is garbage\n"
                                            "[env]\n"
                                            "qt_scale_factor=1.25\n"
                                            "=no key\n"
                                            "[common]\n"
                                            "language=en\n");
    Config config;
    config.read();
    // A key outside any section, a/b/c, becomes the nodes a.b.c under vexa.cfg, reachable through
    // the global lookup.
    QCOMPARE(vexa::m(QStringLiteral("vexa.cfg.a.b.c"))->getString(), QStringLiteral("1"));
    // A section name becomes the first node: qt_scale_factor under [env] is read as
    // env.qt_scale_factor, and its text converts to 1.25.
    QCOMPARE(config.mobj()->r(QStringLiteral("env.qt_scale_factor"))->getDouble(0.0), 1.25);
    QCOMPARE(config.mobj()->r(QStringLiteral("common.language"))->getString(), QStringLiteral("en"));
    // No line of the file names attr.share_opengl_contexts, yet it must read as true.
    QVERIFY(config.mobj()->r(QStringLiteral("attr.share_opengl_contexts"))->getBool(true));
}

void TstHostStartup::envEntriesExtendPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");
    const QString sep = QDir::listSeparator();

    // With the program in /app, ./bin resolves to /app/bin and ../lib resolves to /lib. The
    // entries follow the old PATH in their given order, joined by the platform's list separator.
    QTest::newRow("relative to the program")
        << "/usr/bin" << QStringList{"./bin"} << "/usr/bin" + sep + "/app/bin";
    QTest::newRow("absolute, in order")
        << "/usr/bin" << QStringList{"/tools/x", "/opt/y"} << "/usr/bin" + sep + "/tools/x" + sep + "/opt/y";
    QTest::newRow("parent of the program")
        << "/usr/bin" << QStringList{"../lib"} << "/usr/bin" + sep + "/lib";
    QTest::newRow("empty PATH gets no empty entry") << "" << QStringList{"/tools"} << "/tools";
}

void TstHostStartup::envEntriesExtendPath() {
    QFETCH(QString, path);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    // Each entry becomes an unnamed child whose value is the entry text.
    vexa::ModuleObject env(QStringLiteral("env"), true);
    for (const QString& entry : entries)
        env.append(nullptr, QString())->set(nullptr, entry);
    QCOMPARE(Startup::extendedPath(&env, path, QStringLiteral("/app")), expected);
}

void TstHostStartup::brokenProfileIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    // A valid profile exported to the binary form, so the truncated row really is the first half
    // of a profile.
    vexa::ModuleObject good;
    good.importFromJson(nullptr,
                        QJsonDocument::fromJson(R"({"debug": true, "ui": {"topmenu": "0,0,1,1"}})").object());
    const QByteArray bin = good.exportToBin();
    // Three refusals: no file at all, half of a real binary profile, and JSON text instead of the
    // binary form.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("truncated") << bin.left(bin.size() / 2);
    QTest::newRow("not a profile") << QByteArray("{\"debug\": true}");
}

void TstHostStartup::brokenProfileIsRefused() {
    QFETCH(QByteArray, bytes);
    // The missing row writes nothing, so load finds no file.
    if (!bytes.isEmpty())
        writeFile(QStringLiteral("p.profile"), bytes);
    Profile profile;
    QVERIFY(!profile.load(QStringLiteral("p.profile")));
    // A refused load leaves the profile with no children, keeping nothing from a partial read.
    QCOMPARE(profile.mobj()->cmobjCount(), 0);

    // The same Profile then loads a good file, so a refusal does not spoil later loads; the loaded
    // values are found under vexa.profile.
    vexa::ModuleObject good;
    good.importFromJson(nullptr, QJsonDocument::fromJson(R"({"debug": true})").object());
    writeFile(QStringLiteral("good.profile"), good.exportToBin());
    QVERIFY(profile.load(QStringLiteral("good.profile")));
    QVERIFY(vexa::m(QStringLiteral("vexa.profile.debug"))->getBool(false));
}

void TstHostStartup::splashFollowsProfile() {
    // The picture first, then the screen, as the start-up makes them.
    auto createSplash = [this] {
        // splashIcon reports through size the size the splash is to have, and createSplash then
        // takes that size along with the icon.
        QSize size;
        const QIcon icon = Startup::splashIcon(m_tree.get(), 1.0, &size);
        return Startup::createSplash(m_tree.get(), icon, size);
    };
    // With splash.enable false, no splash is made at all.
    m_tree.reset(tree(R"({"splash": {"enable": false}})"));
    QVERIFY(!createSplash());

    // The profile's size and font_size carry through to the pixmap and the font, and the font must
    // also ask for no shaping.
    m_tree.reset(tree(R"({"splash": {"size": {"w": 320, "h": 200}, "font_size": 15}})"));
    std::unique_ptr<SplashScreen> splash = createSplash();
    QVERIFY(splash);
    QCOMPARE(splash->pixmap().size(), QSize(320, 200));
    QCOMPARE(splash->font().pointSize(), 15);
    QVERIFY(splash->font().styleStrategy() & QFont::PreferNoShaping);
    QVERIFY(splash->isVisible());

    // An image that does not load leaves the splash made but hidden.
    m_tree.reset(tree(R"({"splash": {"pixmap": "/no/such/image.png"}})"));
    splash = createSplash();
    QVERIFY(splash);
    QVERIFY(!splash->isVisible());
}

namespace {

// Noise and gradients, so that the PNG writer picks every row filter.
QImage testImage(int width, int height, QImage::Format format) {
    // Drawn in ARGB32 and converted only at the end, so every format starts from the same pixels.
    // The generator is seeded from the size, so each image comes out the same on every run.
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(uint(width * 31 + height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24));
            image.setPixel(
                x, y,
                qRgba((x * 7 + noise) & 0xff, (y * 5) & 0xff, (x * y + noise) & 0xff, (x + y * 3) & 0xff));
        }
    }
    return image.convertToFormat(format);
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded by Qt's own PNG writer, which decides the encoding from the image it is given.
    image.save(&buffer, "PNG");
    return bytes;
}

// A chunk with its length and a right CRC, whatever its content.
QByteArray chunk(const char* type, const QByteArray& content) {
    // The CRC is zlib's crc32 over the type and content together, while the length counts the
    // content only. Both are stored big-endian, as PNG lays them out, and type must point at four
    // characters.
    const QByteArray typed = QByteArray(type, 4) + content;
    uchar length[4];
    uchar crc[4];
    qToBigEndian<quint32>(quint32(content.size()), length);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
    return QByteArray(reinterpret_cast<const char*>(length), 4) + typed +
           QByteArray(reinterpret_cast<const char*>(crc), 4);
}

// An RGB PNG of \a width by \a height around the zlib stream \a data, whatever that holds.
QByteArray handMadePng(int width, int height, const QByteArray& data) {
    // The two calls below fill the first eight bytes with the width and height, big-endian; the
    // other five bytes stay as written.
    uchar header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    qToBigEndian<quint32>(quint32(width), header);
    qToBigEndian<quint32>(quint32(height), header + 4);
    // The PNG file signature, then one header chunk, one data chunk holding all of data, and the
    // end chunk.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", QByteArray(reinterpret_cast<char*>(header), 13)) + chunk("IDAT", data) +
           chunk("IEND", QByteArray());
}

QByteArray resource(const QString& path) {
    QFile file(path);
    // Gives an empty array when the file does not open; the test slot rejects empty input.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TstHostStartup::splashPngReadsAsQtReadsIt_data() {
    QTest::addColumn<QByteArray>("png");
    // The pictures built into the program, read through Qt's resource system.
    QTest::newRow("shipped splash") << resource(QStringLiteral(":/vexa/splash.png"));
    QTest::newRow("shipped 2x splash") << resource(QStringLiteral(":/vexa/splash@2x.png"));
    QTest::newRow("RGB") << pngOf(testImage(97, 41, QImage::Format_RGB32));
    QTest::newRow("RGBA") << pngOf(testImage(64, 33, QImage::Format_ARGB32));
    QTest::newRow("one pixel") << pngOf(testImage(1, 1, QImage::Format_RGB32));
    QTest::newRow("one column") << pngOf(testImage(1, 50, QImage::Format_ARGB32));
    QTest::newRow("flat colour") << pngOf(QImage(300, 20, QImage::Format_RGB32));
    // Larger than one data chunk: the rows run on from one chunk into the next.
    QTest::newRow("several data chunks") << pngOf(testImage(300, 200, QImage::Format_ARGB32));
    // Each row longer than the block the reader inflates at a time.
    QTest::newRow("rows wider than a block") << pngOf(testImage(7000, 3, QImage::Format_RGB32));
}

void TstHostStartup::splashPngReadsAsQtReadsIt() {
    QFETCH(QByteArray, png);
    QVERIFY(!png.isEmpty());
    // This row tests rows that cross from one chunk into the next only if Qt's writer made more
    // than one data chunk, so that is checked first.
    if (QByteArray(QTest::currentDataTag()) == "several data chunks")
        QVERIFY(png.count("IDAT") > 1);
    // Qt's decoder is the reference. Size and the presence of alpha must match as returned, while
    // the pixels are compared in ARGB32 so that a difference of format alone does not count.
    const QImage qt = QImage::fromData(png, "PNG");
    const QImage ours = zuno::ImageFile::decodePng(png);
    QVERIFY(!ours.isNull());
    QCOMPARE(ours.size(), qt.size());
    QCOMPARE(ours.hasAlphaChannel(), qt.hasAlphaChannel());
    QCOMPARE(ours.convertToFormat(QImage::Format_ARGB32), qt.convertToFormat(QImage::Format_ARGB32));
}

// Images the straight reader does not take are read by Qt, as before; a broken PNG is not an image at all.
void TstHostStartup::otherImagesGoThroughQt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isImage");
    const QByteArray rgb = pngOf(testImage(40, 30, QImage::Format_RGB32));
    // Grey, palette and 16-bit PNGs are valid images that decodePng leaves to Qt, and so is a BMP
    // file.
    QTest::newRow("grey") << pngOf(testImage(40, 30, QImage::Format_Grayscale8)) << true;
    QTest::newRow("palette")
        << pngOf(testImage(40, 30, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8)) << true;
    QTest::newRow("16 bits a channel") << pngOf(testImage(40, 30, QImage::Format_RGBA64)) << true;
    QTest::newRow("bitmap file") << [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        testImage(10, 10, QImage::Format_RGB32).save(&buffer, "BMP");
        return bytes;
    }() << true;
    QByteArray badCrc = rgb;
    // Flipping four bits of the middle byte damages whichever chunk holds it, so that chunk's
    // stored CRC no longer matches.
    badCrc[badCrc.size() / 2] = char(badCrc.at(badCrc.size() / 2) ^ 0x55);
    QTest::newRow("damaged data") << badCrc << false;
    QTest::newRow("cut short") << rgb.left(rgb.size() / 2) << false;
    QTest::newRow("signature only") << rgb.left(8) << false;
    QTest::newRow("no image") << QByteArray("just text") << false;
}

void TstHostStartup::otherImagesGoThroughQt() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isImage);
    // decodePng declines every row, image or not, by returning a null image.
    QVERIFY(zuno::ImageFile::decodePng(bytes).isNull());
    writeFile(QStringLiteral("image"), bytes);
    const QImage image = zuno::ImageFile::read(QStringLiteral("image"));
    QCOMPARE(!image.isNull(), isImage);
    // read must give exactly what QImage gives from the same file, which is a null image for the
    // broken rows.
    QCOMPARE(image, QImage(QStringLiteral("image")));
}

// The image data must hold exactly the rows: a stream that stops early, runs on past them or is damaged in a
// way the chunk CRCs cannot see gives no image, not a partial one.
void TstHostStartup::imageDataMustMatchItsRows_data() {
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("isImage");
    const int width = 30;
    const int height = 12;
    QByteArray rows;
    // Each row is one filter byte of zero followed by three bytes per pixel: 1 + 90 = 91 bytes, or
    // 1092 for the twelve rows.
    for (int y = 0; y < height; ++y) {
        rows.append(char(0)); // no filter
        for (int x = 0; x < 3 * width; ++x)
            rows.append(char(x * 5 + y * 17));
    }
    // qCompress puts a four-byte length before the zlib stream; mid(4) leaves the stream itself,
    // including its header.
    const auto stream = [](const QByteArray& bytes) { return qCompress(bytes).mid(4); }; // without Qt's size
    QTest::newRow("exactly the rows") << handMadePng(width, height, stream(rows)) << true;
    // Four extra bytes follow the last row here, and below chopped(7) drops the last seven bytes
    // of the final row.
    QTest::newRow("data after the last row") << handMadePng(width, height, stream(rows + "more")) << false;
    QTest::newRow("rows cut short") << handMadePng(width, height, stream(rows.chopped(7))) << false;
    QByteArray reserved = stream(rows);
    // Byte 2 is the first byte after zlib's two-byte header and so starts the deflate data.
    // Setting bits 1 and 2 makes its block type 3. The chunk CRCs are computed after the damage,
    // so they still match.
    reserved[2] = char(reserved.at(2) | 0x06); // a block type deflate does not have
    QTest::newRow("damaged inside right CRCs") << handMadePng(width, height, reserved) << false;
}

void TstHostStartup::imageDataMustMatchItsRows() {
    QFETCH(QByteArray, png);
    QFETCH(bool, isImage);
    const QImage ours = zuno::ImageFile::decodePng(png);
    QCOMPARE(!ours.isNull(), isImage);
    if (isImage)
        QCOMPARE(ours, QImage::fromData(png, "PNG").convertToFormat(ours.format()));
}

// A few bytes that declare 16384 x 16384 pixels are refused on their header, before any memory is taken.
void TstHostStartup::hugeDeclaredImagesAreRefusedFirst() {
    // 16384 x 16384 is 268,435,456 pixels, 1 GiB at four bytes a pixel, declared around the
    // compressed form of a single zero byte.
    const QByteArray huge = handMadePng(16384, 16384, qCompress(QByteArray(1, '\0')).mid(4));
    QVERIFY(huge.size() < 100);
    writeFile(QStringLiteral("huge.png"), huge);
    // fits judges from the header, and read must then refuse within 500 ms rather than allocate or
    // inflate.
    QVERIFY(!zuno::ImageFile::fits(QStringLiteral("huge.png")));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(zuno::ImageFile::read(QStringLiteral("huge.png")).isNull());
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // An ordinary image must still fit, so fits does not simply refuse everything.
    writeFile(QStringLiteral("small.png"), pngOf(testImage(40, 30, QImage::Format_RGB32)));
    QVERIFY(zuno::ImageFile::fits(QStringLiteral("small.png")));
}

// The wait before the splash finishes ends as soon as the window is on screen, and after a second when it
// never comes.
void TstHostStartup::waitingForTheWindowEnds() {
    QWidget shown;
    shown.show();
    QElapsedTimer timer;
    timer.start();
    // A shown widget becomes exposed after a few events, so the wait must return as soon as that
    // happens, well under half a second.
    Startup::waitUntilExposed(&shown);
    QVERIFY(shown.windowHandle()->isExposed());
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));

    QWidget hidden;
    // winId creates the native window and so its windowHandle, which the check below relies on,
    // without showing it.
    hidden.winId(); // a native window that is never shown
    timer.restart();
    Startup::waitUntilExposed(&hidden);
    QVERIFY(!hidden.windowHandle()->isExposed());
    // The wait runs to its limit: at least 900 ms, allowing for timer coarseness, and less than
    // 5000 ms.
    QVERIFY2(timer.elapsed() >= 900 && timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TstHostStartup::fontsThatTheProfileNames_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QStringList>("registered");
    // Microsoft YaHei UI matches none of the copied files, so nothing registers. Roboto Condensed
    // matches both of its styles. A lowercase, spaced family in a style sheet inside a list still
    // finds its file. Roboto alone must not take the condensed files.
    QTest::newRow("nothing named") << QByteArray(R"({"splash": {"font_family": "Microsoft YaHei UI"}})")
                                   << QStringList();
    QTest::newRow("the splash font") << QByteArray(R"({"splash": {"font_family": "Roboto Condensed"}})")
                                     << QStringList{"RobotoCondensed-Bold.ttf",
                                                    "RobotoCondensed-Regular.ttf"};
    QTest::newRow("a style sheet deep in a list")
        << QByteArray(R"({"module": [{"style": "QLabel{font: 9pt 'source code pro';}"}]})")
        << QStringList{"SourceCodePro-Regular.ttf"};
    QTest::newRow("Roboto is not Roboto Condensed")
        << QByteArray(R"({"title": "Roboto"})") << QStringList{"Roboto-Regular.ttf"};
}

void TstHostStartup::fontsThatTheProfileNames() {
    QFETCH(QByteArray, profile);
    QFETCH(QStringList, registered);
    // Any font file serves: the family is taken from the file's name; registering reads the file itself.
    QDirIterator fonts(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    // The first .ttf found under the system font folder is copied under five names. No row names
    // Menlo-Regular, so it must never be registered.
    if (!fonts.hasNext())
        QSKIP("no TrueType font on this system");
    const QString font = fonts.next();
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("fonts")));
    for (const char* name : {"RobotoCondensed-Regular.ttf", "RobotoCondensed-Bold.ttf", "Roboto-Regular.ttf",
                             "SourceCodePro-Regular.ttf", "Menlo-Regular.ttf"})
        QVERIFY(QFile::copy(font, dir.filePath(QStringLiteral("fonts/") + QLatin1String(name))));

    m_tree.reset(tree(profile));
    QStringList files;
    // registerFonts returns the paths it registered. Only the file names are compared, both lists
    // sorted, since the order is not part of the expectation.
    for (const QString& path : Startup::registerFonts(m_tree.get(), dir.filePath(QStringLiteral("fonts"))))
        files.append(QFileInfo(path).fileName());
    files.sort();
    registered.sort();
    QCOMPARE(files, registered);
}

void TstHostStartup::windowsCjkNamesRenderWithACjkFamily() {
    // substituteFonts is checked only where its target family is installed.
    if (!QFontDatabase().families().contains(QStringLiteral("Noto Sans CJK SC")))
        QSKIP("Noto Sans CJK SC is not installed");
    // After substitution, both Windows family names must resolve to Noto Sans CJK SC at normal and
    // bold weight, keeping the boldness and covering the CJK code point.
    Startup::substituteFonts();
    for (const QString& name : {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei")}) {
        for (const int weight : {int(QFont::Normal), int(QFont::Bold)}) {
            const QFont font(name, 13, weight);
            QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK SC"));
            QCOMPARE(QFontInfo(font).bold(), weight == QFont::Bold);
            QVERIFY(QFontMetrics(font).inFontUcs4(0x4E2D)); // 中
        }
    }
}

QTEST_MAIN(TstHostStartup)
#include "tst_host_startup.moc"
