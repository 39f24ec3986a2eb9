#include <xcustom/PalletView.h>

#include <QPainter>

#include <algorithm>

namespace {

/// The gap around the drawing, in pixels.
constexpr int Margin = 12;

} // namespace

PalletView::PalletView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("palletView"));
    setMinimumSize(220, 160);
}

void PalletView::setPattern(const PalletPattern& pattern) {
    m_pattern = pattern;
    setNextSlot(m_next);
    update();
}

void PalletView::setNextSlot(int k) {
    m_next = k;
    const int count = m_pattern.slotCount();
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
    const Eigen::Vector3d v = (across - across.dot(u) * u).normalized();
    const Eigen::Vector3d p = column * along + row * across;
    const double unit = std::min(along.norm(), across.norm());
    return QPointF(p.dot(u) / unit, p.dot(v) / unit);
}

QSize PalletView::sizeHint() const {
    return QSize(280, 200);
}

void PalletView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const int rows = qBound(1, m_pattern.rows, PalletPattern::MaxCount);
    const int columns = qBound(1, m_pattern.columns, PalletPattern::MaxCount);

    QRectF extent;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QPointF at = planePosition(r, c);
            extent = extent.isNull() ? QRectF(at, QSizeF(0, 0)) : extent.united(QRectF(at, QSizeF(0, 0)));
        }
    }
    extent.adjust(-0.5, -0.5, 0.5, 0.5);
    const QRectF area = QRectF(rect()).adjusted(Margin, Margin + 16, -Margin, -Margin);
    const double scale = qMin(area.width() / extent.width(), area.height() / extent.height());
    auto toView = [&](const QPointF& p) { return area.topLeft() + (p - extent.topLeft()) * scale; };

    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRectF(0, 2, width(), 16), Qt::AlignCenter,
                     tr("Layer %1 of %2, seen from above").arg(m_layer + 1).arg(m_pattern.layers));
    const double cell = scale * 0.8;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int k = m_pattern.slotNumber({r, c, m_layer});
            const QPointF centre = toView(planePosition(r, c));
            const QRectF box(centre.x() - cell / 2, centre.y() - cell / 2, cell, cell);
            QColor fill = palette().color(QPalette::Button);
            if (m_next > 0 && k < m_next)
                fill = palette().color(QPalette::Mid); // filled already
            if (k == m_next)
                fill = QColor(0xf0, 0xa0, 0x30);
            painter.setBrush(fill);
            painter.setPen(QPen(palette().color(QPalette::Text), k == m_next ? 2.5 : 1.0));
            painter.drawRoundedRect(box, 3, 3);
            painter.drawText(box, Qt::AlignCenter, QString::number(k));
        }
    }
}
