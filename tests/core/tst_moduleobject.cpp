/*
 * Checks ModuleObject tree nodes and the tree reached through m(): path lookup by name, by "#N"
 * position and by dotted name, navigation between relatives, typed reads, the order and senders of
 * signals, edits that must fail without changing anything, copies, registration, and node lifetime
 * across parents, threads and deferred deletion. Every test builds under "test.base", which init()
 * registers and cleanup() cancels again, so each one starts from an empty base node owned by the
 * sender named "me". The memory checks read the C heap through glibc's mallinfo2() and the node
 * pool through RssAnon in /proc/self/status, since the pool maps its regions itself.
 */
#include <vexa/core/JsonReader.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <malloc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using vexa::JsonReader;
using vexa::m;
using vexa::ModuleObject;

// Records every signal of a node as one text line, in emission order.
class Recorder : public QObject {
    Q_OBJECT
public:
    // Each handler turns one signal into one line, naming the sender through who().
    explicit Recorder(ModuleObject* node) {
        connect(node, &ModuleObject::changed, this, [this](const QVariant& v, const QVariant& p, QObject* s) {
            lines << QStringLiteral("changed %1<-%2 by %3").arg(v.toString(), p.toString(), who(s));
        });
        connect(node, &ModuleObject::added, this, [this](const QString& n, QObject* s) {
            lines << QStringLiteral("added %1 by %2").arg(n, who(s));
        });
        connect(node, &ModuleObject::removed, this, [this](const QString& n, QObject* s) {
            lines << QStringLiteral("removed %1 by %2").arg(n, who(s));
        });
        connect(node, &ModuleObject::reordered, this,
                [this](QObject* s) { lines << QStringLiteral("reordered by %1").arg(who(s)); });
        connect(node, &ModuleObject::activated, this, [this](ModuleObject* n, int kind, QObject* s) {
            lines << QStringLiteral("activated %1 %2 by %3").arg(n->name()).arg(kind).arg(who(s));
        });
    }
    // A null sender is written as "-" so that such lines stay readable.
    static QString who(QObject* s) { return s ? s->objectName() : QStringLiteral("-"); }
    QStringList lines;
};

// Anonymous memory the process holds, the node pool's regions included (the C library's counts do not see
// them: the pool maps them itself).
static qint64 residentAnon() {
    // If the status file or its RssAnon line is missing, the result is 0, and the tests that use
    // it require a positive baseline.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

class TestModuleObject : public QObject {
    Q_OBJECT
    QObject sender;
    ModuleObject* base = nullptr;

private slots:
    // The sender's name is what Recorder prints after "by".
    void initTestCase() { sender.setObjectName(QStringLiteral("me")); }
    void init() { base = m().regist(&sender, QStringLiteral("test.base")); }
    // Cancelling "test" takes base and any other node a test made below "test" with it, so nothing
    // carries over into the next test.
    void cleanup() { m().cancel(&sender, QStringLiteral("test")); }

    // paths() builds "a.b" as two nested nodes, "sys.posture" as one child whose name holds a dot,
    // "sys.state" nested under a "sys" child, "data.var" as one dotted child with a nested
    // "speed", and "list" with three unnamed children.
    void paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // the full name found, or "" for the empty node
        QTest::newRow("plain") << "a.b"
                               << "test.base.a.b";
        // A child named exactly "sys.posture" is found before the path is split at the dot.
        QTest::newRow("dotted child wins") << "sys.posture"
                                           << "test.base.sys.posture";
        QTest::newRow("dotted then nested") << "data.var.speed"
                                            << "test.base.data.var.speed";
        // No child is named "sys.state", so the path splits and goes through the nested "sys"
        // node.
        QTest::newRow("nested when no dotted child") << "sys.state"
                                                     << "test.base.sys.state";
        QTest::newRow("position") << "list.#1"
                                  << "test.base.list.#1";
        // A position also reaches a named child, and the node found is reported under its name.
        QTest::newRow("position of named node") << "a.#0"
                                                << "test.base.a.b";
        QTest::newRow("position out of range") << "list.#3"
                                               << "";
        QTest::newRow("missing") << "a.x"
                                 << "";
        QTest::newRow("trailing dot") << "a."
                                      << "";
        QTest::newRow("double dot") << "a..b"
                                    << "";
        QTest::newRow("empty is self") << ""
                                       << "test.base";
        // Leading zeros are read as a number, and the full name uses the plain form "#2".
        QTest::newRow("position with leading zeros") << "list.#002"
                                                     << "test.base.list.#2";
        QTest::newRow("position in a dotted run") << "data.var.#0"
                                                  << "test.base.data.var.speed";
        QTest::newRow("bare hash") << "list.#"
                                   << "";
        QTest::newRow("negative position") << "list.#-1"
                                           << "";
        QTest::newRow("position and letters") << "list.#1x"
                                              << "";
        // 4294967297 wraps to 1 in 32 bits, and it must not find "#1".
        QTest::newRow("position beyond int") << "list.#4294967297"
                                             << "";
        QTest::newRow("non-ASCII digit") << QStringLiteral("list.#\u0661") << "";
        // Ten digits are accepted when their value fits, so length alone is not what refuses a
        // position.
        QTest::newRow("position with ten digits") << "list.#0000000001"
                                                  << "test.base.list.#1";
        // 2147483647 is the largest int: it parses, but the list has only three children.
        QTest::newRow("largest int position") << "list.#2147483647"
                                              << "";
        // 2147483648 is one past the largest int and must not resolve even with more path after
        // it.
        QTest::newRow("position past the int range") << "list.#2147483648.x"
                                                     << "";
        // The list's children have no children of their own, so "#1.x" is missing.
        QTest::newRow("position then more") << "list.#1.x"
                                            << "";
        QTest::newRow("leading dot") << ".a"
                                     << "";
    }
    void paths() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // set() with a dotted name and true builds nested nodes, while append() of "sys.posture"
        // makes one child whose name holds the dot.
        base->set(&sender, QStringLiteral("a.b"), 1, true);
        base->append(&sender, QStringLiteral("sys.posture"))->set(&sender, 2);
        base->set(&sender, QStringLiteral("sys.state"), 3, true);
        base->append(&sender, QStringLiteral("data.var"))->set(&sender, QStringLiteral("speed"), 4, true);
        base->insert(&sender, QStringLiteral("list"), true);
        for (int i = 0; i < 3; ++i)
            base->c(QStringLiteral("list"))->append(&sender, QString());
        ModuleObject* found = base->r(path);
        // r() never returns null: a missing path gives the empty node, which is checked here
        // instead of comparing with null.
        QCOMPARE(found->isEmptyMobj(), expected.isEmpty());
        if (!expected.isEmpty()) {
            QCOMPARE(found->fullName(), expected);
            QCOMPARE(m(expected), found);
        }
        // The path lookup, the lookup of the full name through m(), and hasRmobj() must all agree.
        QCOMPARE(base->hasRmobj(path), !expected.isEmpty());
    }

    // Names of every length from one unit to well past a word, two levels deep, looked up from near (short
    // paths) and from the root (long paths): every unit of a name counts, wherever the segment sits in the
    // path and however far the path runs past it. Twelve children keep a node narrow; nineteen make it wide.
    void everyNameLengthResolves_data() {
        QTest::addColumn<int>("lengths");
        QTest::addColumn<bool>("fromRoot");
        QTest::newRow("narrow, short paths") << 12 << false;
        QTest::newRow("narrow, long paths") << 12 << true;
        QTest::newRow("wide, short paths") << 19 << false;
        QTest::newRow("wide, long paths") << 19 << true;
    }
    void everyNameLengthResolves() {
        QFETCH(int, lengths);
        QFETCH(bool, fromRoot);
        // 19 letters give every name length from 1 to 19.
        const QString upper = QStringLiteral("ABCDEFGHIJKLMNOPQRS");
        const QString lower = QStringLiteral("abcdefghijklmnopqrs");
        ModuleObject* top = base->append(&sender, QStringLiteral("n"));
        for (int i = 1; i <= lengths; ++i) {
            ModuleObject* outer = top->append(&sender, upper.left(i));
            for (int j = 1; j <= lengths; ++j)
                outer->append(&sender, lower.left(j))->set(&sender, i * 100 + j);
        }
        ModuleObject* from = fromRoot ? m().rootMobj() : top;
        // From the root each path carries the whole prefix "test.base.n.", which makes the paths
        // long.
        const QString prefix = fromRoot ? top->fullName() + QLatin1Char('.') : QString();
        for (int i = 1; i <= lengths; ++i) {
            for (int j = 1; j <= lengths; ++j) {
                const QString outer = upper.left(i);
                const QString inner = lower.left(j);
                QCOMPARE(from->r(prefix + outer + QLatin1Char('.') + inner)->getInt(), i * 100 + j);
                QCOMPARE(from->r(prefix + outer)->name(), outer);
                // One unit off, anywhere in either name: nothing.
                for (int k = 0; k < j; ++k) {
                    QString off = inner;
                    off[k] = QLatin1Char('z');
                    QVERIFY2(from->r(prefix + outer + QLatin1Char('.') + off)->isEmptyMobj(),
                             qPrintable(off));
                }
                for (int k = 0; k < i; ++k) {
                    QString off = outer;
                    off[k] = QLatin1Char('Z');
                    QVERIFY2(from->r(prefix + off + QLatin1Char('.') + inner)->isEmptyMobj(),
                             qPrintable(off));
                }
                // A name one unit longer or shorter than a child's is no child's.
                QVERIFY(from->r(prefix + outer + QLatin1Char('.') + inner + QLatin1Char('_'))->isEmptyMobj());
                // Dropping the last unit gives the sibling one letter shorter, which holds
                // i*100+j-1. For j of 1 the result would be empty and is skipped.
                QVERIFY(j == 1 || from->r(prefix + outer + QLatin1Char('.') + inner.chopped(1))->getInt() ==
                                      i * 100 + j - 1);
            }
        }
    }

    // Every failed lookup returns the one shared empty node, and edits on that node fail or return
    // it, so callers can chain lookups without checking for null.
    void lookupsNeverNull() {
        ModuleObject* e = m().emptyMobj();
        QCOMPARE(base->c(QStringLiteral("nope")), e);
        QCOMPARE(base->c(7), e);
        QCOMPARE(base->first(), e);
        QCOMPARE(base->nextBmobj(), e);
        QCOMPARE(m().rootMobj()->p(), e);
        QCOMPARE(e->r(QStringLiteral("x.y")), e);
        // Reading the empty node gives back the default the caller passed.
        QCOMPARE(e->getInt(42), 42);
        QVERIFY(!e->insert(&sender, QStringLiteral("x")));
        QCOMPARE(e->set(&sender, QStringLiteral("x"), 1, true), e);
        QVERIFY(!e->hasValue());
        QCOMPARE(e->cmobjCount(), 0);
    }

    void navigation() {
        base->set(&sender, QStringLiteral("a.b.c"), 1, true);
        base->set(&sender, QStringLiteral("a.d"), 2, true);
        ModuleObject* c = base->r(QStringLiteral("a.b.c"));
        // p(0) and p(1) both give the direct parent, p(2) the grandparent, and a count past the
        // root gives the empty node.
        QCOMPARE(c->p(0), base->r(QStringLiteral("a.b")));
        QCOMPARE(c->p(1), base->r(QStringLiteral("a.b")));
        QCOMPARE(c->p(2), base->c(QStringLiteral("a")));
        QCOMPARE(c->p(99), m().emptyMobj());
        ModuleObject* b = base->r(QStringLiteral("a.b"));
        // b() finds a sibling by name, and nextBmobj() and prevBmobj() step between siblings in
        // order.
        QCOMPARE(b->b(QStringLiteral("d")), base->r(QStringLiteral("a.d")));
        QCOMPARE(b->nextBmobj(), base->r(QStringLiteral("a.d")));
        QCOMPARE(base->r(QStringLiteral("a.d"))->prevBmobj(), b);
        // With true, c() also searches deeper descendants, so "c" is found two levels down.
        QCOMPARE(base->c(QStringLiteral("c"), true), c);
        QCOMPARE(c->fullName(base), QStringLiteral("a.b.c"));
        // cmobjNames(true) lists every descendant's path depth first, and size() counts base
        // itself: 1 + 4 = 5.
        QCOMPARE(base->cmobjNames(true), (QStringList{"a", "a.b", "a.b.c", "a.d"}));
        QCOMPARE(base->size(), 5);
        QVERIFY(base->hasCmobj(QString()));
        QVERIFY(!c->hasCmobj(QString()));
        // "b" is already a child of "a", and "b0" is what generateId() gives here.
        QCOMPARE(base->c(QStringLiteral("a"))->generateId(QStringLiteral("b")), QStringLiteral("b0"));
    }

    void typedGetters() {
        ModuleObject* n = base->append(&sender, QStringLiteral("v"));
        QCOMPARE(n->getInt(5), 5);
        QCOMPARE(n->getString(QStringLiteral("d")), QStringLiteral("d"));
        // Values set as strings are converted on reading: "12.0" reads as int 12 and "true" as a
        // bool.
        n->set(&sender, QStringLiteral("12.0"));
        QCOMPARE(n->getInt(5), 12);
        QCOMPARE(n->getDouble(0), 12.0);
        n->set(&sender, QStringLiteral("true"));
        QVERIFY(n->getBool(false));
        n->set(&sender, QStringLiteral("abc"));
        // Text that is no number falls back to the default.
        QCOMPARE(n->getInt(5), 5);
    }

    // Every edit names its sender, and the parent reports structure before the child reports its value.
    void signalOrder() {
        // watch(true) makes base report what happens in its descendants as activated(node, kind).
        base->watch(true);
        Recorder onBase(base);
        // Setting "a.b" adds "a" (kind 0) and then "b" (kind 0), and gives b its value (kind 2).
        // Only base's own "added a" is recorded, since b is added to a, whose signals nobody
        // records.
        base->set(&sender, QStringLiteral("a.b"), 1, true);
        ModuleObject* b = base->r(QStringLiteral("a.b"));
        Recorder onB(b);
        // Together with the set of 2 and the trigger, this gives three more kind-2 activations,
        // four for b in all. Appending c gives kind 0, reordering a kind 3 and removing c kind 1.
        b->set(&sender, 1); // an equal value is still reported
        b->set(&sender, 2);
        b->trigger(&sender);
        base->c(QStringLiteral("a"))->append(&sender, QStringLiteral("c"));
        base->c(QStringLiteral("a"))->reorder(&sender, 1, 0);
        base->c(QStringLiteral("a"))->remove(&sender, QStringLiteral("c"));
        base->watch(false);
        QCOMPARE(onBase.lines, (QStringList{
                                   "added a by me",
                                   "activated a 0 by me",
                                   "activated b 0 by me",
                                   "activated b 2 by me",
                                   "activated b 2 by me",
                                   "activated b 2 by me",
                                   "activated b 2 by me",
                                   "activated c 0 by me",
                                   "activated a 3 by me",
                                   "activated c 1 by me",
                               }));
        // onB was connected after b's first value, so its first line is the set of an equal 1.
        // trigger() reports the current value as both new and old.
        QCOMPARE(onB.lines, (QStringList{"changed 1<-1 by me", "changed 2<-1 by me", "changed 2<-2 by me"}));
    }

    // While quiet, set() and trigger() store but do not signal; after release only new changes are
    // signalled, and the muted ones are not replayed.
    void quietMutesUntilReleased() {
        ModuleObject* n = base->append(&sender, QStringLiteral("q"));
        QSignalSpy spy(n, &ModuleObject::changed);
        n->quiet(true);
        n->set(&sender, 1);
        n->trigger(&sender);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(n->getInt(), 1);
        n->quiet(false);
        n->set(&sender, 2);
        QCOMPARE(spy.count(), 1);
    }

    void listNamesFollowPositions() {
        // Importing a JSON array makes a list whose children are named by position.
        base->importFromJson(&sender, QJsonArray{"x", "y", "z"});
        QVERIFY(base->isList());
        ModuleObject* z = base->c(2);
        QCOMPARE(z->name(), QStringLiteral("#2"));
        QCOMPARE(ModuleObject::indexOfRname(z->rname()), 2);
        base->remove(&sender, QStringLiteral("#0"));
        // Removing "#0" renames every later child, and reordering renames again, so a name always
        // matches the current position.
        QCOMPARE(z->name(), QStringLiteral("#1"));
        QVERIFY(base->reorder(&sender, 1, 0));
        QCOMPARE(z->name(), QStringLiteral("#0"));
        QCOMPARE(base->c(QStringLiteral("#0"))->getString(), QStringLiteral("z"));
        // On a list the name passed to append() is ignored and the new child is named after its
        // position.
        ModuleObject* added = base->append(&sender, QStringLiteral("ignored"));
        QCOMPARE(added->name(), QStringLiteral("#2"));
        // A name that is not "#" and a number gives -1.
        QCOMPARE(ModuleObject::indexOfRname(QStringLiteral("#x")), -1);
        QCOMPARE(ModuleObject::mIndex(4), QStringLiteral("#4"));
        QCOMPARE(ModuleObject::mName(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a.b"));
    }

    void editsFailCleanly() {
        // Inserting a dotted path creates x and below it y; a second insert of the same path fails
        // because it exists.
        QVERIFY(base->insert(&sender, QStringLiteral("x.y")));
        QVERIFY(!base->insert(&sender, QStringLiteral("x.y"))); // exists
        QVERIFY(!base->insert(&sender, QStringLiteral("#3")));  // positions are not names
        QVERIFY(!base->remove(&sender, QStringLiteral("nope")));
        // Out-of-range positions and a name list with duplicates are refused.
        QVERIFY(!base->reorder(&sender, 0, 5));
        QVERIFY(!base->reorder(&sender, QStringList{"x", "x"}));
        ModuleObject* x = base->c(QStringLiteral("x"));
        // A node cannot take its own ancestor as a child.
        QVERIFY(!x->insert(&sender, base)); // own ancestor: a cycle
        auto* dup = new ModuleObject(QStringLiteral("y"));
        // Without the replace flag a node whose name is already used is refused; with it, it takes
        // the old node's place, and the count stays 1.
        QVERIFY(!x->insert(&sender, dup, false));
        QVERIFY(x->insert(&sender, dup, true, 0)); // replaces the old "y"
        QCOMPARE(x->cmobjCount(), 1);
        QCOMPARE(x->c(QStringLiteral("y")), dup);
    }

    void reorderByNames() {
        for (const char* n : {"a", "b", "c", "d"})
            base->append(&sender, QString::fromLatin1(n));
        // The named children move to the front in the given order, and the rest keep their order
        // behind them.
        QVERIFY(base->reorder(&sender, QStringList{"c", "a"}));
        QCOMPARE(base->cmobjNames(), (QStringList{"c", "a", "b", "d"}));
        // An unknown name refuses the whole reorder and leaves the order as it was.
        QVERIFY(!base->reorder(&sender, QStringList{"c", "zz"}));
        QCOMPARE(base->cmobjNames(), (QStringList{"c", "a", "b", "d"}));
    }

    void copyFromFlags_data() {
        QTest::addColumn<bool>("autoInsert");
        QTest::addColumn<bool>("autoRemove");
        QTest::addColumn<QString>("expected");
        // autoInsert adds "c", which only the source has, and autoRemove drops "a", which only the
        // target has. The shared "b" always takes the source's 20.
        QTest::newRow("overlay") << true << false << R"({"a":1,"b":20,"c":30})";
        QTest::newRow("exact") << true << true << R"({"b":20,"c":30})";
        QTest::newRow("update only") << false << false << R"({"a":1,"b":20})";
        QTest::newRow("update and prune") << false << true << R"({"b":20})";
    }
    void copyFromFlags() {
        QFETCH(bool, autoInsert);
        QFETCH(bool, autoRemove);
        QFETCH(QString, expected);
        ModuleObject* target = base->append(&sender, QStringLiteral("t"));
        ModuleObject* source = base->append(&sender, QStringLiteral("s"));
        target->importFromJson(&sender, QJsonObject{{"a", 1}, {"b", 2}});
        source->importFromJson(&sender, QJsonObject{{"b", 20}, {"c", 30}});
        QVERIFY(target->copyFrom(&sender, source, autoInsert, autoRemove));
        QCOMPARE(QJsonDocument(target->exportToJson().toObject()).toJson(QJsonDocument::Compact),
                 expected.toUtf8());
    }

    void exactCopyTakesOrderAndListness() {
        ModuleObject* target = base->append(&sender, QStringLiteral("t"));
        ModuleObject* source = base->append(&sender, QStringLiteral("s"));
        for (const char* n : {"a", "b", "c"})
            target->append(&sender, QString::fromLatin1(n));
        for (const char* n : {"c", "a"})
            source->append(&sender, QString::fromLatin1(n));
        // An exact copy also takes the source's child order.
        QVERIFY(target->copyFrom(&sender, source, true, true));
        QCOMPARE(target->cmobjNames(), (QStringList{"c", "a"}));
        // When the source becomes a list, the exact copy makes the target a list too.
        source->importFromJson(&sender, QJsonArray{1, 2});
        QVERIFY(target->copyFrom(&sender, source, true, true));
        QVERIFY(target->isList());
        QCOMPARE(target->c(1)->getInt(), 2);
    }

    // Copying a node into its own child (or the reverse) must not read what it writes.
    void copyFromOverlap() {
        base->set(&sender, QStringLiteral("a.b"), 1, true);
        ModuleObject* a = base->c(QStringLiteral("a"));
        // Copying a into its own child b gives b a copy of what a held before, a child "b" with
        // value 1, so a holds a, b and b.b: 3 nodes.
        QVERIFY(a->c(QStringLiteral("b"))->copyFrom(&sender, a, true, false));
        QCOMPARE(a->r(QStringLiteral("b.b"))->getInt(), 1);
        QCOMPARE(a->size(), 3);
        // The reverse: a takes an exact copy of its child b, which replaces a's children with b's
        // single child "b", leaving a with one child "b" that has no children of its own.
        QVERIFY(a->copyFrom(&sender, a->c(QStringLiteral("b")), true, true));
        QCOMPARE(a->cmobjNames(true), (QStringList{"b"}));
    }

    void clearFlags() {
        ModuleObject* n = base->append(&sender, QStringLiteral("n"));
        n->set(&sender, 5);
        n->append(&sender, QStringLiteral("k"));
        // With these flags only the value is cleared and the child "k" stays.
        QVERIFY(n->clear(&sender, false, true));
        QVERIFY(!n->hasValue());
        QCOMPARE(n->cmobjCount(), 1);
        n->set(&sender, 5);
        // The default clear() removes the children and keeps the value.
        QVERIFY(n->clear(&sender));
        QCOMPARE(n->cmobjCount(), 0);
        QCOMPARE(n->getInt(), 5);
    }

    void registAndCancel() {
        ModuleObject* n = m().regist(&sender, QStringLiteral("test.reg.node"));
        // Registering the same path again returns the node already there.
        QCOMPARE(m().regist(&sender, QStringLiteral("test.reg.node")), n);
        QCOMPARE(m(QStringLiteral("test.reg.node")), n);
        QPointer<ModuleObject> guard(n);
        QVERIFY(m().cancel(&sender, QStringLiteral("test.reg.node")));
        // cancel() deletes the node, and a second cancel of it fails.
        QVERIFY(guard.isNull());
        QVERIFY(!m().cancel(&sender, QStringLiteral("test.reg.node")));
        // The intermediate "test.reg" node that regist() created stays after its child is
        // cancelled.
        QVERIFY(m(QStringLiteral("test.reg"))->hasRmobj(QString()));
    }

    void removeLaterFromOwnSignal() {
        ModuleObject* n = base->append(&sender, QStringLiteral("self"));
        QPointer<ModuleObject> guard(n);
        // Removing with false takes the node out of the tree at once but deletes it later, so the
        // handler that is still running keeps a live node.
        connect(n, &ModuleObject::changed, n, [this, n] { base->remove(&sender, n, false); });
        n->set(&sender, 1);
        QVERIFY(!base->hasCmobj(QStringLiteral("self")));
        QVERIFY(!guard.isNull());
        // QTRY_VERIFY turns the event loop until the deferred delete has happened.
        QTRY_VERIFY(guard.isNull());
    }

    // Lookups by name, by position and by dotted path stay right through every kind of edit, for nodes that
    // are scanned and for nodes wide enough to keep a name table. An imported node keeps the children it
    // came with beside itself, as many as fit, and moves them out when it grows past them.
    void namesFollowEdits_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dotted");
        QTest::addColumn<bool>("imported");
        QTest::newRow("narrow") << 8 << false << false;
        QTest::newRow("narrow with dotted names") << 8 << true << false;
        QTest::newRow("wide") << 300 << false << false;
        QTest::newRow("wide with dotted names") << 300 << true << false;
        QTest::newRow("imported, one child") << 1 << false << true;
        QTest::newRow("imported, narrow with dotted names") << 8 << true << true;
        // 26 children fit beside an imported node and 27 are one more than that, so these two rows
        // bracket the point where the children move out.
        QTest::newRow("imported, as many as fit beside the node") << 26 << false << true;
        QTest::newRow("imported, one more than fit") << 27 << false << true;
        QTest::newRow("imported, wide") << 300 << true << true;
    }
    void namesFollowEdits() {
        QFETCH(int, width);
        QFETCH(bool, dotted);
        QFETCH(bool, imported);
        // The seed comes from the row's parameters, so each row replays the same series of edits.
        QRandomGenerator random(width * 4 + dotted * 2 + imported);
        int made = 0;
        QStringList gone;
        auto newName = [&] {
            const int n = made++;
            // With dotted names every third name has a dot in it ("d.0", "k1", "k2", "d.3"), and
            // the growing counter means a name is never made twice.
            return (dotted && n % 3 == 0 ? QStringLiteral("d.%1") : QStringLiteral("k%1")).arg(n);
        };
        ModuleObject* node = base;
        if (imported) {
            QJsonObject members;
            for (int i = 0; i < width; ++i)
                members.insert(newName(), QJsonObject{{QStringLiteral("leaf"), i}});
            const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("node"), members}}).toJson();
            QVERIFY(base->importFromJsonText(&sender, text));
            node = base->c(QStringLiteral("node"));
            QCOMPARE(node->cmobjCount(), width);
        } else {
            for (int i = 0; i < width; ++i)
                node->append(&sender, newName())->append(&sender, QStringLiteral("leaf"));
        }
        // For every child, lookup by name, by path, by "#N" and by its own index must agree; names
        // removed earlier must stay gone, which holds because newName() never makes them again.
        auto check = [&](const char* after) {
            for (int i = 0; i < node->cmobjCount(); ++i) {
                ModuleObject* child = node->c(i);
                const QString name = child->name();
                QVERIFY2(node->c(name) == child, qPrintable(name + QLatin1String(" after ") + after));
                QCOMPARE(node->r(name + QStringLiteral(".leaf")), child->c(QStringLiteral("leaf")));
                QCOMPARE(node->c(ModuleObject::mIndex(i)), child);
                QCOMPARE(child->indexInPmobj(), i);
            }
            for (const QString& name : qAsConst(gone)) {
                QVERIFY2(!node->hasCmobj(name), qPrintable(name + QLatin1String(" after ") + after));
                QVERIFY(node->r(name + QStringLiteral(".leaf"))->isEmptyMobj());
            }
        };
        check("import");
        for (int round = 0; round < 200; ++round) {
            const int count = node->cmobjCount();
            // Below two children only appends happen, which keeps count high enough for the cases
            // that remove or move a child.
            switch (count < 2 ? 1 : random.bounded(5)) {
            case 0: {
                ModuleObject* child = node->c(random.bounded(count));
                gone << child->name();
                QVERIFY(node->remove(&sender, child->name()));
                check("remove");
                break;
            }
            case 1:
                node->append(&sender, newName())->append(&sender, QStringLiteral("leaf"));
                check("append");
                break;
            case 2:
                QVERIFY(node->reorder(&sender, random.bounded(count), random.bounded(count)));
                check("reorder");
                break;
            case 3: {
                // Taken out and put back elsewhere.
                ModuleObject* child = node->take(&sender, node->c(random.bounded(count)));
                QVERIFY(node->insert(&sender, child, false, random.bounded(count)));
                check("take and insert");
                break;
            }
            default: {
                // Replaced by a new node of the same name.
                auto* fresh = new ModuleObject(node->c(random.bounded(count))->name());
                fresh->append(&sender, QStringLiteral("leaf"));
                QVERIFY(node->insert(&sender, fresh, true, random.bounded(count)));
                QCOMPARE(node->c(fresh->name()), fresh);
                check("replace");
                break;
            }
            }
        }
    }

    void wideNodesStayConsistent() {
        for (int i = 0; i < 100; ++i)
            base->append(&sender, QStringLiteral("k%1").arg(i));
        // 100 children plus "dot.ted" make a wide node; its dotted name must still resolve as one
        // child.
        base->append(&sender, QStringLiteral("dot.ted"))->set(&sender, 1);
        QVERIFY(base->remove(&sender, QStringLiteral("k50")));
        QVERIFY(base->c(QStringLiteral("k50"))->isEmptyMobj());
        // After "k50" is gone, "k51" moves down to index 50.
        QCOMPARE(base->c(QStringLiteral("k51"))->indexInPmobj(), 50);
        QCOMPARE(base->r(QStringLiteral("dot.ted"))->getInt(), 1);
        // There are now 100 children, so index 99 is "dot.ted", which moves to the front and
        // pushes "k99" from 98 to 99.
        QVERIFY(base->reorder(&sender, 99, 0));
        QCOMPARE(base->c(0)->name(), QStringLiteral("dot.ted"));
        QCOMPARE(base->c(QStringLiteral("k99"))->indexInPmobj(), 99);
    }

    // Nodes of an imported tree live and die one by one, whatever tree they were made in: taken out, deleted
    // directly, removed later, or left behind when their tree goes.
    void importedNodesLiveOnTheirOwn() {
        std::unique_ptr<ModuleObject> tree(JsonReader::toTree(
            R"({"cell": {"a": {"x": 1, "y": 2}, "b": {"x": 3}, "c": [4, 5, 6]}, "other": {"z": 7}})"));
        QVERIFY(tree);
        QPointer<ModuleObject> a = tree->r(QStringLiteral("cell.a"));
        QPointer<ModuleObject> ax = tree->r(QStringLiteral("cell.a.x"));
        QPointer<ModuleObject> b = tree->r(QStringLiteral("cell.b"));
        QPointer<ModuleObject> c1 = tree->r(QStringLiteral("cell.c.#1"));
        QPointer<ModuleObject> z = tree->r(QStringLiteral("other.z"));
        QVERIFY(a && ax && b && c1 && z);

        // Taken out: it and its children outlive the tree.
        ModuleObject* cell = tree->c(QStringLiteral("cell"));
        QVERIFY(cell->take(&sender, a) == a.data());
        QCOMPARE(cell->cmobjNames(), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
        // Deleted directly: its parent lets go of it.
        delete c1.data();
        QVERIFY(!c1);
        QCOMPARE(cell->r(QStringLiteral("c"))->cmobjCount(), 2);
        QCOMPARE(cell->r(QStringLiteral("c.#1"))->getInt(), 6);
        // Removed later: there until the event loop runs.
        QVERIFY(cell->remove(&sender, b.data(), false));
        QVERIFY(b);
        QCOMPARE(cell->cmobjCount(), 1);
        // This runs the deferred deletion without an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!b);

        // Resetting the tree deletes "z" along with it, but a, which was taken out, survives with
        // its children.
        tree.reset();
        QVERIFY(!z);
        QVERIFY(a && ax);
        QCOMPARE(a->r(QStringLiteral("x"))->getInt(), 1);
        QCOMPARE(a->c(QStringLiteral("y"))->getInt(), 2);
        // The surviving a joins another tree, where it can still grow; a new child "w" lands at
        // index 2 after x and y.
        QVERIFY(base->insert(&sender, a.data()));
        QCOMPARE(base->r(QStringLiteral("a.x")), ax.data());
        QVERIFY(a->append(&sender, QStringLiteral("w")));
        QCOMPARE(base->r(QStringLiteral("a.w"))->indexInPmobj(), 2);
        // remove() without false deletes at once, taking ax with it.
        QVERIFY(base->remove(&sender, QStringLiteral("a")));
        QVERIFY(!a && !ax);
    }

    // Trees are built and freed on several threads at once (the JSON reader is used off the GUI thread), and
    // every node keeps what it was built with.
    void treesOnSeveralThreads() {
        QJsonArray points;
        for (int i = 0; i < 300; ++i)
            points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("p%1").arg(i)},
                                      {QStringLiteral("trans"), QJsonArray{i, i + 1, i + 2}}});
        const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("points"), points}}).toJson();
        // The counter is atomic because three threads add to it at the same time.
        std::atomic<int> wrong{0};
        auto work = [&text, &wrong] {
            for (int round = 0; round < 50; ++round) {
                std::unique_ptr<ModuleObject> tree(JsonReader::toTree(text));
                // Each tree holds the root, "points" and 6 nodes per point (the point, "name",
                // "trans" and its three elements): 2 + 300 * 6. "#299.trans.#2" holds 299 + 2 =
                // 301.
                if (!tree || tree->size() != 2 + 300 * 6 ||
                    tree->r(QStringLiteral("points.#299.trans.#2"))->getInt() != 301 ||
                    tree->r(QStringLiteral("points.#7.name"))->getString() != QLatin1String("p7"))
                    ++wrong;
            }
        };
        std::thread first(work);
        std::thread second(work);
        // This thread works too, so three threads parse at once.
        work();
        first.join();
        second.join();
        QCOMPARE(wrong.load(), 0);
    }

    // A reader's tree is often dropped on another thread than the one that made it, while that one goes on
    // making the next: every node's storage and its QObject private part go back to the pool from the
    // freeing thread, intact until then, and later trees reuse them.
    void treesFreedOnAnotherThread() {
        QJsonObject cell;
        for (int i = 0; i < 500; ++i)
            cell.insert(
                QStringLiteral("v%1").arg(i),
                QJsonObject{{QStringLiteral("value"), i}, {QStringLiteral("unit"), QStringLiteral("mm")}});
        const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("cell"), cell}}).toJson();
        // One thread makes 400 trees, a few at most waiting at a time; this one checks and frees them.
        constexpr int kTrees = 400;
        std::mutex lock;
        std::vector<ModuleObject*> made;
        std::thread maker([&] {
            for (int i = 0; i < kTrees; ++i) {
                ModuleObject* tree = JsonReader::toTree(text);
                for (;;) {
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        // No more than 4 trees wait at a time; when the queue is full the maker
                        // yields and tries again.
                        if (made.size() < 4) {
                            made.push_back(tree);
                            break;
                        }
                    }
                    std::this_thread::yield();
                }
            }
        });
        int wrong = 0;
        qint64 settled = 0;
        for (int freed = 0; freed < kTrees;) {
            std::vector<ModuleObject*> taken;
            {
                std::lock_guard<std::mutex> guard(lock);
                // Swapping takes every waiting tree at once under the lock, so checking and
                // freeing happen outside it.
                taken.swap(made);
            }
            for (ModuleObject* tree : taken) {
                // Each tree holds the root, "cell" and 3 nodes per entry (the entry, "value" and
                // "unit"): 2 + 500 * 3.
                if (!tree || tree->size() != 2 + 500 * 3 ||
                    tree->r(QStringLiteral("cell.v499.value"))->getInt() != 499 ||
                    tree->r(QStringLiteral("cell.v7.unit"))->getString() != QLatin1String("mm"))
                    ++wrong;
                delete tree;
                // The baseline is taken after 100 trees are freed, once the pool holds regions for
                // the trees alive at a time; the remaining 300 must reuse them.
                if (++freed == 100)
                    settled = residentAnon();
            }
            // With nothing queued this thread yields instead of spinning on the lock.
            if (taken.empty())
                std::this_thread::yield();
        }
        maker.join();
        QCOMPARE(wrong, 0);
        QVERIFY(settled > 0);
        // 300 more trees make some 40 MB of QObject private parts alone, twice that with their nodes: kept,
        // they would show. The pool may still take a region for a higher peak of trees alive.
        QVERIFY2(residentAnon() - settled < 16 * 1024 * 1024,
                 qPrintable(QString::number(residentAnon() - settled)));
    }

    // A node's QObject private part comes from the node pool: all that QObject keeps there (its QObject
    // parent and children, its name, dynamic properties, connections, thread and guards) works on a node as
    // on any QObject, also as it is moved between parents, and goes with the node however it ends.
    void nodesAreWholeQObjects_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("deleted by its QObject parent") << QStringLiteral("parent");
        QTest::newRow("deleted later") << QStringLiteral("later");
        QTest::newRow("deleted on the thread it was moved to") << QStringLiteral("thread");
    }
    void nodesAreWholeQObjects() {
        QFETCH(QString, end);
        auto owner = std::make_unique<QObject>();
        auto other = std::make_unique<QObject>();
        auto* node = new ModuleObject(QStringLiteral("n"));
        node->setParent(owner.get());
        node->setObjectName(QStringLiteral("named"));
        node->setProperty("tool", 7);
        QPointer<ModuleObject> guard(node);
        // plainChild is an ordinary QObject child; nodeChild is a ModuleObject made a QObject
        // child through setParent(), not a tree child.
        QPointer<QObject> plainChild = new QObject(node);
        QPointer<ModuleObject> nodeChild = new ModuleObject(QStringLiteral("c"));
        nodeChild->setParent(node);
        QVERIFY(node->insert(&sender, QStringLiteral("x.y")));
        int changes = 0;
        connect(node, &ModuleObject::changed, owner.get(), [&changes] { ++changes; });
        node->set(&sender, 1);

        // Moves between QObject parents, the node's tree children untouched.
        node->setParent(other.get());
        nodeChild->setParent(other.get());
        nodeChild->setParent(node);
        node->setParent(owner.get());
        // After the moves owner has only the node, and the node's QObject children are back in the
        // order in which they last joined it.
        QCOMPARE(owner->children(), QObjectList{node});
        QVERIFY(other->children().isEmpty());
        QCOMPARE(node->children(), (QObjectList{plainChild.data(), nodeChild.data()}));
        QCOMPARE(node->objectName(), QStringLiteral("named"));
        QCOMPARE(node->property("tool").toInt(), 7);
        // Moving QObject parents leaves the node's tree children and paths as they were.
        QCOMPARE(node->r(QStringLiteral("x.y"))->fullName(node), QStringLiteral("x.y"));
        node->set(&sender, 2);
        // The connection made before the moves still delivers.
        QCOMPARE(changes, 2);

        if (end == QLatin1String("parent")) {
            owner.reset();
        } else if (end == QLatin1String("later")) {
            node->deleteLater();
            QVERIFY(guard && plainChild && nodeChild);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            QThread thread;
            thread.start();
            // Qt cannot move an object that has a parent to another thread, so the parent is
            // cleared first; its QObject children go with it.
            node->setParent(nullptr);
            node->moveToThread(&thread);
            QCOMPARE(nodeChild->thread(), &thread);
            std::atomic<bool> onThatThread{false};
            // The direct connection runs the handler on the thread that deletes the node, which is
            // what the flag records.
            connect(
                node, &QObject::destroyed, node, [&] { onThatThread = QThread::currentThread() == &thread; },
                Qt::DirectConnection);
            node->deleteLater();
            thread.quit(); // a finishing thread deletes what waits to be deleted on it
            QVERIFY(thread.wait(5000));
            QVERIFY(onThatThread);
        }
        // However the node ends, its guard and both kinds of QObject children are cleared.
        QVERIFY(!guard && !plainChild && !nodeChild);
    }

    // Freed nodes leave their storage for the next ones: importing and dropping the same tree again and
    // again does not make the process grow, neither its C heap nor the node pool, which maps its regions
    // itself (only the resident memory shows them).
    void repeatedImportsReuseStorage() {
        QJsonObject cell;
        for (int i = 0; i < 2000; ++i)
            cell.insert(
                QStringLiteral("v%1").arg(i),
                QJsonObject{{QStringLiteral("value"), i}, {QStringLiteral("unit"), QStringLiteral("mm")}});
        const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("cell"), cell}}).toJson();
        auto heap = [] {
            const struct mallinfo2 info = mallinfo2();
            // uordblks counts heap bytes in use and hblkhd counts bytes in separately mapped
            // blocks, so together they cover what the C library has handed out.
            return qint64(info.uordblks + info.hblkhd);
        };

        auto cycle = [&] {
            auto* node = new ModuleObject;
            QVERIFY(node->importFromJsonText(&sender, text));
            // The import holds the root, "cell" and 3 nodes for each of 2000 entries: 2 + 2000 *
            // 3.
            QCOMPARE(node->size(), 2 + 2000 * 3);
            ModuleObject* other = base->append(&sender, QStringLiteral("kept"));
            // The copy into base and its removal also make and free nodes, not only the import.
            other->copyFrom(&sender, node->c(QStringLiteral("cell")));
            QVERIFY(base->remove(&sender, other));
            delete node;
        };
        // Three warm-up cycles let the heap and the pool reach their steady size before the
        // baselines are taken.
        for (int i = 0; i < 3; ++i)
            cycle();
        const qint64 settled = heap();
        const qint64 settledResident = residentAnon();
        QVERIFY(settledResident > 0);
        for (int i = 0; i < 100; ++i)
            cycle();
        // 100 further cycles must keep the C heap within 256 KiB of the baseline.
        QVERIFY2(heap() - settled < 256 * 1024, qPrintable(QString::number(heap() - settled)));
        // A cycle's tree takes more than a MB of the pool; its regions come in huge pages of 2 MB.
        QVERIFY2(residentAnon() - settledResident < 4 * 1024 * 1024,
                 qPrintable(QString::number(residentAnon() - settledResident)));
    }
};

QTEST_GUILESS_MAIN(TestModuleObject)
#include "tst_moduleobject.moc"
