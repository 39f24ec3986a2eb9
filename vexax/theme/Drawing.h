#pragma once

#include <vexax/XNode.h>

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

/*!
 * Drawing attributes described by nodes (read through XNode, so fallbacks apply). Colours are names of
 * theme colours (vx::xtheme::color); a point has "x" and "y", a size "w" and "h", a font "family" and
 * "size" (points), a pen its own text as colour and optional "color", "width" and "brush", a painter
 * description optional "pen", "brush" and "font".
 */
namespace vx {

/// A solid brush of the colour named by the node's text; no brush when the text is empty.
VEXAX_EXPORT QBrush xn2Brush(const XNode& node);
/// Family "family" and point size "size" (-1 when missing).
VEXAX_EXPORT QFont xn2Font(const XNode& node);
/// No pen when the node has no children; otherwise a pen as described.
VEXAX_EXPORT QPen xn2Pen(const XNode& node);
/// Sets pen, brush and font from the children that exist; returns \a painter.
VEXAX_EXPORT QPainter* xn2Painter(const XNode& node, QPainter* painter);
VEXAX_EXPORT QPoint xn2Point(const XNode& node);
VEXAX_EXPORT QPointF xn2PointF(const XNode& node);
VEXAX_EXPORT QSize xn2Size(const XNode& node);
VEXAX_EXPORT QSizeF xn2SizeF(const XNode& node);
/// Position from "x"/"y" and size from "w"/"h" of the same node.
VEXAX_EXPORT QRect xn2Rect(const XNode& node);
VEXAX_EXPORT QRectF xn2RectF(const XNode& node);

} // namespace vx
