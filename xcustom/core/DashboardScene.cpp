/*
 * Shows one page as a canvas. The constructor applies the canvas size and background read through
 * m_style. Each module entry becomes a BaseModule item made by the module factory from the entry's
 * "key", and the items are stacked top-down, each placed under the previous block's bounding
 * height. A selection change sets m_current and publishes it when it is a module.
 */
#include <xcustom/DashboardScene.h>

#include <xcustom/BaseModule.h>
#include <xcustom/Factories.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexax/Theme.h>

#include <QCoreApplication>
#include <cmath>

using vx::Node;

namespace {

// Top of the first block; FirstY and BlockX are shared by every block's position.
constexpr qreal FirstY = 9;
constexpr qreal BlockX = 18;

// Falls back on NaN, infinity, zero or negative values and caps the rest at MaxCanvas: -5 gives
// the fallback, and 250000 gives 100000.
double canvasSide(const XNode& node, double fallback) {
    const double value = node.getDouble(fallback);
    if (!std::isfinite(value) || value <= 0)
        return fallback;
    return qMin(value, DashboardScene::MaxCanvas);
}

} // namespace

// A null page is read as the empty node, so m_style still gives the defaults from
// "xcustom.default.page".
DashboardScene::DashboardScene(Node* page, QObject* parent)
    : QGraphicsScene(parent)
    , m_page(page)
    , m_style(page ? page : vexa::m().emptyMobj(), vexa::m(QStringLiteral("xcustom.default.page"))) {
    applyStyle();
    connect(this, &QGraphicsScene::selectionChanged, this, &DashboardScene::selectItem);
}

DashboardScene::~DashboardScene() {
    // Items go before the scene object does: their destructors clear links that name this scene's items.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &DashboardScene::selectItem);
    // Dropped before clear() deletes the items, so m_current never names a deleted block.
    m_current = nullptr;
    clear();
}

void DashboardScene::applyStyle() {
    const XNode canvas = m_style.at(QStringLiteral("style.canvas"));
    // 1024 by 600 when neither the page nor the defaults give a usable size.
    const double w = canvasSide(canvas.at(QStringLiteral("w")), 1024);
    const double h = canvasSide(canvas.at(QStringLiteral("h")), 600);
    setSceneRect(0, 0, w, h);
    setBackgroundBrush(QBrush(vx::xtheme::color(m_style.at(QStringLiteral("style.background")).getString()),
                              Qt::SolidPattern));
}

Node* DashboardScene::page() const {
    // Falls back on the empty node once the page is gone, so callers always get a node to read.
    return m_page ? m_page.data() : vexa::m().emptyMobj();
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

BaseModule* DashboardScene::itemOf(const Node* entry) {
    if (!entry)
        return nullptr;
    // The entry's "_p.ref" holds its item, which counts only while it still names this entry; a
    // stale reference gives null.
    BaseModule* item = BaseModule::fromValue(entry->r(QStringLiteral("_p.ref"))->get());
    return item && item->mobj() == entry ? item : nullptr;
}

void DashboardScene::selectItem() {
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        m_current = nullptr;
        return;
    }
    // With several blocks selected, the last one is current; a selection ending in a non-module
    // clears m_current without publishing anything.
    QGraphicsItem* last = selected.last();
    if (last->type() != BaseModule::Type) {
        m_current = nullptr;
        return;
    }
    m_current = static_cast<BaseModule*>(last);
    vexa::m(QStringLiteral("xcustom.dashboard.cur_module"))->set(this, QVariant::fromValue(m_current));
}

void DashboardScene::addModule(Node* entry, bool place) {
    if (!entry || entry->isEmptyMobj())
        return;
    const QString key = entry->c(QStringLiteral("key"))->getString();
    BaseModule* item = xcustom::moduleFactory().create(key, entry, static_cast<QGraphicsItem*>(nullptr));
    // An unknown key is logged and the entry gets no block.
    if (!item) {
        vexa::logE(QLatin1String(xcustom::LogFile)) << "no module: " << key;
        return;
    }
    item->refresh();
    addItem(item);
    if (place)
        this->place(entry, -1);
}

void DashboardScene::place(Node* entry, int index) {
    BaseModule* item = itemOf(entry);
    if (!item)
        return;
    // A negative index means the entry's own position among its siblings.
    if (index < 0)
        index = entry->indexInPmobj();
    qreal y = FirstY;
    if (index > 0) {
        // Stacks under the previous block: a block at y 9 that is 40 high puts this one at 49.
        // With no previous item the block stays at FirstY.
        if (BaseModule* previous = itemOf(entry->pmobj()->c(index - 1)))
            y = previous->y() + previous->boundingRect().height();
    }
    item->setPos(BlockX, y);
    // For the last entry, the canvas bottom is moved to this block's bottom edge.
    if (entry == entry->pmobj()->last()) {
        QRectF rect = sceneRect();
        rect.setBottom(y + item->boundingRect().height());
        setSceneRect(rect);
    }
}

void DashboardScene::relayoutFrom(int index) {
    Node* list = modules();
    // A negative start index places nothing.
    for (int i = index; i >= 0 && i < list->cmobjCount(); ++i)
        place(list->c(i), i);
}

void DashboardScene::reloadAll(bool place) {
    m_current = nullptr;
    clear();
    applyStyle();
    // Detects the scene being deleted while processEvents() runs.
    const QPointer<DashboardScene> self(this);
    // The event loop runs between modules: the page, its list and its entries may change or go meanwhile.
    for (int i = 0; m_page && i < modules()->cmobjCount(); ++i) {
        Node* entry = modules()->c(i);
        addModule(entry, false);
        if (place)
            this->place(entry, i);
        QCoreApplication::processEvents();
        if (!self)
            return;
    }
}
