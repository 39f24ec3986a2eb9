/*
 * Converts theme nodes (XNode) into Qt painting values. Colour names become brushes and pens
 * through xtheme::color, "family" and "size" become fonts, "x", "y", "w" and "h" become points,
 * sizes and rectangles, and xn2Painter applies a node's pen, brush and font to a painter. The
 * rectangle readers reuse the point and size readers, so a single node holds all four keys.
 */
#include <vexax/Drawing.h>

#include <vexax/Theme.h>

#include <QPainter>

namespace vx {

QBrush xn2Brush(const XNode& node) {
    const QString name = node.getString();
    // An empty colour name gives the default QBrush, which paints nothing.
    if (name.isEmpty())
        return QBrush();
    return QBrush(xtheme::color(name), Qt::SolidPattern);
}

QFont xn2Font(const XNode& node) {
    // A missing size gives -1, which QFont takes as the system default point size.
    return QFont(node.at(QStringLiteral("family")).getString(), node.at(QStringLiteral("size")).getInt(-1));
}

QPen xn2Pen(const XNode& node) {
    // An empty node means no pen. Otherwise the node's own value is the colour, and a "color"
    // child overrides it.
    if (node.empty())
        return QPen(Qt::NoPen);
    QPen pen(xtheme::color(node.getString()));
    if (node.has(QStringLiteral("color")))
        pen.setColor(xtheme::color(node.at(QStringLiteral("color")).getString()));
    if (node.has(QStringLiteral("width")))
        pen.setWidthF(node.at(QStringLiteral("width")).getDouble());
    if (node.has(QStringLiteral("brush")))
        pen.setBrush(xn2Brush(node.at(QStringLiteral("brush"))));
    return pen;
}

QPainter* xn2Painter(const XNode& node, QPainter* painter) {
    // A null painter is returned as it is; only the keys present in the node change the painter.
    if (!painter)
        return painter;
    if (node.has(QStringLiteral("pen")))
        painter->setPen(xn2Pen(node.at(QStringLiteral("pen"))));
    if (node.has(QStringLiteral("brush")))
        painter->setBrush(xn2Brush(node.at(QStringLiteral("brush"))));
    if (node.has(QStringLiteral("font")))
        painter->setFont(xn2Font(node.at(QStringLiteral("font"))));
    return painter;
}

QPoint xn2Point(const XNode& node) {
    return QPoint(node.at(QStringLiteral("x")).getInt(), node.at(QStringLiteral("y")).getInt());
}

QPointF xn2PointF(const XNode& node) {
    return QPointF(node.at(QStringLiteral("x")).getDouble(), node.at(QStringLiteral("y")).getDouble());
}

QSize xn2Size(const XNode& node) {
    return QSize(node.at(QStringLiteral("w")).getInt(), node.at(QStringLiteral("h")).getInt());
}

QSizeF xn2SizeF(const XNode& node) {
    return QSizeF(node.at(QStringLiteral("w")).getDouble(), node.at(QStringLiteral("h")).getDouble());
}

QRect xn2Rect(const XNode& node) {
    return QRect(xn2Point(node), xn2Size(node));
}

QRectF xn2RectF(const XNode& node) {
    return QRectF(xn2PointF(node), xn2SizeF(node));
}

} // namespace vx
