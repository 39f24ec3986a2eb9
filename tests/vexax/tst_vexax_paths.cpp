/*
 * Exercises the vexax helpers through QtTest: builders for resource, asset, cache and language
 * paths, the layout and combo-box utilities, the converters from node trees to Qt drawing objects,
 * and the mapping between nodes and QTreeWidget items. Path rows are built in paths_data and only
 * compared in paths, so a new case needs just a new row. The drawing and tree tests build small
 * Node trees by dotted names and check what each converter reads from them.
 */
#include <vexa/core/ModuleManager.h>
#include <vexax/Drawing.h>
#include <vexax/Paths.h>
#include <vexax/TreeItems.h>
#include <vexax/Util.h>

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

using vx::Node;

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void paths_data();
    void paths();
    void clearLayout();
    void comboKeepsState();
    void drawing();
    void treeItems();
};

// Each row pairs a built path with its expected text: resource paths start with ":/" and the
// module, while asset and cache paths are relative to "./".
void TestPaths::paths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString png = QStringLiteral("png");
    QTest::newRow("image") << vx::imagePath(QStringLiteral("movej"), png, QStringLiteral("xcustom"))
                           << ":/xcustom/images/movej.png";
    QTest::newRow("template") << vx::templatePath(QStringLiteral("xservice"), QStringLiteral("vexax"))
                              << ":/vexax/template/xservice.json";
    // Dots in the name and in the module become directory separators, so "a.b" under "m.n" gives
    // "./m/n/asset/a/b.png", while the extension stays as given.
    QTest::newRow("dotted asset") << vx::assetPath(QStringLiteral("a.b"), png, QStringLiteral("m.n"))
                                  << "./m/n/asset/a/b.png";
    QTest::newRow("cache") << vx::cachePath(QStringLiteral("doc"), QStringLiteral("xml"), QStringLiteral("x"))
                           << "./x/cache/doc.xml";
    QTest::newRow("language qm") << vx::languagePath(QStringLiteral("cn"), vx::Qm, QStringLiteral("xcustom"))
                                 << ":/xcustom/language/cn.qm";
    QTest::newRow("language json") << vx::languagePath(QStringLiteral("cn"), vx::LanguageType(3),
                                                       QStringLiteral("x"))
                                   << ":/x/language/cn.json";
    // The extension is not split on its dot: "tar.gz" is appended whole.
    QTest::newRow("dotted extension kept")
        << vx::imagePath(QStringLiteral("i"), QStringLiteral("tar.gz"), QStringLiteral("m"))
        << ":/m/images/i.tar.gz";
}

void TestPaths::paths() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(path, expected);
}

void TestPaths::clearLayout() {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // QPointer turns null once the label is deleted, which shows the layout's widgets are
    // destroyed, not just detached.
    QPointer<QLabel> label = new QLabel(QStringLiteral("a"));
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("b")));
    vx::util::clearQLayout(layout);
    QCOMPARE(layout->count(), 0);
    QVERIFY(label.isNull());
    vx::util::clearQLayout(nullptr);
}

// A non-editable box keeps its current index across a full item replacement, so index 2 now shows
// "z"; an editable box keeps the typed text instead.
void TestPaths::comboKeepsState() {
    QComboBox fixed;
    fixed.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    fixed.setCurrentIndex(2);
    vx::util::updateQComboBox(&fixed, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    QCOMPARE(fixed.count(), 3);
    QCOMPARE(fixed.currentIndex(), 2);
    QCOMPARE(fixed.currentText(), QStringLiteral("z"));

    QComboBox editable;
    editable.setEditable(true);
    editable.addItems({QStringLiteral("a"), QStringLiteral("b")});
    editable.setEditText(QStringLiteral("typed"));
    QSignalSpy spy(&editable, &QComboBox::currentTextChanged);
    vx::util::updateQComboBox(&editable, {QStringLiteral("p"), QStringLiteral("q")});
    QCOMPARE(editable.count(), 2);
    QCOMPARE(editable.currentText(), QStringLiteral("typed"));
    QVERIFY(spy.count() > 0); // signals are not blocked
}

// A two-layer XNode: lookups go to root first and fall back to shadow, which alone holds
// font.size.
void TestPaths::drawing() {
    Node root(QStringLiteral("draw"));
    root.set(nullptr, QStringLiteral("rect.x"), 3, true);
    root.set(nullptr, QStringLiteral("rect.y"), 4.25, true);
    root.set(nullptr, QStringLiteral("rect.w"), 10, true);
    root.set(nullptr, QStringLiteral("rect.h"), 20.25, true);
    root.set(nullptr, QStringLiteral("brush"), QString(), true);
    root.set(nullptr, QStringLiteral("pen"), QStringLiteral("#102030"), true);
    root.set(nullptr, QStringLiteral("pen.width"), 2.5, true);
    root.set(nullptr, QStringLiteral("font.family"), QStringLiteral("Serif"), true);
    Node shadow(QStringLiteral("shadow"));
    shadow.set(nullptr, QStringLiteral("font.size"), 11, true);
    const XNode node(&root, &shadow);

    // The integer rectangle drops the fractions, so 4.25 and 20.25 become 4 and 20, while xn2RectF
    // keeps them.
    QCOMPARE(vx::xn2Rect(node.at(QStringLiteral("rect"))), QRect(3, 4, 10, 20));
    QCOMPARE(vx::xn2RectF(node.at(QStringLiteral("rect"))), QRectF(3, 4.25, 10, 20.25));
    // An empty string yields no brush and no pen, while a colour string gives that colour; the pen
    // node's own value is its colour and its width child sets widthF.
    QCOMPARE(vx::xn2Brush(node.at(QStringLiteral("brush"))).style(), Qt::NoBrush);
    QCOMPARE(vx::xn2Brush(node.at(QStringLiteral("pen"))).color(), QColor(0x10, 0x20, 0x30));

    const QPen pen = vx::xn2Pen(node.at(QStringLiteral("pen")));
    QCOMPARE(pen.color(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(pen.widthF(), 2.5);
    QCOMPARE(vx::xn2Pen(node.at(QStringLiteral("brush"))).style(), Qt::NoPen);

    const QFont font = vx::xn2Font(node.at(QStringLiteral("font")));
    QCOMPARE(font.family(), QStringLiteral("Serif"));
    QCOMPARE(font.pointSize(), 11); // from the fallback layer

    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    // xn2Painter hands back the painter it was given, after applying the pen and font found under
    // the node.
    QCOMPARE(vx::xn2Painter(node, &painter), &painter);
    QCOMPARE(painter.pen().widthF(), 2.5);
    QCOMPARE(painter.font().family(), QStringLiteral("Serif"));
}

// Builds page with children a (holding b, then c) and x, so c lies three levels below the root.
void TestPaths::treeItems() {
    Node base(QStringLiteral("page"));
    base.set(nullptr, QStringLiteral("a.b.c"), 1, true);
    base.set(nullptr, QStringLiteral("x"), 2, true);
    Node* c = base.r(QStringLiteral("a.b.c"));

    QTreeWidget tree;
    // Depth 5 reaches c; the returned top item has the two direct children a and x.
    QTreeWidgetItem* top = vx::mobj2TreeItem(&tree, &base, 5);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(top->text(0), QStringLiteral("page"));
    QCOMPARE(top->childCount(), 2);

    QTreeWidgetItem* item = vx::treeItemOfMobj(&tree, c, &base);
    QVERIFY(item);
    QCOMPARE(item->text(0), QStringLiteral("c"));
    QCOMPARE(vx::mobjOfTreeItem(item, &base), c);
    QCOMPARE(vx::treeItemOfMobj(top, &base, &base), top);

    // A limited depth stops the items; what is not shown is not found.
    QTreeWidget shallow;
    // With depth 1 no item for c is made, so the lookup returns null.
    vx::mobj2TreeItem(&shallow, &base, 1);
    QVERIFY(!vx::treeItemOfMobj(&shallow, c, &base));
    Node stranger(QStringLiteral("s"));
    QVERIFY(!vx::treeItemOfMobj(&tree, &stranger, &base));

    // Top-level items that show the children of base.
    QTreeWidget children;
    // The base itself has no item here; the lookup still finds c among these top-level items,
    // relative to base.
    for (Node* child : base.cmobjs())
        vx::mobj2TreeItem(&children, child, 5);
    QTreeWidgetItem* found = vx::treeItemOfMobj(&children, c, &base);
    QVERIFY(found);
    QCOMPARE(vx::mobjOfTreeItem(found, &base), c);
}

QTEST_MAIN(TestPaths)
#include "tst_vexax_paths.moc"
