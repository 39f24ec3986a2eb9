/*
 * Draws one layer of a pallet pattern as a grid of rounded cells laid out in the pattern's own
 * plane, each labelled with its slot number and coloured as empty, filled or next. setNextSlot
 * derives the layer shown from the next slot, and setPattern runs it again so that layer follows
 * the new pattern. cellRect places each cell by mapping planePosition of every cell into the area
 * below the title, so the whole grid is scaled to fit. paintEvent walks the rows and columns and
 * asks the pattern for each cell's slot number on the shown layer.
 */
#include <xcustom/PalletView.h>

#include <QPainter>

#include <algorithm>

namespace {

/// The gap around the drawing, and the line of its title, in pixels.
constexpr int Margin = 12;
constexpr int TitleHeight = 16;

} // namespace

PalletView::PalletView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("palletView"));
    setMinimumSize(220, 160);
}

void PalletView::setPattern(const PalletPattern& pattern) {
    m_pattern = pattern;
    // The kept next slot is checked against the new pattern, so a slot number beyond the new count
    // drops the view back to layer 0.
    setNextSlot(m_next);
    update();
}

void PalletView::setNextSlot(int k) {
    m_next = k;
    const int count = m_pattern.slotCount();
    // A slot number outside 1..count, including 0 for not known, shows the first layer.
    m_layer = k >= 1 && k <= count ? m_pattern.slotAt(k).layer : 0;
    update();
}

QPointF PalletView::planePosition(int row, int column) const {
    const Eigen::Vector3d along = m_pattern.columnStep();
    const Eigen::Vector3d across = m_pattern.rowStep();
    // Before the corners are taught, or for a line of slots, the cells stand square one unit apart.
    if (along.norm() < 1e-9 || across.norm() < 1e-9 || !m_pattern.taught[PalletPattern::Origin])
        return QPointF(column, row);
    const Eigen::Vector3d u = along.normalized();
    // v is the row step with its part along u removed, so u and v are orthonormal axes of the
    // pallet plane and any skew shows as a sideways shift between rows. Example: along (2,0,0) and
    // across (1,2,0) give u (1,0,0) and v (0,1,0); row 1, column 0 gives p (1,2,0), unit 2, and so
    // (0.5, 1).
    const Eigen::Vector3d v = (across - across.dot(u) * u).normalized();
    const Eigen::Vector3d p = column * along + row * across;
    // Dividing by the shorter step puts the nearest neighbours one unit apart, which matches the
    // square layout used before teaching.
    const double unit = std::min(along.norm(), across.norm());
    return QPointF(p.dot(u) / unit, p.dot(v) / unit);
}

QRectF PalletView::cellRect(int row, int column) const {
    const int rows = qBound(1, m_pattern.rows, PalletPattern::MaxCount);
    const int columns = qBound(1, m_pattern.columns, PalletPattern::MaxCount);
    // The span of the cell centres: QRectF::united() would drop the zero-sized rectangles of single points.
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QPointF at = planePosition(r, c);
            left = std::min(left, at.x());
            right = std::max(right, at.x());
            top = std::min(top, at.y());
            bottom = std::max(bottom, at.y());
        }
    }
    // Half a unit on each side leaves room for the outermost cells. A single slot still gets a 1×1
    // extent, so the scale below never divides by zero.
    const QRectF extent = QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QRectF area = QRectF(rect()).adjusted(Margin, Margin + TitleHeight, -Margin, -Margin);
    // One scale for both axes, the tighter of the two, keeps the pallet's proportions.
    const double scale = std::min(area.width() / extent.width(), area.height() / extent.height());
    const QPointF centre = area.topLeft() + (planePosition(row, column) - extent.topLeft()) * scale;
    // A cell is 80% of one unit wide, which leaves a gap between neighbours that are one unit
    // apart.
    const double cell = scale * 0.8;
    return QRectF(centre.x() - cell / 2, centre.y() - cell / 2, cell, cell);
}

QSize PalletView::sizeHint() const {
    return QSize(280, 200);
}

void PalletView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(BackgroundColour));
    const int rows = qBound(1, m_pattern.rows, PalletPattern::MaxCount);
    const int columns = qBound(1, m_pattern.columns, PalletPattern::MaxCount);
    painter.setPen(QColor(TextColour));
    painter.drawText(QRectF(0, 2, width(), TitleHeight), Qt::AlignCenter,
                     tr("Layer %1 of %2, seen from above").arg(m_layer + 1).arg(m_pattern.layers));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int k = m_pattern.slotNumber({r, c, m_layer});
            const QRectF box = cellRect(r, c);
            QColor fill = EmptyColour;
            // While the next slot is unknown (0), no cell is shaded as filled.
            if (m_next > 0 && k < m_next)
                fill = FilledColour;
            if (k == m_next)
                fill = NextColour;
            painter.setBrush(fill);
            // The next slot gets a thicker outline, and black text below so it reads on its orange
            // fill.
            painter.setPen(QPen(QColor(TextColour), k == m_next ? 2.5 : 1.0));
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(k == m_next ? QColor(Qt::black) : QColor(TextColour));
            painter.drawText(box, Qt::AlignCenter, QString::number(k));
        }
    }
}
