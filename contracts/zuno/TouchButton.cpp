#include <vexa/zuno/TouchButton.h>

#include <QMouseEvent>
#include <QTouchEvent>

namespace zuno {

TouchButton::TouchButton(QWidget* parent)
    : TouchButton(QString(), parent) {}

TouchButton::TouchButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    connect(this, &QAbstractButton::pressed, this, &TouchButton::begin);
    connect(this, &QAbstractButton::released, this, [this] {
        if (!m_touched)
            end();
    });
}

bool TouchButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
        if (!isEnabled())
            return QPushButton::event(event);
        m_touched = true;
        setDown(true);
        begin();
        event->accept();
        return true;
    case QEvent::TouchUpdate:
        event->accept();
        return true;
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        const QList<QTouchEvent::TouchPoint>& points = touch->touchPoints();
        const bool inside = !points.isEmpty() && rect().contains(points.first().pos().toPoint());
        setDown(false);
        // A touch lifted on the button clicks it like a mouse would.
        if (inside && m_held)
            click();
        release();
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        release();
        event->accept();
        return true;
    default:
        return QPushButton::event(event);
    }
}

void TouchButton::hideEvent(QHideEvent* event) {
    release();
    QPushButton::hideEvent(event);
}

void TouchButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        release();
    QPushButton::changeEvent(event);
}

void TouchButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    // The base lets the button up when it loses focus; a finger still on it keeps it down.
    if (m_touched)
        setDown(true);
}

void TouchButton::mouseReleaseEvent(QMouseEvent* event) {
    // The hold ends before the button paints itself up: the base repaints at once, and a stop that waited
    // behind that paint would come tens of milliseconds late.
    if (event->button() == Qt::LeftButton && !m_touched)
        end();
    QPushButton::mouseReleaseEvent(event);
}

void TouchButton::release() {
    m_touched = false;
    setDown(false);
    end();
}

void TouchButton::begin() {
    if (m_held)
        return;
    m_held = true;
    emit touchBegun();
}

void TouchButton::end() {
    if (!m_held)
        return;
    m_held = false;
    emit touchEnded();
}

} // namespace zuno
