/*
 * Checks the process-wide registries that the load-time macros and the register functions fill.
 * The checks cover several cases: a name keeps its first registration, dotted names become nested
 * tree nodes under each registry's own node, and a watched plugin node reports additions. They
 * also check the framework's revision numbers and that units can be made by name. All slots share
 * the same registries, so every test name starts with "zunotest" to keep clear of real entries.
 */
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/Factory.h>
#include <vexa/zuno/Registrar.h>
#include <vexa/zuno/TopMenu.h>

#include <vexa/core/VersionManager.h>

#include <QtTest>

namespace {

class FirstModule : public zuno::BModule {
public:
    using BModule::BModule;
    QString name() const override { return QStringLiteral("first"); }
};

class SecondModule : public zuno::BModule {
public:
    using BModule::BModule;
    QString name() const override { return QStringLiteral("second"); }
};

} // namespace

// Registrations a plug-in library makes while it loads.
ZUNO_REGISTER_BMODULE("zunotest.static", FirstModule);
// Same name as the line above; the test below expects FirstModule, the earlier registration, to be
// the one created.
ZUNO_REGISTER_BMODULE("zunotest.static", SecondModule);
ZUNO_REGISTER_PLUGIN("zunotest_static", 11);
ZUNO_REGISTER_VERSION("zunotest.static", 3);

class TestFactory : public QObject {
    Q_OBJECT
private slots:
    void registrationsAtLoadTimeKeepTheFirst();
    void dottedNamesMakeAPath();
    void pluginRegistrationsCanBeWatched();
    void revisionsOfTheFramework();
    void unitsAreRegistered_data();
    void unitsAreRegistered();
};

void TestFactory::registrationsAtLoadTimeKeepTheFirst() {
    QObject parent;
    // The parent passed here must become the created module's QObject parent.
    zuno::BModule* made = zuno::bfactory().create(QStringLiteral("zunotest.static"), &parent);
    QVERIFY(made);
    QCOMPARE(made->name(), QStringLiteral("first"));
    QCOMPARE(made->parent(), &parent);
    // Registering by call is refused for a name the macro already took, so late registrations
    // cannot replace a load-time one.
    QVERIFY(!zuno::registerBModule<SecondModule>("zunotest.static"));
    QVERIFY(!zuno::bfactory().create(QStringLiteral("zunotest.unknown"), &parent));

    QCOMPARE(zuno::pluginManager().create(QStringLiteral("zunotest_static")), 11);
    // The refused creator returning 12 is never used: create still returns the 11 from the macro.
    QVERIFY(!zuno::registerPlugin("zunotest_static", [] { return 12; }));
    QCOMPARE(zuno::pluginManager().create(QStringLiteral("zunotest_static")), 11);
    QCOMPARE(vexa::ver(QStringLiteral("zunotest.static")), 3);
}

void TestFactory::dottedNamesMakeAPath() {
    QVERIFY(zuno::registerBModule<FirstModule>("zunotest.path.leaf"));
    // r() resolves the dotted name relative to the registry node, so "zunotest.path.leaf" yields
    // the node "leaf" under "path" under "zunotest".
    vexa::ModuleObject* leaf = zuno::bfactory().mobj()->r(QStringLiteral("zunotest.path.leaf"));
    QVERIFY(!leaf->isEmptyMobj());
    QCOMPARE(leaf->name(), QStringLiteral("leaf"));
    QCOMPARE(leaf->p()->name(), QStringLiteral("path"));
    QCOMPARE(leaf->fullName(), QStringLiteral("zuno.bfactory.zunotest.path.leaf"));

    // Each registry has a node of its own.
    QCOMPARE(zuno::pluginManager().mobj()->fullName(), QStringLiteral("zuno.plugin"));
    QCOMPARE(zuno::bUnitCreator().mobj()->fullName(), QStringLiteral("zuno.unit"));
    // Looking the same path up in the plugin registry gives an empty node rather than a null
    // pointer, which shows each registry keeps its own entries.
    QVERIFY(zuno::pluginManager().mobj()->r(QStringLiteral("zunotest.path.leaf"))->isEmptyMobj());
}

void TestFactory::pluginRegistrationsCanBeWatched() {
    vexa::ModuleObject* plugins = zuno::pluginManager().mobj();
    // Watching is switched on before connecting and off after disconnecting, so only this test's
    // registrations are seen.
    plugins->watch(true, false);
    QStringList seen;
    const auto connection =
        connect(plugins, &vexa::ModuleObject::activated, [&](vexa::ModuleObject* node, int kind, QObject*) {
            // fullName(plugins) names the node relative to the plugin node, giving
            // "zunotest_watched" rather than "zuno.plugin.zunotest_watched".
            if (kind == vexa::ModuleObject::Added)
                seen.append(node->fullName(plugins));
        });
    QVERIFY(zuno::registerPlugin("zunotest_watched", [] { return 11; }));
    // The refused duplicate must not emit a second Added, which the single-entry list below
    // checks.
    QVERIFY(!zuno::registerPlugin("zunotest_watched", [] { return 10; }));
    disconnect(connection);
    plugins->watch(false, false);
    QCOMPARE(seen, QStringList{QStringLiteral("zunotest_watched")});
}

void TestFactory::revisionsOfTheFramework() {
    QCOMPARE(vexa::ver(QStringLiteral("vexa.zuno.module")), 8);
    QCOMPARE(vexa::ver(QStringLiteral("vexa.zuno.factory")), 2);
    QCOMPARE(vexa::ver(QStringLiteral("vexa.zuno.unit")), 2);
    // With the flag set, the expected 12 equals 8 + 2 + 2, the three revisions checked above.
    QCOMPARE(vexa::ver(QStringLiteral("vexa.zuno"), true), 12);
}

void TestFactory::unitsAreRegistered_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("className");
    QTest::newRow("top menu") << "topmenu"
                              << "zuno::TopMenu";
    QTest::newRow("centre widget") << "centerwidget"
                                   << "zuno::CenterWidget";
}

void TestFactory::unitsAreRegistered() {
    QFETCH(QString, unit);
    QFETCH(QString, className);
    QWidget window;
    // Each row's unit name must produce a widget of the row's class, parented to the window and
    // listed as a direct child of the creator's node.
    QWidget* made = zuno::bUnitCreator().create(unit, &window);
    QVERIFY(made);
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), className);
    QCOMPARE(made->parentWidget(), &window);
    QVERIFY(!zuno::bUnitCreator().mobj()->c(unit)->isEmptyMobj());
}

QTEST_MAIN(TestFactory)
#include "tst_zuno_factory.moc"
