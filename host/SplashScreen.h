#pragma once

#include <QColor>
#include <QSplashScreen>

/*!
 * The start-up's splash screen. A status line repaints only the band its old and its new text cover: the
 * picture under the rest stays as it is on screen, so telling how far the start-up got costs a few lines of
 * text instead of a copy of the whole picture each time.
 */
class SplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    explicit SplashScreen(const QPixmap& pixmap = QPixmap());

    /// Shows the plain \a text, aligned by \a alignment inside a 5 pixel margin, in \a color.
    void showStatus(const QString& text, int alignment = Qt::AlignLeft, const QColor& color = Qt::black);
    QString status() const { return m_status; }

protected:
    bool event(QEvent* event) override;
    void drawContents(QPainter* painter) override;

private:
    QRect textArea() const;
    /// What \a text aligned by \a alignment covers, with room for glyphs drawn past their advance.
    QRect band(const QString& text, int alignment) const;

    QString m_status;
    int m_alignment = Qt::AlignLeft;
    QColor m_color = Qt::black;
    QRect m_statusBand; // where the status line was drawn: the next one clears it
};
