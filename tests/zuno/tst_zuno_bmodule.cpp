/*
 * Tests the start-up and detach lifecycle of zuno::BModule trees. Each Probe appends
 * "name:operation" to a shared journal, so a test can compare the exact order in which a tree runs
 * its steps. Each start step runs over the tree as the module's step, then each submodule's step
 * and after-step, then the module's after-step; detach runs in reverse. Later cases check modules
 * joining mid-lifecycle, lookup by name, submodule list edits, and binding a module to a node or
 * to a JSON template.
 */
#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using zuno::BModule;

namespace {

// A module that writes "name:operation" into a shared journal for every lifecycle call.
class Probe : public BModule {
public:
    // The journal is borrowed, not owned, and must outlive the probe; the parent only sets QObject
    // ownership, and joining the submodule list takes a separate addSubmodule call.
    Probe(const QString& name, QStringList* journal, QObject* parent = nullptr)
        : BModule(parent)
        , m_name(name)
        , m_journal(journal) {}

    QString name() const override { return m_name; }
    // Only setup and afterSetup take hooks, so a test can add or bring up modules from inside
    // those two steps.
    void setup() override { note("setup", onSetup); }
    void afterSetup() override { note("afterSetup", onAfterSetup); }
    void init() override { note("init"); }
    void afterInit() override { note("afterInit"); }
    void render() override { note("render"); }
    void afterRender() override { note("afterRender"); }
    void idle() override { note("idle"); }
    void afterIdle() override { note("afterIdle"); }
    void detach() override { note("detach"); }
    void beforeDetach() override { note("beforeDetach"); }

    // Empty by default; note() then just records the step.
    std::function<void()> onSetup;
    std::function<void()> onAfterSetup;

private:
    // The line is recorded before the hook runs, so the journal shows a step ahead of anything its
    // hook causes, such as "p:setup" before "x:setup".
    void note(const char* operation, const std::function<void()>& hook = {}) {
        m_journal->append(m_name + QLatin1Char(':') + QLatin1String(operation));
        if (hook)
            hook();
    }

    QString m_name;
    QStringList* m_journal;
};

// Builds the expected journal lines for one module, for example steps("m", {"setup", "init"})
// gives "m:setup" and "m:init".
QStringList steps(const QString& name, const QStringList& operations) {
    QStringList lines;
    for (const QString& operation : operations)
        lines.append(name + QLatin1Char(':') + operation);
    return lines;
}

// The four start-up steps, each followed by its after-step, so the step names sit at even indices
// and their after-steps at odd ones; detach is not included.
const QStringList allSteps = {"setup",  "afterSetup",  "init", "afterInit",
                              "render", "afterRender", "idle", "afterIdle"};

// The prefix includes the colon so that "p" matches "p:setup" but not "plugin:setup".
QStringList only(const QStringList& journal, const QString& name) {
    QStringList lines;
    for (const QString& line : journal) {
        if (line.startsWith(name + QLatin1Char(':')))
            lines.append(line);
    }
    return lines;
}

} // namespace

class TestBModule : public QObject {
    Q_OBJECT
private slots:
    void stepsRunOverTheTreeInOrder_data();
    void stepsRunOverTheTreeInOrder();
    void detachRunsOverTheTreeLastFirst();
    void lateModuleCatchesUpOnce();
    void moduleMadeInAfterSetupIsBroughtUp();
    void modulesAddedDuringAStepAreTakenAlong();
    void stepsAlreadyRunAreNotRepeated();
    void laterStepRunsMissedStepsFirst();
    void findsModulesByName();
    void submoduleListRejectsBadEdits();
    void bindsToANode();
    void bindsToAJsonTemplate_data();
    void bindsToAJsonTemplate();
    void missingTemplateIsAFailure();
};

void TestBModule::stepsRunOverTheTreeInOrder_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("after");
    QTest::newRow("setup") << int(BModule::Setup) << "setup"
                           << "afterSetup";
    QTest::newRow("init") << int(BModule::Init) << "init"
                          << "afterInit";
    QTest::newRow("render") << int(BModule::Render) << "render"
                            << "afterRender";
    QTest::newRow("idle") << int(BModule::Idle) << "idle"
                          << "afterIdle";
}

void TestBModule::stepsRunOverTheTreeInOrder() {
    QFETCH(int, state);
    QFETCH(QString, step);
    QFETCH(QString, after);

    QStringList journal;
    Probe parent(QStringLiteral("p"), &journal);
    auto* a = new Probe(QStringLiteral("a"), &journal, &parent);
    auto* b = new Probe(QStringLiteral("b"), &journal, &parent);
    QVERIFY(parent.addSubmodule(a));
    QVERIFY(parent.addSubmodule(b));
    // Brings the tree to the state before the one under test, so after the journal is cleared only
    // the tested step is recorded; this relies on the enum value just below each state being its
    // predecessor.
    parent.runToState(BModule::ModuleState(state - 1));
    journal.clear();

    switch (state) {
    case BModule::Setup:
        parent.startSetup();
        break;
    case BModule::Init:
        parent.startInit();
        break;
    case BModule::Render:
        parent.startRender();
        break;
    // Covers the idle row.
    default:
        parent.startIdle();
        break;
    }

    // The module's step, then each submodule's step and after-step, then the module's after-step.
    const QStringList expected = {"p:" + step, "a:" + step,  "a:" + after,
                                  "b:" + step, "b:" + after, "p:" + after};
    QCOMPARE(journal, expected);
    // After one step every module in the tree, not only the root, reports the new state.
    for (const BModule* module :
         {static_cast<BModule*>(&parent), static_cast<BModule*>(a), static_cast<BModule*>(b)})
        QCOMPARE(int(module->moduleState()), state);
}

void TestBModule::detachRunsOverTheTreeLastFirst() {
    QStringList journal;
    Probe parent(QStringLiteral("p"), &journal);
    auto* a = new Probe(QStringLiteral("a"), &journal, &parent);
    auto* b = new Probe(QStringLiteral("b"), &journal, &parent);
    parent.addSubmodule(a);
    parent.addSubmodule(b);
    parent.runToState(BModule::Idle);
    journal.clear();

    parent.startDetach();
    // Submodules detach last-added first, and each gets its beforeDetach immediately before its
    // own detach; the parent's beforeDetach opens the run and its detach closes it.
    const QStringList expected = {"p:beforeDetach", "b:beforeDetach", "b:detach",
                                  "a:beforeDetach", "a:detach",       "p:detach"};
    QCOMPARE(journal, expected);
    QCOMPARE(a->moduleState(), BModule::Detached);
    QCOMPARE(parent.moduleState(), BModule::Detached);

    // Detached is final: neither another detach nor a start step runs anything.
    journal.clear();
    // Once detached, another detach and any start step record nothing, and runToState reports
    // failure.
    parent.startDetach();
    parent.startIdle();
    QVERIFY(!parent.runToState(BModule::Idle));
    QVERIFY(journal.isEmpty());
}

void TestBModule::lateModuleCatchesUpOnce() {
    QStringList journal;
    Probe parent(QStringLiteral("p"), &journal);
    parent.startSetup();
    parent.startInit();
    parent.startRender();
    parent.startIdle();

    // The parent is already in Idle when this module and its own submodule are made and added.
    auto* late = new Probe(QStringLiteral("late"), &journal, &parent);
    auto* inner = new Probe(QStringLiteral("inner"), &journal, late);
    late->addSubmodule(inner);
    QVERIFY(parent.addSubmodule(late));
    journal.clear();
    // Catching up to the parent's state runs every step pair over the late module and its
    // submodule in tree order.
    QVERIFY(late->runToState(parent.moduleState()));

    QStringList expected;
    // One group of four lines per step, for example i = 0 gives late:setup, inner:setup,
    // inner:afterSetup, late:afterSetup.
    for (int i = 0; i < allSteps.size(); i += 2) {
        expected << "late:" + allSteps[i] << "inner:" + allSteps[i] << "inner:" + allSteps[i + 1]
                 << "late:" + allSteps[i + 1];
    }
    QCOMPARE(journal, expected);
    QCOMPARE(late->moduleState(), BModule::Idle);

    journal.clear();
    // Catching up happens once: asking again, or the parent running Idle again, records nothing.
    late->runToState(BModule::Idle);
    parent.startIdle();
    QVERIFY(journal.isEmpty());
}

void TestBModule::moduleMadeInAfterSetupIsBroughtUp() {
    // The host's pattern: the root's afterSetup loads plug-ins, adds their modules and brings them up.
    QStringList journal;
    Probe root(QStringLiteral("root"), &journal);
    root.onAfterSetup = [&] {
        auto* plugin = new Probe(QStringLiteral("plugin"), &journal, &root);
        root.addSubmodule(plugin);
        // During afterSetup the root is in Setup, so the plug-in is brought only that far; the
        // root's later steps take it the rest of the way.
        plugin->runToState(root.moduleState());
    };
    root.startSetup();
    root.startInit();
    root.startRender();
    root.startIdle();

    QCOMPARE(only(journal, QStringLiteral("plugin")), steps(QStringLiteral("plugin"), allSteps));
    // The plug-in's setup lines fall directly after the root's afterSetup, inside that step.
    QCOMPARE(journal.mid(0, 4),
             QStringList({"root:setup", "root:afterSetup", "plugin:setup", "plugin:afterSetup"}));
}

void TestBModule::modulesAddedDuringAStepAreTakenAlong() {
    // A module's setup() adds submodules without bringing them up: its own step takes them along.
    QStringList journal;
    Probe parent(QStringLiteral("p"), &journal);
    parent.onSetup = [&] {
        for (const char* name : {"x", "y"})
            parent.addSubmodule(new Probe(QString::fromLatin1(name), &journal, &parent));
    };
    // From a fresh module, running to Idle performs every start step in order.
    parent.runToState(BModule::Idle);

    QCOMPARE(only(journal, QStringLiteral("x")), steps(QStringLiteral("x"), allSteps));
    QCOMPARE(only(journal, QStringLiteral("y")), steps(QStringLiteral("y"), allSteps));
    // Submodules added during p's setup are set up by that same step, before p's afterSetup.
    QCOMPARE(journal.mid(0, 6),
             QStringList({"p:setup", "x:setup", "x:afterSetup", "y:setup", "y:afterSetup", "p:afterSetup"}));
}

void TestBModule::stepsAlreadyRunAreNotRepeated() {
    // A module may run its submodules' whole start-up in its own setup; the later steps skip them.
    QStringList journal;
    Probe parent(QStringLiteral("p"), &journal);
    auto* sub = new Probe(QStringLiteral("s"), &journal, &parent);
    parent.onSetup = [&] {
        parent.addSubmodule(sub);
        sub->startSetup();
        sub->startInit();
        sub->startRender();
        sub->startIdle();
    };
    // s already reached Idle inside p's setup, so the journal shows each of its steps exactly
    // once.
    parent.runToState(BModule::Idle);
    QCOMPARE(only(journal, QStringLiteral("s")), steps(QStringLiteral("s"), allSteps));
    QCOMPARE(only(journal, QStringLiteral("p")), steps(QStringLiteral("p"), allSteps));
}

void TestBModule::laterStepRunsMissedStepsFirst() {
    QStringList journal;
    Probe module(QStringLiteral("m"), &journal);
    // Starting at Render first runs the missed steps: the first six entries of allSteps, setup
    // through afterRender.
    module.startRender();
    QCOMPARE(journal, steps(QStringLiteral("m"), allSteps.mid(0, 6)));
    QCOMPARE(module.moduleState(), BModule::Render);
}

void TestBModule::findsModulesByName() {
    QStringList journal;
    // The name lookup is global; nothing is found before the root exists, and nothing after it is
    // destroyed at the end of the block.
    QVERIFY(!zuno::bModule(QStringLiteral("zunotest.root")));
    {
        Probe root(QStringLiteral("zunotest.root"), &journal);
        auto* a = new Probe(QStringLiteral("a"), &journal, &root);
        auto* deep = new Probe(QStringLiteral("deep"), &journal, a);
        root.addSubmodule(a);
        a->addSubmodule(deep);

        QCOMPARE(root.findSubmodule(QStringLiteral("a")), a);
        // Without the second argument only direct submodules are searched; true searches deeper
        // levels.
        QVERIFY(!root.findSubmodule(QStringLiteral("deep")));
        QCOMPARE(root.findSubmodule(QStringLiteral("deep"), true), deep);
        QCOMPARE(deep->parentModule(), a);

        QCOMPARE(zuno::bModule(QStringLiteral("zunotest.root")), &root);
        // The global lookup finds nested modules too, not only roots.
        QCOMPARE(zuno::bModule(QStringLiteral("deep")), deep);

        // Destroying a module removes it from the global lookup and from its parent's submodule
        // list.
        delete deep;
        QVERIFY(!zuno::bModule(QStringLiteral("deep")));
        QVERIFY(a->submodules().isEmpty());
    }
    QVERIFY(!zuno::bModule(QStringLiteral("zunotest.root")));
}

void TestBModule::submoduleListRejectsBadEdits() {
    QStringList journal;
    Probe root(QStringLiteral("root"), &journal);
    Probe other(QStringLiteral("other"), &journal);
    auto* child = new Probe(QStringLiteral("child"), &journal);

    // Null and the module itself are refused.
    QVERIFY(!root.addSubmodule(nullptr));
    QVERIFY(!root.addSubmodule(&root));
    QVERIFY(root.addSubmodule(child));
    QCOMPARE(child->parent(), &root); // an unowned module is adopted
    // A module already in the list is refused a second time.
    QVERIFY(!root.addSubmodule(child));
    QVERIFY(!child->addSubmodule(&root)); // no cycles

    // Adding to another parent takes the module out of its first parent's list.
    QVERIFY(other.addSubmodule(child)); // moves between parents
    QVERIFY(root.submodules().isEmpty());
    QCOMPARE(child->parentModule(), &other);

    QVERIFY(other.removeSubmodule(child));
    // Removing a module no longer in the list reports failure.
    QVERIFY(!other.removeSubmodule(child));
    QVERIFY(!child->parentModule());
    QCOMPARE(child->parent(), &root); // ownership is untouched by the list
}

void TestBModule::bindsToANode() {
    QStringList journal;
    Probe module(QStringLiteral("binder"), &journal);
    QVERIFY(module.mobj()->isEmptyMobj());
    // An empty node name is refused and leaves the module on its empty node.
    QVERIFY(!module.bindMobj(QString()));

    QVERIFY(module.bindMobj(QStringLiteral("zunotest.bind")));
    QCOMPARE(module.mobj(), vexa::m(QStringLiteral("zunotest.bind")));
    QCOMPARE(module.mobj()->fullName(), QStringLiteral("zunotest.bind"));

    // A node removed from the tree leaves the module unbound rather than dangling.
    vexa::m().cancel(this, QStringLiteral("zunotest"));
    QVERIFY(module.mobj()->isEmptyMobj());
}

void TestBModule::bindsToAJsonTemplate_data() {
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("keepsOwnNode");
    // Template values replace the node's values in both rows; only overlay keeps children the
    // template does not mention.
    QTest::newRow("overlay keeps what the template lacks") << true << true;
    QTest::newRow("exact copy of the template") << false << false;
}

void TestBModule::bindsToAJsonTemplate() {
    QFETCH(bool, overlay);
    QFETCH(bool, keepsOwnNode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"speed": 250, "host": {"port": 6666, "name": "robot"}})");
    file.close();

    vexa::ModuleObject* node = vexa::m().regist(this, QStringLiteral("zunotest.json"));
    // speed starts at 10 and is expected to read 250 after either bind; own is the child whose
    // survival depends on overlay.
    node->set(this, QStringLiteral("speed"), 10, true);
    node->set(this, QStringLiteral("own"), QStringLiteral("mine"), true);

    QStringList journal;
    Probe module(QStringLiteral("json"), &journal);
    QVERIFY(module.bindMobjJson(QStringLiteral("zunotest.json"), path, overlay));
    QCOMPARE(module.mobj(), node);
    QCOMPARE(node->r(QStringLiteral("speed"))->getInt(), 250);
    QCOMPARE(node->r(QStringLiteral("host.port"))->getInt(), 6666);
    QCOMPARE(node->r(QStringLiteral("host.name"))->getString(), QStringLiteral("robot"));
    QCOMPARE(node->hasCmobj(QStringLiteral("own")), keepsOwnNode);

    // Removes the registered node so the next row registers it afresh.
    vexa::m().cancel(this, QStringLiteral("zunotest"));
}

void TestBModule::missingTemplateIsAFailure() {
    QStringList journal;
    Probe module(QStringLiteral("json"), &journal);
    QVERIFY(
        !module.bindMobjJson(QStringLiteral("zunotest.missing"), QStringLiteral("/nonexistent/none.json")));
    // Still bound, so the module can fill its node by other means.
    QCOMPARE(module.mobj()->fullName(), QStringLiteral("zunotest.missing"));
    QVERIFY(!module.mobj()->hasCmobj(QString()));
    vexa::m().cancel(this, QStringLiteral("zunotest"));
}

// No widgets are shown, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBModule)
#include "tst_zuno_bmodule.moc"
