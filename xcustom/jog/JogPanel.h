#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexax/XService.h>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

class JogSession;
class QComboBox;
class QLabel;
class QSlider;
class QTimer;

namespace zuno {
class TouchButton;
}

/*!
 * The operator's jog panel, a view over a JogSession: the mode (joint or Cartesian), the frame (base or
 * tool, Cartesian), the step (continuous, 0.1, 1 or 10), the speed (1 to 100 %), and a "-" and a "+" button
 * for each of the six axes, with the robot's joint and Cartesian values beside them, read every 100 ms while
 * the panel is shown.
 *
 * A continuous jog runs while its button is held. A step jog moves one step per press. Whatever runs stops
 * when the button is released, the panel is hidden or closed, its window loses the focus, or the program
 * quits. What the controller refuses shows in the panel in red words.
 */
class XCUSTOM_EXPORT JogPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int MonitorMs = 100;

    explicit JogPanel(XService* client, QWidget* parent = nullptr);
    ~JogPanel() override;

    XService* client() const { return m_client; }
    JogSession* session() const { return m_session; }
    /// The button of \a axis (1..6), "+" for \a dir 1 and "-" for -1.
    zuno::TouchButton* button(int axis, int dir) const;
    /// The refusal shown, empty when none is.
    QString refusal() const;

public slots:
    /// Stops whatever jog runs.
    void stopJog();
    void monitorPosture();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void press(int axis, int dir);
    void release();
    void modeChanged();
    void showRefusal(const QString& words);
    bool cartesian() const;
    double step() const;

    QPointer<XService> m_client;
    JogSession* m_session = nullptr;
    QTimer* m_monitor = nullptr;
    QElapsedTimer m_asked; // since the posture request that is out; invalid when none is

    QComboBox* m_cmbMode = nullptr;
    QComboBox* m_cmbFrame = nullptr;
    QComboBox* m_cmbStep = nullptr;
    QSlider* m_sldSpeed = nullptr;
    QLabel* m_lblSpeed = nullptr;
    QLabel* m_lblRefusal = nullptr;
    QList<QLabel*> m_axisNames;
    QList<QLabel*> m_jointValues;
    QList<QLabel*> m_cartValues;
    QList<zuno::TouchButton*> m_minus;
    QList<zuno::TouchButton*> m_plus;
};
