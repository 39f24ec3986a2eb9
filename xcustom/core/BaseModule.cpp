/*
 * Implements the common graphics item of a dashboard block: a bar with a label, one or two text
 * lines and right-aligned buttons, all drawn from layered settings. The layers are a private view
 * node, then the entry's "_p", then the kind template's "_p", combined in an XNode so that each
 * setting falls back layer by layer. A MobjHandler owned by the item watches the entry and the
 * document lock. Subclasses supply refreshState(), contextChanged(), worksWhileBusy() and
 * editsDocument(). A static set of live items lets fromValue() refuse pointers, kept in nodes, to
 * blocks already destroyed.
 */
#include <xcustom/BaseModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/BlockScene.h>
#include <xcustom/ButtonItem.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/TemplateText.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/Drawing.h>
#include <vexax/MobjHandler.h>
#include <vexax/Theme.h>

#include <QCursor>
#include <QGraphicsScene>
#include <QPainter>
#include <QPointer>
#include <QSet>

using vx::Node;

namespace {

// The node holding the dashboard's current block; the destructor clears it when it still points at
// this item.
const QString CurModulePath = QStringLiteral("xcustom.dashboard.cur_module");
/// How a block's buttons look while its request is out.
constexpr qreal BusyOpacity = 0.45;

// The tree and the watchers hand the item around under this name.
[[maybe_unused]] const int moduleTypeId = qRegisterMetaType<BaseModule*>("BaseModule *");

/// The most definitions any layer of \a defs holds: an entry may override fewer buttons than its kind has.
int definitionCount(const XNode& defs) {
    // Own entry with 1 button over a template with 3 gives 3; layers are read until shadow() gives
    // the empty node.
    int count = defs.data()->cmobjCount();
    for (int i = 0; !defs.shadow(i)->isEmptyMobj(); ++i)
        count = qMax(count, defs.shadow(i)->cmobjCount());
    return count;
}

/// The list node of the entry's own button definitions; made a list when it is still an empty plain node.
Node* ownButtons(Node* p) {
    // A missing node is created first; a plain node without children is turned into a list so that
    // buttons can be appended to it.
    Node* buttons = p->r(QStringLiteral("graphics.buttons"));
    if (buttons->isEmptyMobj()) {
        p->insert(nullptr, QStringLiteral("graphics.buttons"), true);
        buttons = p->r(QStringLiteral("graphics.buttons"));
    } else if (!buttons->isList() && buttons->cmobjCount() == 0) {
        buttons->setList(true);
    }
    return buttons;
}

QSet<const BaseModule*>& liveItems() {
    // Filled by the constructor and emptied by the destructor; fromValue() checks pointers against
    // it.
    static QSet<const BaseModule*> items;
    return items;
}

} // namespace

struct BaseModule::Private {
    // Becomes null when the entry node is deleted; mobj() and param() then give the empty node.
    QPointer<Node> entry;
    /// What the block shows that it derives (texts from its parameters, colours from its state, the
    /// controller's state) and its buttons' click triggers: the view's, never written into the entry.
    std::unique_ptr<Node> view;
    Node* param = nullptr;
    Node* kindTemplate = nullptr;
    XNode graphics{static_cast<Node*>(nullptr)};
    std::unique_ptr<MobjHandler> handler;
    ButtonItem* label = nullptr;
    QList<ButtonItem*> buttons;
    // Runs parallel to buttons: disabled definitions get no item, so positions and definition
    // indexes can differ.
    QList<int> buttonIndexes; // the definition each of buttons shows
    bool busy = false;
    bool watchingController = false;

    // A button is greyed while a request is out unless its definition works while busy, or while
    // the document is locked if it edits the document.
    void showBusy(BaseModule* block, int at) {
        const int index = buttonIndexes.at(at);
        const DashboardDocument* document = block->context()->document();
        const bool locked = document && document->isLocked() && block->editsDocument(index);
        const bool off = (busy && !block->worksWhileBusy(index)) || locked;
        buttons.at(at)->setEnabled(!off);
        buttons.at(at)->setOpacity(off ? BusyOpacity : 1.0);
    }
};

BaseModule::BaseModule(Node* entry, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , d(new Private) {
    // A null entry is replaced with the empty node so the lookups below still have something to
    // call.
    if (!entry)
        entry = vexa::m().emptyMobj();
    d->entry = entry;
    liveItems().insert(this);
    d->view = std::make_unique<Node>(QStringLiteral("_p"));
    vx::createNodeAt(d->view.get(), QStringLiteral("graphics.label"));
    // The entry's own "_p" holds the user's graphics settings and the run-time link to this item.
    Node* p = vx::createNodeAt(entry, QStringLiteral("_p"));
    d->param = entry->c(QStringLiteral("param"));
    // The template is chosen by key(), so the entry's "key" must be set before the item is built.
    d->kindTemplate = vexa::m(QStringLiteral("xcustom.default.template"))->c(key());
    d->graphics = XNode(XNode(d->view.get(), p), d->kindTemplate->c(QStringLiteral("_p")));
    d->handler = std::make_unique<MobjHandler>();
    // The view holds "graphics.label" (created above) as its top layer, so derived label values
    // can be written there without touching the entry.
    d->label = new ButtonItem(d->graphics.at(QStringLiteral("graphics.label")), this);

    // Lets code holding the entry find this item; the destructor clears it only if it still points
    // here.
    p->set(nullptr, QStringLiteral("ref"), QVariant::fromValue(this), true);
    setZValue(5);
    setFlag(ItemIsSelectable);

    // Every button gets its own node in the view, so its click has a place to fire.
    const int count = definitionCount(d->graphics.at(QStringLiteral("graphics.buttons")));
    if (count > 0) {
        Node* own = ownButtons(d->view.get());
        for (int i = 0; i < count; ++i) {
            const QString element = Node::mIndex(i);
            if (!own->hasCmobj(element))
                own->append(nullptr, element);
            own->c(element)->set(nullptr, QStringLiteral("clicked"), QVariant(), true);
        }
    }

    // The lock greys the buttons that would change the document.
    d->handler->watchChanged(vexa::m(QLatin1String(DashboardDocument::NodePath))->c(QStringLiteral("locked")),
                             [this](Node*) {
                                 for (int i = 0; i < d->buttons.size(); ++i)
                                     d->showBusy(this, i);
                             });
    // The constructor never calls layoutButtons(), so the item has no button items until refresh()
    // or a change of the entry.
    d->handler->watchChanged(entry, [this](Node*) {
        refreshState();
        layoutButtons();
        update();
    });
}

BaseModule::~BaseModule() {
    // The handler goes first so that no watcher callback, which captures this, runs during
    // teardown.
    d->handler.reset();
    liveItems().remove(this);
    if (d->entry) {
        Node* ref = d->entry->r(QStringLiteral("_p.ref"));
        // Another item may have taken the slot since; only a link to this item is cleared.
        if (ref->get().value<BaseModule*>() == this)
            ref->set(nullptr, QVariant());
    }
    Node* current = vexa::m(CurModulePath);
    if (current->get().value<BaseModule*>() == this)
        current->set(nullptr, QVariant());
    // Children (label and buttons) go with the QGraphicsItem base.
}

BaseModule* BaseModule::fromValue(const QVariant& value) {
    // The type check keeps other QVariants from being read as an item; the live set then rejects
    // pointers to destroyed items.
    if (value.userType() != qMetaTypeId<BaseModule*>())
        return nullptr;
    BaseModule* item = value.value<BaseModule*>();
    return liveItems().contains(item) ? item : nullptr;
}

QString BaseModule::displayName() const {
    // Key "io" gives "IO".
    return key().toUpper();
}

bool BaseModule::build() {
    return false;
}

void BaseModule::refreshState() {}

Node* BaseModule::mobj() const {
    return d->entry ? d->entry.data() : vexa::m().emptyMobj();
}

Node* BaseModule::param() const {
    return d->entry ? d->param : vexa::m().emptyMobj();
}

BlockContext* BaseModule::context() const {
    auto* page = qobject_cast<BlockScene*>(scene());
    // Outside a BlockScene the item gets BlockContext::none(), so callers need no null check.
    return page ? page->context() : BlockContext::none();
}

void BaseModule::contextChanged() {}

bool BaseModule::watchController(const QString& key, const std::function<void()>& answered,
                                 const std::function<void(bool)>& connection) {
    XService* client = context()->service();
    // Watches are set up once per item and only when a service exists at the time of the call;
    // otherwise false.
    if (!client || d->watchingController)
        return false;
    d->watchingController = true;
    xcustom::watchConnection(
        handler(), [this] { return context()->service(); }, connection);
    xcustom::watchAnswer(handler(), client, key, answered);
    return true;
}

QVariant BaseModule::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Moving between scenes changes the context, so subclasses get the chance to rebind.
    if (change == ItemSceneHasChanged)
        contextChanged();
    return QGraphicsItem::itemChange(change, value);
}

const XNode& BaseModule::graphics() const {
    return d->graphics;
}

MobjHandler* BaseModule::handler() const {
    return d->handler.get();
}

Node* BaseModule::buttonNode(int i) const {
    return d->graphics.data()->r(QStringLiteral("graphics.buttons"))->c(Node::mIndex(i));
}

Node* BaseModule::ownGraphics() const {
    return mobj()->c(QStringLiteral("_p"));
}

Node* BaseModule::ownButtonNode(int i) const {
    Node* own = ownGraphics();
    // Without its own "_p", or for a negative index, "_p" itself is returned.
    if (own->isEmptyMobj() || i < 0)
        return own;
    Node* buttons = ownButtons(own);
    // Pads the list with empty elements: asking for index 2 when one button exists appends two.
    while (buttons->cmobjCount() <= i)
        buttons->append(nullptr, QString());
    return buttons->c(Node::mIndex(i));
}

QList<ButtonItem*> BaseModule::buttons() const {
    return d->buttons;
}

ButtonItem* BaseModule::labelItem() const {
    return d->label;
}

QString BaseModule::key() const {
    return mobj()->c(QStringLiteral("key"))->getString();
}

QString BaseModule::tag() const {
    return mobj()->c(QStringLiteral("tag"))->getString();
}

QString BaseModule::script() const {
    return mobj()->c(QStringLiteral("script"))->getString();
}

QString BaseModule::log() const {
    return mobj()->c(QStringLiteral("log"))->getString();
}

bool BaseModule::setScript(const QString& text) {
    mobj()->set(nullptr, QStringLiteral("script"), text, true);
    return true;
}

bool BaseModule::setLog(const QString& text) {
    mobj()->set(nullptr, QStringLiteral("log"), text, true);
    return false;
}

QRectF BaseModule::boundingRect() const {
    // The padding widens every side: rect 0,0,200,30 with padding 2 gives -2,-2,204,34.
    const qreal pad = d->graphics.at(QStringLiteral("graphics.padding")).getDouble();
    return vx::xn2RectF(d->graphics.at(QStringLiteral("graphics.rect"))).adjusted(-pad, -pad, pad, pad);
}

void BaseModule::layoutButtons() {
    // Buttons are rebuilt from scratch each time; the old items are deleted first.
    qDeleteAll(d->buttons);
    d->buttons.clear();
    d->buttonIndexes.clear();
    const XNode defs = d->graphics.at(QStringLiteral("graphics.buttons"));
    const int count = definitionCount(defs);
    qreal x = d->graphics.at(QStringLiteral("graphics.rect.w")).getDouble();
    // Placed right to left from the bar's width, disabled definitions taking no room: width 200
    // and two buttons 30 wide give x 170 and 140.
    for (int i = count - 1; i >= 0; --i) {
        const XNode def = defs.at(Node::mIndex(i));
        if (!def.at(QStringLiteral("enable")).getBool())
            continue;
        auto* button = new ButtonItem(def, this);
        x -= button->boundingRect().width();
        button->setPos(x, 0);
        // Prepending keeps both lists left to right, so the new button is at position 0, which is
        // the one showBusy() styles.
        d->buttons.prepend(button);
        d->buttonIndexes.prepend(i);
        d->showBusy(this, 0);
    }
}

void BaseModule::setBusy(bool busy) {
    // The same state again is a no-op, so the cursor is not reset needlessly.
    if (d->busy == busy)
        return;
    d->busy = busy;
    for (int i = 0; i < d->buttons.size(); ++i)
        d->showBusy(this, i);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool BaseModule::isBusy() const {
    return d->busy;
}

bool BaseModule::worksWhileBusy(int) const {
    return false;
}

bool BaseModule::editsDocument(int) const {
    return false;
}

bool BaseModule::refusedWhileLocked() const {
    // Without a document nothing is refused.
    DashboardDocument* document = context()->document();
    return document && document->refusedWhileLocked();
}

void BaseModule::refresh() {
    refreshState();
    layoutButtons();
    update();
}

qreal BaseModule::labelEdge() const {
    return d->label->mapRectToParent(d->label->boundingRect()).right();
}

QRectF BaseModule::textRect() const {
    const QRectF bar = vx::xn2RectF(d->graphics.at(QStringLiteral("graphics.rect")));
    const qreal spacing = d->graphics.at(QStringLiteral("graphics.spacing")).getDouble();
    const qreal left = labelEdge();
    // The right edge is the leftmost button (first after prepending), or the bar's end when there
    // are none, less the spacing.
    const qreal right = (d->buttons.isEmpty() ? bar.right() : d->buttons.first()->pos().x()) - spacing;
    // Label edge 40, spacing 4 and the first button at 170 give a rectangle from x 44 that is 122
    // wide.
    return QRectF(left + spacing, bar.top(), right - (left + spacing), bar.height());
}

QPair<QString, QString> BaseModule::texts() const {
    QString main = tag();
    // No tag falls back to the template's default tag; if that is empty too, the detail moves up
    // as the only line.
    if (main.isEmpty())
        main = xcustom::templateText(d->graphics.at(QStringLiteral("default_tag")).getString());
    QString second = xcustom::templateText(d->graphics.at(QStringLiteral("detail")).getString());
    if (main.isEmpty()) {
        main = second;
        second.clear();
    }
    return {main, second};
}

void BaseModule::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bar = vx::xn2RectF(d->graphics.at(QStringLiteral("graphics.rect")));
    const qreal h = bar.height();

    if (isSelected()) {
        // The selection frame is drawn around boundingRect(), padding included.
        QPen frame(vx::xtheme::color(d->graphics.at(QStringLiteral("graphics.selected")).getString()), 1.6,
                   Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect());
    }

    const XNode bkg = d->graphics.at(QStringLiteral("graphics.bkg"));
    vx::xn2Painter(bkg, painter);
    // A radius of half the height gives the bar rounded ends.
    if (bkg.at(QStringLiteral("rounded")).getBool())
        painter->drawRoundedRect(bar, h / 2, h / 2);
    else
        painter->drawRect(bar);

    vx::xn2Painter(d->graphics.at(QStringLiteral("graphics.line")), painter);
    const QRectF text = textRect();
    const int left = int(labelEdge());
    const int right = int(text.right());
    // The divider after the label runs from 30% to 70% of the bar's height.
    painter->drawLine(left, int(0.3 * h), left, int(0.7 * h));

    const QPair<QString, QString> lines = texts();
    // The bar cuts long texts: the whole of them is the block's tool tip.
    const QString whole =
        lines.second.isEmpty() ? lines.first : lines.first + QLatin1Char('\n') + lines.second;
    // Paint runs often, so the tool tip is set only when its text changes.
    if (toolTip() != whole)
        setToolTip(whole);
    if (!lines.second.isEmpty())
        painter->drawLine(left, int(0.5 * h), right, int(0.5 * h));

    vx::xn2Painter(d->graphics.at(QStringLiteral("graphics.text")), painter);
    if (lines.second.isEmpty()) {
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, lines.first);
        return;
    }
    const qreal spacing = d->graphics.at(QStringLiteral("graphics.spacing")).getDouble();
    QRectF upper = text;
    // Height 30 and spacing 4 give an upper half 13 high and a lower half from top + 17; the first
    // line hugs the bottom and the second the top, so both sit close to the middle.
    upper.setHeight((text.height() - spacing) / 2);
    QRectF lower = text;
    lower.setTop(text.top() + (text.height() + spacing) / 2);
    painter->drawText(upper, Qt::AlignLeft | Qt::AlignBottom, lines.first);
    painter->drawText(lower, Qt::AlignLeft | Qt::AlignTop, lines.second);
}
