#pragma once

#include <vexax/VexaxGlobal.h>

#include <QPushButton>

class MobjHandler;

/*!
 * The title bar's Stop: one press stops the controller's program and any motion, whatever page is shown and
 * whatever dialog is open. "project.stop" and "jog.stop" go out at once under fresh ids, so they never wait
 * behind another request and the window never waits for them; a stop the controller does not confirm is said
 * in words in a message that does not block the window.
 *
 * Enabled whenever the controller can be reached, not only while its state reads "running": that state is
 * polled once a second, and a jog leaves it idle, so a motion that just began would find the button greyed.
 */
class VEXAX_EXPORT ControllerStop : public QPushButton {
    Q_OBJECT
public:
    explicit ControllerStop(QWidget* parent = nullptr);

    /// The requests one press sends, in order.
    static const QStringList& stopKeys();

public slots:
    /// Sends every stop at once; their answers come back without waiting.
    void stopAll();

private:
    void refresh();

    MobjHandler* m_handler = nullptr;
    /// Answers still out of the last press, and whether one of them was refused.
    int m_pending = 0;
    QString m_refused;
};
