#pragma once

#include <xcustom/DialogBase.h>
#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QElapsedTimer>

#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTimer;
namespace zuno {
class TouchButton;
}

/*!
 * Drives the robot to a stored point while the operator holds a button: the dialog writes a small program
 * module beside the dashboard's, loads it into the controller, and steps it with "project.next"; a monitor
 * shows the current and target values every 200 ms.
 *
 * Releasing always stops: "project.stop" goes out when the button is released or the touch cancelled, when
 * the dialog is closed, hidden or loses the window, and when it is destroyed (the program quitting). Nothing
 * the dialog sends while the button is held waits for its answer, so the stop is never queued behind a
 * posture request to a slow controller. Closing brings back the controller's own project.
 */
class XCUSTOM_EXPORT MoveToDialog : public xcustom::PostureDialogBase {
    Q_OBJECT
public:
    /// \a point holds "type" and "motion.speed" (a move block's parameters); \a name names the point.
    MoveToDialog(vx::Node* point, const QString& name, QWidget* parent = nullptr);
    ~MoveToDialog() override;

    /// Takes the offset of a waypoint ("offs": "trans" and "rot", texts as typed).
    void setOffset(vx::Node* offs);
    /// The temporary module's path ("_xctemp.mod" beside the document).
    QString temporaryPath() const { return m_tempPath; }
    /// The module text the dialog writes for the current choices; empty when there is no target.
    QString moduleText();
    bool isMoving() const { return m_moving; }

public slots:
    void confirmMotion();
    void goBack();
    void startMoving();
    void stopMoving();
    void refreshMoveType(int index);
    void changeOffs();
    void monitorPosture();
    void reject() override;

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// The target: the point's definition, or the controller variable of its name read into a fresh node.
    vx::Node* target();
    void showPosture(vx::Node* posture, int column);
    void leave();

    bool m_joint = true;
    QString m_name;
    vx::Node* m_definition = nullptr;
    std::unique_ptr<vx::Node> m_fetched;
    QString m_tempPath;
    bool m_loaded = false;
    bool m_moving = false;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_asked; // since the posture request that is out; invalid when none is

    QStackedWidget* m_stack = nullptr;
    QLabel* m_lblTitle = nullptr;
    QComboBox* m_cmbMoveType = nullptr;
    QLabel* m_lblMoveType = nullptr;
    QComboBox* m_cmbSpeed = nullptr;
    QComboBox* m_cmbPointName = nullptr;
    QRadioButton* m_rdbNone = nullptr;
    QRadioButton* m_rdbXyz = nullptr;
    QRadioButton* m_rdbXyzAbc = nullptr;
    QList<QLineEdit*> m_offsets;
    QGridLayout* m_glOffs = nullptr;
    QGridLayout* m_monitor = nullptr;
    zuno::TouchButton* m_btnStart = nullptr;
};
