#include <vexa/host/SplashScreen.h>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

SplashScreen::SplashScreen(const QPixmap& pixmap)
    : QSplashScreen(pixmap) {}

void SplashScreen::showStatus(const QString& text, int alignment, const QColor& color) {
    const QRect before = m_statusBand;
    m_status = text;
    m_alignment = alignment;
    m_color = color;
    m_statusBand = band(m_status, m_alignment);
    emit messageChanged(m_status);
    const QRect dirty = before.united(m_statusBand);
    if (!dirty.isEmpty())
        QWidget::repaint(dirty); // QSplashScreen::repaint() would paint it all
}

bool SplashScreen::event(QEvent* event) {
    // The plug-ins install their translations while the splash shows. Its status comes translated already,
    // and repainting the whole picture for each catalogue would be wasted.
    if (event->type() == QEvent::LanguageChange)
        return true;
    return QSplashScreen::event(event);
}

void SplashScreen::drawContents(QPainter* painter) {
    if (m_status.isEmpty())
        return;
    painter->setPen(m_color);
    painter->drawText(textArea(), m_alignment, m_status);
}

QRect SplashScreen::textArea() const {
    return rect().adjusted(5, 5, -5, -5);
}

QRect SplashScreen::band(const QString& text, int alignment) const {
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    // Italics, antialiasing and glyphs that reach past their advance draw a little outside the text's box.
    const int overhang = metrics.height() / 2 + 2;
    return metrics.boundingRect(textArea(), alignment, text)
        .adjusted(-overhang, -overhang, overhang, overhang)
        .intersected(rect());
}
