#pragma once

#include <vexa/zuno/VexaZunoGlobal.h>

#include <QPushButton>

namespace zuno {

/*!
 * A push button that tells when it is held: touchBegun() when a mouse press or a touch starts on it,
 * touchEnded() when that press or touch ends. Jog-style controls start on the first and stop on the second,
 * so the two always come in pairs: the button also ends a hold when it is hidden or disabled while held.
 * Touches are handled as touches, so one finger can hold a button while another presses a second one; the
 * focus moving to that second button does not end the first hold.
 */
class VEXAZUNO_EXPORT TouchButton : public QPushButton {
    Q_OBJECT
public:
    explicit TouchButton(QWidget* parent = nullptr);
    explicit TouchButton(const QString& text, QWidget* parent = nullptr);

    /// Whether a press or touch is holding the button.
    bool isHeld() const { return m_held; }

signals:
    void touchBegun();
    void touchEnded();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void begin();
    void end();
    void release();

    bool m_held = false;
    bool m_touched = false; // the hold belongs to a touch, which alone ends it
};

} // namespace zuno
