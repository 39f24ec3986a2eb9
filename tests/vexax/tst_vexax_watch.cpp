/*
 * Tests MobjHandler, which attaches callbacks to a node's change, child-added and child-removed
 * notifications and records which QObject made the latest change it saw. Each test owns its nodes
 * and handler, so no registration outlives the test.
 */
#include <vexa/core/ModuleManager.h>
#include <vexax/MobjHandler.h>

#include <QtTest>

using vx::Node;

class TestWatch : public QObject {
    Q_OBJECT
private slots:
    void firstRegistrationWins();
    void lastChangerInsideCall();
    void childSignals();
    void emptyAndNullIgnored();
    void destroyedNodeForgotten();
};

// Only the first callback registered for a node's changes runs; the second is ignored, and both a
// set with an unchanged value and trigger notify, giving three calls.
void TestWatch::firstRegistrationWins() {
    Node node(QStringLiteral("n"));
    MobjHandler handler;
    QStringList calls;
    handler.watchChanged(&node, [&calls](Node*) { calls << QStringLiteral("first"); });
    handler.watchChanged(&node, [&calls](Node*) { calls << QStringLiteral("second"); });
    node.set(nullptr, 1);
    node.set(nullptr, 1); // equal values notify too
    node.trigger();
    QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("first"), QStringLiteral("first")}));
}

// lastChanger is already set when the callback runs and keeps its value afterwards; changes on
// nodes this handler does not watch never update it.
void TestWatch::lastChangerInsideCall() {
    Node node(QStringLiteral("n"));
    MobjHandler handler;
    QObject writer;
    QObject other;
    QObject* seen = nullptr;
    Node* seenNode = nullptr;
    QVERIFY(!handler.lastChanger());
    handler.watchChanged(&node, [&](Node* n) {
        seen = handler.lastChanger();
        seenNode = n;
    });
    node.set(&writer, 5);
    QCOMPARE(seen, &writer);
    QCOMPARE(seenNode, &node);
    QCOMPARE(handler.lastChanger(), &writer); // stays after the call

    // A change of a node nobody watched here leaves it alone.
    Node unwatched(QStringLiteral("u"));
    unwatched.set(&other, 1);
    QCOMPARE(handler.lastChanger(), &writer);
}

// Added and removed callbacks receive the node and the child's name, and lastChanger is current
// inside them as well.
void TestWatch::childSignals() {
    Node node(QStringLiteral("n"));
    MobjHandler handler;
    QObject changer;
    QStringList log;
    handler.watchAdded(&node, [&](Node* n, const QString& name) {
        QCOMPARE(n, &node);
        log << QStringLiteral("+") + name;
    });
    handler.watchRemoved(&node, [&](Node*, const QString& name) {
        QCOMPARE(handler.lastChanger(), &changer);
        log << QStringLiteral("-") + name;
    });
    node.insert(&changer, QStringLiteral("a"));
    node.insert(&changer, QStringLiteral("b"));
    node.remove(&changer, QStringLiteral("a"));
    QCOMPARE(log, (QStringList{QStringLiteral("+a"), QStringLiteral("+b"), QStringLiteral("-a")}));
}

// Registrations on the manager's empty node and on null never produce a call, even when the empty
// node is set or triggered.
void TestWatch::emptyAndNullIgnored() {
    MobjHandler handler;
    int calls = 0;
    Node* empty = vexa::m().emptyMobj();
    handler.watchChanged(empty, [&calls](Node*) { ++calls; });
    handler.watchChanged(nullptr, [&calls](Node*) { ++calls; });
    handler.watchAdded(empty, [&calls](Node*, const QString&) { ++calls; });
    empty->trigger();
    empty->set(nullptr, 3);
    QCOMPARE(calls, 0);
}

// Deleting a watched node must drop its registration, or a new node at a reused address would
// count as already registered and its callback would be ignored; eight fresh nodes make such reuse
// likely.
void TestWatch::destroyedNodeForgotten() {
    MobjHandler handler;
    int oldCalls = 0;
    int newCalls = 0;
    auto* node = new Node(QStringLiteral("old"));
    handler.watchChanged(node, [&oldCalls](Node*) { ++oldCalls; });
    delete node;
    // Whatever address the next node gets, it can be watched afresh.
    for (int i = 0; i < 8; ++i) {
        Node fresh(QStringLiteral("new"));
        handler.watchChanged(&fresh, [&newCalls](Node*) { ++newCalls; });
        fresh.set(nullptr, i);
    }
    QCOMPARE(oldCalls, 0);
    QCOMPARE(newCalls, 8);
}

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_vexax_watch.moc"
