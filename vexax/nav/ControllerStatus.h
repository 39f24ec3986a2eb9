#pragma once

#include <vexax/VexaxGlobal.h>

#include <QToolButton>

class MobjHandler;
class QTimer;

/*!
 * The title bar's controller state at a glance: its mode ("manual"/"auto"), its power ("on"/"off") and
 * whether a program runs, read from the controller every PollMs without waiting ("sys.mode", "sys.power",
 * "sys.state"). Its menu switches mode and power. A refused switch is said in the button's tool tip and in
 * a message that does not block the window.
 *
 * Shown while the program has a service client; reads nothing while neither a connection nor a supporter
 * serves the keys.
 */
class VEXAX_EXPORT ControllerStatus : public QToolButton {
    Q_OBJECT
public:
    static constexpr int PollMs = 1000;

    explicit ControllerStatus(QWidget* parent = nullptr);

    /// The texts read last, empty when unknown.
    QString mode() const { return m_mode; }
    QString power() const { return m_power; }
    QString state() const { return m_state; }

public slots:
    /// Asks the controller for its state again (answers land at once with an in-process driver).
    void poll();
    /// Writes "sys.mode" or "sys.power"; false (and a message) when the controller refuses.
    bool change(const QString& key, const QString& value);

private:
    void refresh();
    bool reachable() const;

    MobjHandler* m_handler = nullptr;
    QTimer* m_timer = nullptr;
    QString m_mode;
    QString m_power;
    QString m_state;
};
