/*
 * Exercises the vx::format conversions between values, text and node trees, the layered XNode view
 * over two vx::Node trees, and vx::createNodeAt. Each _data slot declares columns and rows, and
 * its paired slot fetches them by name, so the column names and types in both must match exactly.
 * Every test builds its own nodes on the stack, so no state carries from one slot to the next.
 */
#include <vexa/core/ModuleManager.h>
#include <vexax/Format.h>
#include <vexax/XNode.h>

#include <QtTest>

using vx::Node;
namespace fmt = vx::format;

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void doubleText_data();
    void doubleText();
    void listText();
    void parse_data();
    void parse();
    void points();
    void listNodes();
    void toNodeResizes_data();
    void toNodeResizes();
    void xnodeLayers();
    void xnodeCopies();
    void xnodeDefaults();
    void createNodeAt();
};

// The rows pin the text form: trailing zeros are dropped, so 2.0 prints as "2". Magnitudes below
// 1e-12, negative ones included, print as plain "0" with no sign, while twelve decimals such as
// 0.123456789012 still come through in full.
void TestFormat::doubleText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("quarter") << 1.25 << "1.25";
    QTest::newRow("negative") << -3.5 << "-3.5";
    QTest::newRow("below 12 decimals") << 1e-13 << "0";
    QTest::newRow("negative below 12 decimals") << -1e-13 << "0";
    QTest::newRow("twelve decimals") << 0.123456789012 << "0.123456789012";
    QTest::newRow("hundred") << 100.0 << "100";
    QTest::newRow("half") << 1.5 << "1.5";
}

// The comparison is on exact strings, so any change in rounding or padding fails a row.
void TestFormat::doubleText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(fmt::toString(value), text);
}

// Lists join their elements with a comma and a space, and an empty list yields an empty string.
// Bools print as lowercase words.
void TestFormat::listText() {
    QCOMPARE(fmt::toString(QList<int>{1, 2, 3}), QStringLiteral("1, 2, 3"));
    QCOMPARE(fmt::toString(QList<int>{}), QString());
    QCOMPARE(fmt::toString(QList<double>{2.0, -0.25, 10.5}), QStringLiteral("2, -0.25, 10.5"));
    QCOMPARE(fmt::toString(-42), QStringLiteral("-42"));
    QCOMPARE(fmt::toString(true), QStringLiteral("true"));
    QCOMPARE(fmt::toString(false), QStringLiteral("false"));
}

// The kind column picks which fromString overload the parse slot calls, ok is its expected return
// value, and expected is what the output variable must hold afterwards. The bool rows show
// matching ignores case but accepts only true and false. Failed int and double parses still write
// 0, as "12abc" and "1.5" show.
void TestFormat::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("bool upper") << "TRUE"
                                << "bool" << true << QVariant(true);
    QTest::newRow("bool mixed false") << "False"
                                      << "bool" << true << QVariant(false);
    QTest::newRow("bool yes") << "yes"
                              << "bool" << false << QVariant(false);
    QTest::newRow("bool empty") << ""
                                << "bool" << false << QVariant(false);
    QTest::newRow("int") << "-17"
                         << "int" << true << QVariant(-17);
    QTest::newRow("int trailing text") << "12abc"
                                       << "int" << false << QVariant(0);
    QTest::newRow("int decimal") << "1.5"
                                 << "int" << false << QVariant(0);
    QTest::newRow("double") << "-2.75"
                            << "double" << true << QVariant(-2.75);
    QTest::newRow("double exponent") << "1e3"
                                     << "double" << true << QVariant(1000.0);
    QTest::newRow("double text") << "abc"
                                 << "double" << false << QVariant(0.0);
}

void TestFormat::parse() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);
    if (kind == QLatin1String("bool")) {
        bool out = !expected.toBool(); // must be overwritten
        QCOMPARE(fmt::fromString(text, out), ok);
        QCOMPARE(out, expected.toBool());
    } else if (kind == QLatin1String("int")) {
        // Starting at 99 proves that a failed parse writes zero rather than leaving the variable
        // alone.
        int out = 99;
        QCOMPARE(fmt::fromString(text, out), ok);
        QCOMPARE(out, expected.toInt());
    } else {
        double out = 99;
        QCOMPARE(fmt::fromString(text, out), ok);
        QCOMPARE(out, expected.toDouble());
    }
}

// toNode writes the point as "x" and "y" children, and fromNode reads them back into either point
// type.
void TestFormat::points() {
    Node node(QStringLiteral("p"));
    fmt::toNode(QPoint(3, -4), &node);
    QCOMPARE(node.c(QStringLiteral("x"))->get(), QVariant(3));
    QCOMPARE(node.c(QStringLiteral("y"))->get(), QVariant(-4));
    QPointF pf;
    QVERIFY(fmt::fromNode(&node, pf));
    QCOMPARE(pf, QPointF(3, -4));

    fmt::toNode(QPointF(1.25, 2.75), &node);
    QPoint p;
    // Reading 1.25 and 2.75 into a QPoint gives (1, 3).
    QVERIFY(fmt::fromNode(&node, p));
    QCOMPARE(p, QPoint(1, 3)); // integer reading of floating children rounds

    // A node with no "x" or "y" children still reports success and yields (0, 0), so absent
    // children count as zero rather than as a failure.
    Node missing(QStringLiteral("m"));
    QVERIFY(fmt::fromNode(&missing, p));
    QCOMPARE(p, QPoint(0, 0));
}

void TestFormat::listNodes() {
    Node node(QStringLiteral("l"), true);
    fmt::toNode(QStringList{QStringLiteral("a"), QStringLiteral("b")}, &node);
    // The list starts with a "stale" entry, so the comparison proves fromNode replaces the
    // contents instead of appending.
    QStringList texts{QStringLiteral("stale")};
    QVERIFY(fmt::fromNode(&node, texts));
    QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Elements that do not convert read as zero.
    QList<int> ints{7};
    // The text children "a" and "b" give two zeros, and the earlier 7 is gone, so the result takes
    // its length from the node's children.
    QVERIFY(fmt::fromNode(&node, ints));
    QCOMPARE(ints, (QList<int>{0, 0}));

    fmt::toNode(QList<double>{0.5, -1.0, 2.0}, &node);
    QList<double> doubles;
    QVERIFY(fmt::fromNode(&node, doubles));
    QCOMPARE(doubles, (QList<double>{0.5, -1.0, 2.0}));
}

// before is how many children the node has before toNode runs. The plain-node row starts from none
// and checks that toNode adds children when the flag is false.
void TestFormat::toNodeResizes_data() {
    QTest::addColumn<bool>("list");
    QTest::addColumn<int>("before");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("shrink to one") << true << 3 << QList<int>{4};
    QTest::newRow("shrink to none") << true << 2 << QList<int>{};
    QTest::newRow("grow list") << true << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("grow plain node") << false << 0 << QList<int>{5, 6};
    QTest::newRow("same size") << true << 2 << QList<int>{8, 9};
}

void TestFormat::toNodeResizes() {
    QFETCH(bool, list);
    QFETCH(int, before);
    QFETCH(QList<int>, values);
    Node node(QStringLiteral("n"), list);
    for (int i = 0; i < before; ++i) {
        // List children get empty names and plain children get "c0", "c1" and so on. Each one gets
        // a "grand" child so the test can check that reused children come out bare.
        Node* child = node.append(&node, list ? QString() : QStringLiteral("c%1").arg(i));
        child->set(&node, QStringLiteral("grand"), 1, true); // an element's own children go
    }
    // toNode returns the same node it was given, and afterwards the child count equals
    // values.size(), so "shrink to one" goes from 3 children to 1.
    QCOMPARE(fmt::toNode(values, &node), &node);
    QCOMPARE(node.cmobjCount(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(node.c(i)->get(), QVariant(values.at(i)));
        QCOMPARE(node.c(i)->cmobjCount(), 0);
    }
    QList<int> back;
    fmt::fromNode(&node, back);
    QCOMPARE(back, values);
}

// both views a as the primary and b behind it. "x" exists only in b, while "y.z" exists in both
// with different strings.
void TestFormat::xnodeLayers() {
    Node a(QStringLiteral("a"));
    Node b(QStringLiteral("b"));
    b.set(nullptr, QStringLiteral("x"), 5, true);
    b.set(nullptr, QStringLiteral("y.z"), QStringLiteral("deep"), true);
    a.set(nullptr, QStringLiteral("y.z"), QStringLiteral("top"), true);

    const XNode both(&a, &b);
    const XNode x = both.at(QStringLiteral("x"));
    // The primary has no "x", so data() is an empty placeholder rather than null. The value is
    // still read through the shadow's child.
    QVERIFY(x.data()->isEmptyMobj());
    QCOMPARE(x.shadow(0), b.c(QStringLiteral("x")));
    QVERIFY(bool(x));
    QCOMPARE(x.get(), QVariant(5));
    QCOMPARE(x.getInt(), 5);

    // The primary wins where it has the value.
    QCOMPARE(both.at(QStringLiteral("y.z")).getString(), QStringLiteral("top"));
    QVERIFY(both.has(QStringLiteral("x")));
    QVERIFY(!both.has(QStringLiteral("w")));
    QVERIFY(!bool(both.at(QStringLiteral("w"))));

    // shadow(-1) gives the primary. Indices beyond the shadows, either way, give an empty node
    // rather than null.
    QCOMPARE(both.shadow(-1), &a);
    QVERIFY(both.shadow(5)->isEmptyMobj());
    QVERIFY(both.shadow(-2)->isEmptyMobj());
    QCOMPARE(both.size(), b.size());
    QVERIFY(!both.empty());
    // A leaf counts as empty even though it holds a value, because it has no children.
    QVERIFY(both.at(QStringLiteral("x")).empty());

    // Edits go to layer 0 and create the path there.
    XNode edit(&a, &b);
    // set returns the node it wrote, here the "x" newly created under a, and b's own "x" keeps 5.
    Node* set = edit.set(nullptr, QStringLiteral("x"), 9);
    QCOMPARE(set, a.r(QStringLiteral("x")));
    QCOMPARE(b.c(QStringLiteral("x"))->getInt(), 5);
    QCOMPARE(edit.at(QStringLiteral("x")).getInt(), 9);
}

// Copying an XNode while adding a layer leaves the source XNode's layers as they were.
void TestFormat::xnodeCopies() {
    Node a(QStringLiteral("a"));
    Node b(QStringLiteral("b"));
    Node c(QStringLiteral("c"));
    a.set(nullptr, QStringLiteral("v"), 1, true);
    const int sizeBefore = a.size();
    {
        XNode first(&a);
        XNode second(first, &b);
        QCOMPARE(second.shadow(0), &b);
        QVERIFY(first.shadow(0)->isEmptyMobj()); // the copy has its own layers

        XNode third(&c);
        // Assignment takes over both the primary and the shadows of second.
        third = second;
        QCOMPARE(third.data(), &a);
        QCOMPARE(third.shadow(0), &b);
        // Rebuilding from itself appends c as shadow 1, and second is unaffected.
        third = XNode(third, &c);
        QCOMPARE(third.shadow(1), &c);
        QVERIFY(second.shadow(1)->isEmptyMobj());
    }
    // Values die, the tree stays.
    QCOMPARE(a.size(), sizeBefore);
    QCOMPARE(a.c(QStringLiteral("v"))->getInt(), 1);
}

// Each getter takes a fallback, which is returned when the path is missing or the stored value is
// invalid. A stored string like "12" still converts through getInt.
void TestFormat::xnodeDefaults() {
    Node a(QStringLiteral("a"));
    a.set(nullptr, QStringLiteral("null"), QVariant(), true);
    a.set(nullptr, QStringLiteral("text"), QStringLiteral("12"), true);
    const XNode node(&a);
    QCOMPARE(node.at(QStringLiteral("null")).getInt(7), 7);
    QCOMPARE(node.at(QStringLiteral("missing")).getBool(true), true);
    QCOMPARE(node.at(QStringLiteral("missing")).getDouble(2.5), 2.5);
    QCOMPARE(node.at(QStringLiteral("missing")).getString(QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(node.at(QStringLiteral("missing")).getString(), QString());
    QCOMPARE(node.at(QStringLiteral("text")).getInt(7), 12);
    QVERIFY(!node.at(QStringLiteral("missing")).get().isValid());
}

// The dotted path creates every missing level. The flag reports false on the first call and true
// on the second, and both calls return the same pointer. A null flag pointer is accepted.
void TestFormat::createNodeAt() {
    Node root(QStringLiteral("root"));
    bool existed = true;
    Node* made = vx::createNodeAt(&root, QStringLiteral("a.b.c"), &existed);
    QVERIFY(!existed);
    QVERIFY(!made->isEmptyMobj());
    QCOMPARE(made, root.r(QStringLiteral("a.b.c")));
    QCOMPARE(vx::createNodeAt(&root, QStringLiteral("a.b.c"), &existed), made);
    QVERIFY(existed);
    QCOMPARE(vx::createNodeAt(&root, QStringLiteral("a.b"), nullptr), root.r(QStringLiteral("a.b")));
}

// The guiless main runs without a widget application, since nothing here creates widgets.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_vexax_format.moc"
