/*
 * Checks what the vexax library registers when it loads (version entries, a plugin and factory
 * creators) and how the Vexax aggregate module builds its submodules. Tests go through the shared
 * zuno factories, so a registration made by one slot, such as "vexax.extra", stays for the later
 * ones. namesOf turns a submodule list into names so order can be compared.
 */
#include <vexax/Vexax.h>
#include <vexax/XNav.h>
#include <vexax/XTheme.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/VersionManager.h>
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/Factory.h>

#include <QtTest>

#include <memory>

using vx::Node;

namespace {

/// A module some other library contributes to "vexax".
class ExtraModule : public zuno::BModule {
    Q_OBJECT
public:
    using zuno::BModule::BModule;
    QString name() const override { return QStringLiteral("extra"); }
};

QStringList namesOf(const QList<zuno::BModule*>& modules) {
    QStringList names;
    for (const zuno::BModule* module : modules)
        names.append(module->name());
    return names;
}

} // namespace

class TestModule : public QObject {
    Q_OBJECT
private slots:
    void registrations();
    void versionLine();
    void setupOrder();
    void twoAggregates();
};

void TestModule::registrations() {
    // Expected version numbers for each registered name.
    QCOMPARE(vexa::ver(QStringLiteral("vexax"), true), 29);
    QCOMPARE(vexa::ver(QStringLiteral("vexax.xmenu")), 2);
    QCOMPARE(vexa::ver(QStringLiteral("vexax.xnav")), 4);
    QCOMPARE(vexa::ver(QStringLiteral("vexax.xtheme")), 3);
    QCOMPARE(vexa::ver(QStringLiteral("xhelper")), 4);
    QCOMPARE(zuno::pluginManager().create(QStringLiteral("vexax")), 11);
    QVERIFY(zuno::bUnitCreator().contains(QStringLiteral("xmenu")));
    for (const char* name : {"vexax", "vexax.xnav", "vexax.xtheme"})
        QVERIFY2(zuno::bfactory().contains(QLatin1String(name)), name);

    // A second registration of a name keeps the library's creator.
    QVERIFY(!zuno::registerBModule<ExtraModule>("vexax.xnav"));
    // The factory still builds XNav for the name, so the library's creator was kept.
    std::unique_ptr<zuno::BModule> made(zuno::bfactory().create(QStringLiteral("vexax.xnav"), nullptr));
    QVERIFY(qobject_cast<XNav*>(made.get()));
}

void TestModule::versionLine() {
    QStringList lines;
    // A captureless lambda is needed to convert to QtMessageHandler, so the list is reached
    // through a static pointer.
    static QStringList* sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
    { Vexax module; }
    // The previous handler is restored before the assertions, so their output goes to the normal
    // log.
    qInstallMessageHandler(previous);
    bool found = false;
    for (const QString& line : qAsConst(lines))
        found = found || line.contains(QLatin1String("<vexax> version: 4.0"));
    // On failure, the message lists every captured line.
    QVERIFY2(found, qPrintable(lines.join(QLatin1Char('\n'))));
}

void TestModule::setupOrder() {
    // Registered below "vexax", so the aggregate picks it up during setup.
    zuno::registerBModule<ExtraModule>("vexax.extra");
    // A name below "vexax" without a creator is skipped.
    zuno::bfactory().mobj()->set(nullptr, QStringLiteral("vexax.nocreator"), QVariant(), true);

    std::unique_ptr<zuno::BModule> module(zuno::bfactory().create(QStringLiteral("vexax"), nullptr));
    QVERIFY(qobject_cast<Vexax*>(module.get()));
    QCOMPARE(module->name(), QStringLiteral("vexax"));
    // startSetup creates the submodules. The checks then require the theme first, xnav and extra
    // last, and only the theme or service modules in between.
    module->startSetup();
    const QStringList names = namesOf(module->submodules());
    QVERIFY(!names.contains(QStringLiteral("nocreator")));
    QCOMPARE(names.first(), QStringLiteral("xtheme"));
    QCOMPARE(names.mid(names.size() - 2), (QStringList{"xnav", "extra"}));
    // Service modules, when present, come right after the theme.
    const QStringList firsts{"xtheme", "xservice", "xsupport"};
    for (int i = 0; i < names.size() - 2; ++i)
        QVERIFY2(firsts.contains(names.at(i)), qPrintable(names.join(QLatin1Char(','))));
    // Detaching tears down the submodules before the unique_ptr deletes the module.
    module->startDetach();
}

// Two aggregates get equal name lists but distinct submodule objects, each parented to its own
// aggregate. They are detached in reverse order.
void TestModule::twoAggregates() {
    std::unique_ptr<zuno::BModule> one(zuno::bfactory().create(QStringLiteral("vexax"), nullptr));
    std::unique_ptr<zuno::BModule> two(zuno::bfactory().create(QStringLiteral("vexax"), nullptr));
    one->startSetup();
    two->startSetup();
    QCOMPARE(namesOf(one->submodules()), namesOf(two->submodules()));
    for (zuno::BModule* sub : one->submodules())
        QVERIFY(!two->submodules().contains(sub));
    QCOMPARE(one->findSubmodule(QStringLiteral("xnav"))->parent(), one.get());
    two->startDetach();
    one->startDetach();
}

QTEST_MAIN(TestModule)
#include "tst_vexax_module.moc"
