/*
 * Keeps a QGraphicsScene in step with one page node. Its canvas size and background come from the
 * page's style, read over the default page. Each entry of the page's "modules" list gets an item
 * made by the module factory. Items are made only when populate() runs; after that, signals from
 * the watched list add, delete and move items, and relayoutFrom() stacks them top to bottom from a
 * given index. Selection changes set the current module and publish it. The destructor and
 * reloadAll() clear m_current before clear(), so it never names a deleted item.
 */
#include <xcustom/DashboardScene.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BlockContext.h>
#include <xcustom/Factories.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexax/Theme.h>

#include <cmath>

using vx::Node;

namespace {

constexpr qreal FirstY = 9;
constexpr qreal BlockX = 18;

// A non-finite or non-positive size gives the fallback, and larger sizes are capped at MaxCanvas:
// 250000 becomes 100000, and -5 becomes the fallback.
double canvasSide(const XNode& node, double fallback) {
    const double value = node.getDouble(fallback);
    if (!std::isfinite(value) || value <= 0)
        return fallback;
    return qMin(value, DashboardScene::MaxCanvas);
}

} // namespace

DashboardScene::DashboardScene(Node* page, QObject* parent)
    : DashboardScene(page, nullptr, parent) {}

DashboardScene::DashboardScene(Node* page, BlockContext* context, QObject* parent)
    : QGraphicsScene(parent)
    , m_page(page)
    , m_context(context)
    , m_style(page ? page : vexa::m().emptyMobj(), vexa::m(QStringLiteral("xcustom.default.page"))) {
    applyStyle();
    connect(this, &QGraphicsScene::selectionChanged, this, &DashboardScene::selectItem);
    if (m_page) {
        // A page whose list is made later (its first block) is watched from then on.
        connect(m_page, &Node::added, this, [this](const QString& name) {
            if (name == QLatin1String("modules"))
                watchModules();
        });
        watchModules();
    }
}

DashboardScene::~DashboardScene() {
    // Items go before the scene object does: their destructors clear links that name this scene's items.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &DashboardScene::selectItem);
    m_current = nullptr;
    clear();
}

void DashboardScene::applyStyle() {
    const XNode canvas = m_style.at(QStringLiteral("style.canvas"));
    const double w = canvasSide(canvas.at(QStringLiteral("w")), 1024);
    const double h = canvasSide(canvas.at(QStringLiteral("h")), 600);
    setSceneRect(0, 0, w, h);
    setBackgroundBrush(QBrush(vx::xtheme::color(m_style.at(QStringLiteral("style.background")).getString()),
                              Qt::SolidPattern));
}

Node* DashboardScene::page() const {
    return m_page ? m_page.data() : vexa::m().emptyMobj();
}

BlockContext* DashboardScene::context() const {
    return m_context ? m_context.data() : BlockContext::none();
}

Node* DashboardScene::modules() const {
    return page()->c(QStringLiteral("modules"));
}

BaseModule* DashboardScene::currentModule() const {
    return m_current;
}

int DashboardScene::currentIndex() const {
    if (!m_current)
        return -1;
    return m_current->mobj()->indexInPmobj();
}

// An entry's "_p.ref" can point at an item whose mobj is a different entry, so the item counts
// only when its mobj is this very entry.
BaseModule* DashboardScene::itemOf(const Node* entry) {
    if (!entry)
        return nullptr;
    BaseModule* item = BaseModule::fromValue(entry->r(QStringLiteral("_p.ref"))->get());
    return item && item->mobj() == entry ? item : nullptr;
}

void DashboardScene::selectItem() {
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        m_current = nullptr;
        return;
    }
    // With several items selected, the last one in selectedItems() order becomes current. A
    // non-block item clears the current module without publishing anything.
    QGraphicsItem* last = selected.last();
    if (last->type() != BaseModule::Type) {
        m_current = nullptr;
        return;
    }
    m_current = static_cast<BaseModule*>(last);
    vexa::m(QStringLiteral("xcustom.dashboard.cur_module"))->set(this, QVariant::fromValue(m_current));
}

void DashboardScene::watchModules() {
    Node* list = modules();
    // Re-watching the same list would connect its signals twice. For an empty-node list the
    // earlier connections are kept, because the function returns before disconnecting them.
    if (list == m_watched || list->isEmptyMobj())
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = list;
    connect(list, &Node::added, this, &DashboardScene::blockAdded);
    connect(list, &Node::removed, this, &DashboardScene::blockRemoved);
    connect(list, &Node::reordered, this, [this] {
        if (m_populated)
            relayoutFrom(0);
    });
}

void DashboardScene::addModule(Node* entry) {
    if (!entry || entry->isEmptyMobj())
        return;
    const QString key = entry->c(QStringLiteral("key"))->getString();
    // The item is made without a parent, so addItem() adds it at top level; blockRemoved() skips
    // items that have a parent.
    BaseModule* item = xcustom::moduleFactory().create(key, entry, static_cast<QGraphicsItem*>(nullptr));
    if (!item) {
        vexa::logE(QLatin1String(xcustom::LogFile)) << "no module: " << key;
        return;
    }
    item->refresh();
    addItem(item);
}

void DashboardScene::blockAdded(const QString& name) {
    // Not looked at yet: populate() makes it with the others.
    if (!m_populated)
        return;
    const int index = Node::indexOfRname(name);
    Node* entry = modules()->c(index);
    // An entry that already has an item is skipped, so a repeated signal never makes a second
    // item.
    if (index < 0 || entry->isEmptyMobj() || itemOf(entry))
        return;
    addModule(entry);
    relayoutFrom(index);
}

void DashboardScene::blockRemoved(const QString& name) {
    const Node* list = modules();
    // The item of the block that went is the one whose entry is no longer in the list (or no longer is).
    const QList<QGraphicsItem*> all = items();
    // The loop runs over a copy of items(), so deleting blocks inside it does not disturb the
    // iteration.
    for (QGraphicsItem* item : all) {
        if (item->type() != BaseModule::Type || item->parentItem())
            continue;
        auto* block = static_cast<BaseModule*>(item);
        if (block->mobj()->pmobj() == list && !block->mobj()->isEmptyMobj())
            continue;
        if (block == m_current)
            m_current = nullptr;
        delete block;
    }
    // If the removed name gives a negative index, layout restarts from the first block.
    if (m_populated)
        relayoutFrom(qMax(0, Node::indexOfRname(name)));
}

void DashboardScene::populate() {
    if (m_populated)
        return;
    m_populated = true;
    Node* list = modules();
    for (int i = 0; i < list->cmobjCount(); ++i) {
        if (!itemOf(list->c(i)))
            addModule(list->c(i));
    }
    relayoutFrom(0);
}

void DashboardScene::place(Node* entry, int index) {
    BaseModule* item = itemOf(entry);
    if (!item)
        return;
    if (index < 0)
        index = entry->indexInPmobj();
    // Each block sits under the item of the entry before it. The first block goes at y=9; if it is
    // 40 tall, the second goes at 49. If the previous entry has no item, the block falls back to
    // FirstY.
    qreal y = FirstY;
    if (index > 0) {
        if (BaseModule* previous = itemOf(entry->pmobj()->c(index - 1)))
            y = previous->y() + previous->boundingRect().height();
    }
    item->setPos(BlockX, y);
    // Only the last block sets the scene rect's bottom, so the canvas height follows the stack
    // while the width from applyStyle() stays.
    if (entry == entry->pmobj()->last()) {
        QRectF rect = sceneRect();
        rect.setBottom(y + item->boundingRect().height());
        setSceneRect(rect);
    }
}

void DashboardScene::relayoutFrom(int index) {
    Node* list = modules();
    // A negative start index lays out nothing.
    for (int i = index; i >= 0 && i < list->cmobjCount(); ++i)
        place(list->c(i), i);
}

void DashboardScene::reloadAll() {
    m_current = nullptr;
    clear();
    applyStyle();
    // populate() does nothing while m_populated is set, so it is cleared here to let every item be
    // made again.
    m_populated = false;
    populate();
}
