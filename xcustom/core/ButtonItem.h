#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexax/XNode.h>

#include <QGraphicsItem>

/*!
 * A label or button of a dashboard block: a background, an icon and a text, read through the given layers
 * and then the common button defaults ("xcustom.default.graphics.button").
 *
 * A press shifts the item by (2, 2); the release shifts it back and fires "clicked" under the first layer,
 * wherever the pointer is released, so a click that slides off the button still counts.
 */
class XCUSTOM_EXPORT ButtonItem : public QGraphicsItem {
public:
    enum { Type = UserType + 2 };

    ButtonItem(const XNode& node, QGraphicsItem* parent = nullptr);
    ~ButtonItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

    const XNode& node() const { return m_node; }
    /// The text shown: the node's, a template's text in the window's language.
    QString text() const;
    bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    XNode m_node;
    bool m_pressed = false;
};
