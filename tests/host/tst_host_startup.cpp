#include <vexa/host/Config.h>
#include <vexa/host/Profile.h>
#include <vexa/host/Startup.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/VersionManager.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QtTest>

class TstHostStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void versionIsTheProgramsRelease();
    void scaleSteps_data();
    void scaleSteps();
    void readOnlyQtConfIsRemoved();
    void configKeysBecomeDottedNodes();
    void envEntriesExtendPath_data();
    void envEntriesExtendPath();
    void brokenProfileIsRefused_data();
    void brokenProfileIsRefused();
    void splashFollowsProfile();

private:
    static vexa::ModuleObject* tree(const QByteArray& json);
    void writeFile(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<vexa::ModuleObject> m_tree;
};

void TstHostStartup::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    qunsetenv("QT_SCALE_FACTOR");
}

void TstHostStartup::cleanup() {
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
    qunsetenv("QT_SCALE_FACTOR");
}

vexa::ModuleObject* TstHostStartup::tree(const QByteArray& json) {
    auto* node = new vexa::ModuleObject(QStringLiteral("profile"));
    node->importFromJson(nullptr, QJsonDocument::fromJson(json).object());
    return node;
}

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
    if (hadQtConf)
        writeFile(QStringLiteral("qt.conf"), "old");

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

    m_tree.reset(tree("{}"));
    const QIcon icon = Startup::splashIcon(m_tree.get(), scale);
    QCOMPARE(icon.availableSizes().contains(QSize(1280, 800)), twoX);
    QVERIFY(icon.availableSizes().contains(QSize(640, 400)));
}

void TstHostStartup::readOnlyQtConfIsRemoved() {
    writeFile(QStringLiteral("qt.conf"), "old");
    QFile::setPermissions(QStringLiteral("qt.conf"), QFileDevice::ReadOwner);
    QVERIFY(Startup::updateQtConf(0.0));
    QVERIFY(!QFile::exists(QStringLiteral("qt.conf")));
}

void TstHostStartup::configKeysBecomeDottedNodes() {
    writeFile(QStringLiteral("config.ini"), "a/b/c=1\n"
                                            "this line is garbage\n"
                                            "[env]\n"
                                            "qt_scale_factor=1.25\n"
                                            "=no key\n"
                                            "[common]\n"
                                            "language=en\n");
    Config config;
    config.read();
    QCOMPARE(vexa::m(QStringLiteral("vexa.cfg.a.b.c"))->getString(), QStringLiteral("1"));
    QCOMPARE(config.mobj()->r(QStringLiteral("env.qt_scale_factor"))->getDouble(0.0), 1.25);
    QCOMPARE(config.mobj()->r(QStringLiteral("common.language"))->getString(), QStringLiteral("en"));
    QVERIFY(config.mobj()->r(QStringLiteral("attr.share_opengl_contexts"))->getBool(true));
}

void TstHostStartup::envEntriesExtendPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");
    const QString sep = QDir::listSeparator();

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
    vexa::ModuleObject env(QStringLiteral("env"), true);
    for (const QString& entry : entries)
        env.append(nullptr, QString())->set(nullptr, entry);
    QCOMPARE(Startup::extendedPath(&env, path, QStringLiteral("/app")), expected);
}

void TstHostStartup::brokenProfileIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    vexa::ModuleObject good;
    good.importFromJson(nullptr,
                        QJsonDocument::fromJson(R"({"debug": true, "ui": {"topmenu": "0,0,1,1"}})").object());
    const QByteArray bin = good.exportToBin();
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("truncated") << bin.left(bin.size() / 2);
    QTest::newRow("not a profile") << QByteArray("{\"debug\": true}");
}

void TstHostStartup::brokenProfileIsRefused() {
    QFETCH(QByteArray, bytes);
    if (!bytes.isEmpty())
        writeFile(QStringLiteral("p.profile"), bytes);
    Profile profile;
    QVERIFY(!profile.load(QStringLiteral("p.profile")));
    QCOMPARE(profile.mobj()->cmobjCount(), 0);

    vexa::ModuleObject good;
    good.importFromJson(nullptr, QJsonDocument::fromJson(R"({"debug": true})").object());
    writeFile(QStringLiteral("good.profile"), good.exportToBin());
    QVERIFY(profile.load(QStringLiteral("good.profile")));
    QVERIFY(vexa::m(QStringLiteral("vexa.profile.debug"))->getBool(false));
}

void TstHostStartup::splashFollowsProfile() {
    m_tree.reset(tree(R"({"splash": {"enable": false}})"));
    QVERIFY(!Startup::createSplash(m_tree.get(), 1.0));

    m_tree.reset(tree(R"({"splash": {"size": {"w": 320, "h": 200}, "font_size": 15}})"));
    std::unique_ptr<QSplashScreen> splash = Startup::createSplash(m_tree.get(), 1.0);
    QVERIFY(splash);
    QCOMPARE(splash->pixmap().size(), QSize(320, 200));
    QCOMPARE(splash->font().pointSize(), 15);
    QVERIFY(splash->isVisible());

    // An image that does not load leaves the splash made but hidden.
    m_tree.reset(tree(R"({"splash": {"pixmap": "/no/such/image.png"}})"));
    splash = Startup::createSplash(m_tree.get(), 1.0);
    QVERIFY(splash);
    QVERIFY(!splash->isVisible());
}

QTEST_MAIN(TstHostStartup)
#include "tst_host_startup.moc"
