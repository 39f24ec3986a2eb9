/*
 * Draws one dashboard button or label from its layered node over the common button defaults: a
 * rounded background, an icon scaled from the resource images, and a text shrunk to fit. A press
 * moves the item by PressShift on both axes. The release moves it back and then fires the node's
 * "clicked", wherever the pointer is.
 */
#include <xcustom/ButtonItem.h>

#include <xcustom/TemplateText.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/Drawing.h>
#include <vexax/Theme.h>

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {

constexpr qreal PressShift = 2.0;
/// How far a text is set smaller to fit its place.
constexpr int MaxShrinkSteps = 6;
// Shrinking stops once the point size is at or below this.
constexpr qreal MinPointSize = 6.0;

vx::Node* buttonDefaults() {
    return vexa::m(QStringLiteral("xcustom.default.graphics.button"));
}

QPixmap iconPixmap(const QString& name, const QSize& size) {
    // The key carries the pixel size, so each zoom level keeps its own scaled copy.
    const QString key = QStringLiteral("xcustom:%1:%2x%3").arg(name).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QPixmap source(QStringLiteral(":/xcustom/images/") + name + QStringLiteral(".png"));
    // A missing image or an empty size gives a null pixmap, which paint() skips, and nothing is
    // cached.
    if (source.isNull() || size.isEmpty())
        return QPixmap();
    pixmap = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

ButtonItem::ButtonItem(const XNode& node, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_node(node, buttonDefaults()) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

ButtonItem::~ButtonItem() = default;

QString ButtonItem::text() const {
    return xcustom::templateText(m_node.at(QStringLiteral("text.str")).getString());
}

QRectF ButtonItem::boundingRect() const {
    return QRectF(QPointF(0, 0), vx::xn2SizeF(m_node.at(QStringLiteral("size"))));
}

void ButtonItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF back = vx::xn2RectF(m_node.at(QStringLiteral("bkg.rect")));

    if (m_node.at(QStringLiteral("bkg.enable")).getBool()) {
        painter->save();
        vx::xn2Painter(m_node.at(QStringLiteral("bkg.painter")), painter);
        const qreal radius = qAbs(m_node.at(QStringLiteral("bkg.rounded")).getDouble());
        painter->drawRoundedRect(back, radius, radius, Qt::AbsoluteSize);
        painter->restore();
    }

    if (m_node.at(QStringLiteral("icon.enable")).getBool()) {
        const QRect target = vx::xn2Rect(m_node.at(QStringLiteral("icon.rect")));
        const double zoom = vx::xtheme::zoom();
        // The pixmap is made at the zoomed size but drawn into the unzoomed rect. For example, a
        // 16x16 rect at zoom 1.5 asks for a 24x24 pixmap.
        const QSize size(qRound(target.width() * zoom), qRound(target.height() * zoom));
        const QPixmap icon = iconPixmap(m_node.at(QStringLiteral("icon.path")).getString(), size);
        if (!icon.isNull())
            painter->drawPixmap(target, icon);
    }

    if (m_node.at(QStringLiteral("text.enable")).getBool()) {
        painter->save();
        vx::xn2Painter(m_node.at(QStringLiteral("text.painter")), painter);
        // Without its own text rect, the text is centred in the background rect.
        const QRectF textRect = m_node.has(QStringLiteral("text.rect"))
                                    ? vx::xn2RectF(m_node.at(QStringLiteral("text.rect")))
                                    : back;
        // A text longer than its place (a translation longer than the word it replaces) is set smaller
        // rather than cut: a label must read whole.
        const QString shown = text();
        QFont font = painter->font();
        // Each step sets 90% of the size. A 10 pt text that stays too wide goes to 9, 8.1, 7.29,
        // 6.56 and then 5.90, and stops after five steps, below MinPointSize.
        for (int step = 0; step < MaxShrinkSteps && font.pointSizeF() > MinPointSize &&
                           QFontMetricsF(font).horizontalAdvance(shown) > textRect.width();
             ++step)
            font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->drawText(textRect, Qt::AlignCenter, shown);
        painter->restore();
    }
}

void ButtonItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // The flag keeps a second press before any release from shifting the item twice.
    if (!m_pressed) {
        m_pressed = true;
        moveBy(PressShift, PressShift);
    }
    QGraphicsItem::mousePressEvent(event);
    // Taking the press makes this item the grabber, so the release comes here wherever it happens.
    event->accept();
}

void ButtonItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (m_pressed) {
        m_pressed = false;
        moveBy(-PressShift, -PressShift);
        // The click's watchers may rebuild the block's buttons, this one included: fire last.
        vx::Node* clicked = m_node.data()->c(QStringLiteral("clicked"));
        QGraphicsItem::mouseReleaseEvent(event);
        clicked->trigger(nullptr);
        return;
    }
    // A release without a recorded press fires nothing.
    QGraphicsItem::mouseReleaseEvent(event);
}

void ButtonItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    // The base handler treats a double click as another press, so the second click of a pair also
    // shifts the item and fires on release.
    QGraphicsItem::mouseDoubleClickEvent(event);
}
