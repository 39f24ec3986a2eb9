/*
 * Checks how DashboardScene lays out, draws and links its blocks: where the text and buttons go,
 * which lines a block shows, the divider, how blocks stack and how tall the scene is, clicks on
 * buttons, and what ties an entry to its live item. Page builds its own node with a "modules" list
 * of the given kinds and a scene over it, then reloads once so each entry gets its block. render
 * paints a single block into an image with a 10 px offset. sendMouse delivers left-button events
 * through the scene. The expected numbers come from the kinds' templates: blocks are 480 wide and
 * 60 high by default, comments 18 high.
 */
#include "XCustomFixture.h"

#include <xcustom/BaseModule.h>
#include <xcustom/ButtonItem.h>
#include <xcustom/DashboardScene.h>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using vx::Node;

namespace {

/// A page of blocks in a scene of its own, outside the open document.
struct Page {
    // Owns the page tree; the scene is built over its address, so the node has to outlive the
    // scene.
    Node node;
    std::unique_ptr<DashboardScene> scene;

    explicit Page(const QStringList& keys) {
        // The "modules" list has to exist before any entry can be appended to it; each entry then
        // gets only its kind's key.
        node.insert(nullptr, QStringLiteral("modules"), true);
        for (const QString& key : keys)
            node.c(QStringLiteral("modules"))
                ->append(nullptr, QString())
                ->set(nullptr, QStringLiteral("key"), key, true);
        scene = std::make_unique<DashboardScene>(&node);
        // Makes a block for each entry, which block(i) later finds through itemOf.
        scene->reloadAll();
    }
    // Destroys the scene before the node it was built over.
    ~Page() { scene.reset(); }
    Node* entry(int i) const { return node.c(QStringLiteral("modules"))->c(i); }
    BaseModule* block(int i) const { return DashboardScene::itemOf(entry(i)); }
};

QImage render(BaseModule* block) {
    // The image is 500 wide so a 480 block, offset by 10 and with its 6 px margin, fits inside.
    QImage image(500, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(10, 10);
    QStyleOptionGraphicsItem option;
    block->paint(&painter, &option, nullptr);
    return image;
}

void sendMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& at) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setButton(Qt::LeftButton);
    // buttons() means the buttons still held after the event, so a release reports none.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(scene, &event);
}

} // namespace

class TestScene : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textSpan_data();
    void textSpan();
    void textLines_data();
    void textLines();
    void dividerDrawnForTwoLines();
    void stackAndSceneHeight();
    void buttonsRightAligned();
    void releaseOutsideStillClicks();
    void selectionAndLifetime();
};

void TestScene::initTestCase() {
    QVERIFY(fixture::widget());
}

void TestScene::textSpan_data() {
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("right");
    // With no buttons the text runs from 100 to 468; a button 80 wide moves the right edge to 388
    // = 468 - 80.
    QTest::newRow("no buttons") << 0 << 100.0 << 468.0;
    QTest::newRow("one 80-wide button") << 80 << 100.0 << 388.0;
}

void TestScene::textSpan() {
    QFETCH(int, buttonWidth);
    QFETCH(qreal, left);
    QFETCH(qreal, right);
    Page page({QStringLiteral("comment")});
    Node* entry = page.entry(0);
    // The comment kind's bar is 18 high; the default bar is 60.
    entry->set(nullptr, QStringLiteral("_p.graphics.rect.h"), 60, true);
    if (buttonWidth > 0) {
        Node* buttons = entry->r(QStringLiteral("_p.graphics"));
        buttons->insert(nullptr, QStringLiteral("buttons"), true);
        Node* def = buttons->c(QStringLiteral("buttons"))->append(nullptr, QString());
        def->set(nullptr, QStringLiteral("enable"), true, true);
        def->set(nullptr, QStringLiteral("size.w"), buttonWidth, true);
        def->set(nullptr, QStringLiteral("size.h"), 60, true);
    }
    BaseModule* block = page.block(0);
    block->refresh();
    QCOMPARE(block->boundingRect(), QRectF(-6, -6, 492, 72));
    QCOMPARE(block->textRect().left(), left);
    QCOMPARE(block->textRect().right(), right);
    if (buttonWidth > 0) {
        QCOMPARE(block->buttons().size(), 1);
        // The button sits flush right: 480 - 80 = 400.
        QCOMPARE(block->buttons().first()->pos(), QPointF(400, 0));
    }
}

void TestScene::textLines_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("defaultTag");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("second");
    // The main line is the tag, or failing that the default tag, or failing that the detail. The
    // detail is the second line only when it did not already fill the main line, as the "only a
    // detail" row shows.
    QTest::newRow("tag and detail") << "pick"
                                    << "dflt"
                                    << "v1000"
                                    << "pick"
                                    << "v1000";
    QTest::newRow("default tag") << ""
                                 << "dflt"
                                 << "v1000"
                                 << "dflt"
                                 << "v1000";
    QTest::newRow("only a detail") << ""
                                   << ""
                                   << "v1000"
                                   << "v1000"
                                   << "";
    QTest::newRow("only a tag") << "pick"
                                << ""
                                << ""
                                << "pick"
                                << "";
}

void TestScene::textLines() {
    QFETCH(QString, tag);
    QFETCH(QString, defaultTag);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(QString, second);
    Page page({QStringLiteral("script")});
    Node* entry = page.entry(0);
    entry->set(nullptr, QStringLiteral("tag"), tag, true);
    entry->set(nullptr, QStringLiteral("_p.default_tag"), defaultTag, true);
    entry->set(nullptr, QStringLiteral("_p.detail"), detail, true);
    const QPair<QString, QString> lines = page.block(0)->texts();
    QCOMPARE(lines.first, main);
    QCOMPARE(lines.second, second);
}

void TestScene::dividerDrawnForTwoLines() {
    Page page({QStringLiteral("script"), QStringLiteral("script")});
    page.entry(0)->set(nullptr, QStringLiteral("_p.detail"), QStringLiteral("second line"), true);
    page.entry(1)->set(nullptr, QStringLiteral("_p.default_tag"), QString(), true);
    page.entry(1)->set(nullptr, QStringLiteral("_p.detail"), QStringLiteral("only line"), true);
    // Far right on the middle line, clear of any text: the divider is there only with two lines.
    const QPoint onDivider(10 + 460, 10 + 30);
    const QColor bar(QStringLiteral("#3c3c3c"));
    QVERIFY(render(page.block(0)).pixelColor(onDivider) != bar);
    QCOMPARE(render(page.block(1)).pixelColor(onDivider), bar);
    // The short separator beside the label is drawn for both.
    QVERIFY(render(page.block(1)).pixelColor(QPoint(10 + 88, 10 + 30)) != bar);
}

void TestScene::stackAndSceneHeight() {
    Page page({QStringLiteral("script"), QStringLiteral("script"), QStringLiteral("comment"),
               QStringLiteral("script")});
    // Blocks stack 72 apart (60 high plus a 12 gap): y = 9, 81, 153. The comment is 18 high, so
    // the block after it starts 30 later, at 183.
    QCOMPARE(page.block(0)->pos(), QPointF(18, 9));
    QCOMPARE(page.block(1)->pos(), QPointF(18, 81));
    QCOMPARE(page.block(2)->pos(), QPointF(18, 153));
    QCOMPARE(page.block(3)->pos(), QPointF(18, 153 + 30)); // a comment bar is 18 high
    // The scene ends 72 below the last block's top: 183 + 72 = 255.
    QCOMPARE(page.scene->sceneRect().bottom(), 183.0 + 72);
    QCOMPARE(page.scene->sceneRect().width(), 1024.0);

    // The canvas may shrink below its size: a single block ends the scene.
    Page single({QStringLiteral("script")});
    QCOMPARE(single.scene->sceneRect().bottom(), 9.0 + 72);

    page.node.c(QStringLiteral("modules"))->remove(nullptr, QStringLiteral("#1"));
    // With entry #1 removed, the comment moves up to 81, and the last script goes to 81 + 30, so
    // the scene ends at 81 + 30 + 72.
    page.scene->relayoutFrom(1);
    QCOMPARE(page.block(1)->pos(), QPointF(18, 81));
    QCOMPARE(page.scene->sceneRect().bottom(), 81.0 + 30 + 72);
}

void TestScene::buttonsRightAligned() {
    Page page({QStringLiteral("move"), QStringLiteral("testrun")});
    QList<ButtonItem*> move = page.block(0)->buttons();
    QCOMPARE(move.size(), 2);
    // Move's buttons are 80 and 54 wide and end at the right edge of 480, so they sit at 346 and
    // 426.
    QCOMPARE(move.at(0)->pos().x(), 480.0 - 54 - 80);
    QCOMPARE(move.at(1)->pos().x(), 480.0 - 54);
    // A button the entry switches off leaves its place to the others.
    page.block(0)->ownButtonNode(1)->set(nullptr, QStringLiteral("enable"), false, true);
    page.block(0)->refresh();
    QCOMPARE(page.block(0)->buttons().size(), 1);
    QCOMPARE(page.block(0)->buttons().first()->pos().x(), 400.0);
    // Every button has its own click node in the view; the entry holds none of them.
    QVERIFY(page.entry(1)->r(QStringLiteral("_p.graphics.buttons"))->isEmptyMobj());
    QVERIFY(page.block(1)->buttonNode(0)->hasCmobj(QStringLiteral("clicked")));
    QVERIFY(page.block(1)->buttonNode(1)->hasCmobj(QStringLiteral("clicked")));
    QVERIFY(page.block(1)->buttonNode(2)->isEmptyMobj());
}

void TestScene::releaseOutsideStillClicks() {
    Page page({QStringLiteral("move")});
    BaseModule* block = page.block(0);
    ButtonItem* button = block->buttons().first();
    int clicks = 0;
    connect(block->buttonNode(0)->c(QStringLiteral("clicked")), &Node::changed, this,
            [&clicks] { ++clicks; });

    const QPointF inside = button->mapToScene(button->boundingRect().center());
    const QPointF rest = button->pos();
    // A press shifts the button by (2, 2) and does not count as a click yet.
    sendMouse(page.scene.get(), QEvent::GraphicsSceneMousePress, inside);
    QVERIFY(button->isPressed());
    QCOMPARE(button->pos(), rest + QPointF(2, 2));
    QCOMPARE(clicks, 0);
    // The release lands far from the button but still counts one click and moves the button back
    // to where it was.
    sendMouse(page.scene.get(), QEvent::GraphicsSceneMouseRelease, QPointF(900, 500));
    QCOMPARE(clicks, 1);
    QVERIFY(!button->isPressed());
    QCOMPARE(button->pos(), rest);
}

void TestScene::selectionAndLifetime() {
    Node* current = vexa::m(QStringLiteral("xcustom.dashboard.cur_module"));
    // Clears whatever an earlier test left published, so the checks below see only this page's
    // blocks.
    current->set(nullptr, QVariant());
    auto page = std::make_unique<Page>(QStringList({QStringLiteral("script"), QStringLiteral("io")}));
    BaseModule* second = page->block(1);
    // The entry's _p.ref holds a value that converts back to its live block.
    QCOMPARE(BaseModule::fromValue(page->entry(1)->r(QStringLiteral("_p.ref"))->get()), second);

    second->setSelected(true);
    QCOMPARE(page->scene->currentIndex(), 1);
    QCOMPARE(BaseModule::fromValue(current->get()), second);
    // Clearing the selection keeps the published module.
    page->scene->clearSelection();
    QCOMPARE(page->scene->currentIndex(), -1);
    QCOMPARE(BaseModule::fromValue(current->get()), second);

    // The block goes: its link and the published module are emptied.
    page->scene->removeItem(second);
    // Deleting the block empties both its entry's _p.ref and cur_module, so itemOf finds nothing.
    delete second;
    QVERIFY(!page->entry(1)->r(QStringLiteral("_p.ref"))->get().isValid());
    QVERIFY(!current->get().isValid());
    QVERIFY(!DashboardScene::itemOf(page->entry(1)));

    // A copy of an entry carries the old link; it does not name a live item.
    BaseModule* first = page->block(0);
    Node copy;
    copy.copyFrom(nullptr, page->entry(0), true, true);
    // The copy carries the old _p.ref, but itemOf does not treat it as a live item; only the
    // original entry finds its block.
    QVERIFY(!DashboardScene::itemOf(&copy));
    QCOMPARE(DashboardScene::itemOf(page->entry(0)), first);
    page.reset();
    // Once the page and its blocks are gone, the copied reference no longer converts to a block.
    QVERIFY(!BaseModule::fromValue(copy.r(QStringLiteral("_p.ref"))->get()));
}

int main(int argc, char** argv) {
    // The scene, its items and QPainter on images need a QApplication before the slots run.
    QApplication app(argc, argv);
    TestScene test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xcustom_scene.moc"
