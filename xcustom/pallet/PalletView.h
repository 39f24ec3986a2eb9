#pragma once

#include <xcustom/PalletPattern.h>
#include <xcustom/XCustomGlobal.h>

#include <QWidget>

/*!
 * The pallet seen from above: the slots of one layer in the pallet's own plane (a skewed pallet looks
 * skewed), numbered in the order they are filled, those filled before the next one shaded and the next one
 * marked. The first row runs to the right, the first column downwards; the origin is at the top left.
 */
class XCUSTOM_EXPORT PalletView : public QWidget {
    Q_OBJECT
public:
    explicit PalletView(QWidget* parent = nullptr);

    void setPattern(const PalletPattern& pattern);
    /// The slot filled next (from 1; 0: not known). The view shows its layer.
    void setNextSlot(int k);
    int nextSlot() const { return m_next; }
    /// The layer shown (from 0).
    int layer() const { return m_layer; }

    /// Where the slot of \a row and \a column sits in the view's plane, in pallet units (first row along +x).
    QPointF planePosition(int row, int column) const;

    /// Where the cell of \a row and \a column is drawn in the widget.
    QRectF cellRect(int row, int column) const;

    QSize sizeHint() const override;

    /// The dashboard's dark face: its background and texts, the cells of empty slots, of those filled
    /// already and of the next one.
    static constexpr QRgb BackgroundColour = 0xff2f2f2f;
    static constexpr QRgb TextColour = 0xffe6e6e6;
    static constexpr QRgb EmptyColour = 0xff4a4a4a;
    static constexpr QRgb FilledColour = 0xff4caf50;
    static constexpr QRgb NextColour = 0xfff0a030;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PalletPattern m_pattern;
    int m_next = 0;
    int m_layer = 0;
};
