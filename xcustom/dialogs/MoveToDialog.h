#pragma once

#include <xcustom/DialogBase.h>
#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QElapsedTimer>

#include <memory>

class MobjHandler;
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
 *
 * A motion starts only from a module that declares its own target: the target is a LOCAL declaration of the
 * temporary module, and a target the program language cannot write refuses the motion. A refused step or
 * stop is shown at once.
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
    /// The name the temporary module declares its target under (module-local, so no name of the
    /// controller's project can stand in for it).
    static const char TargetName[];
    /*!
     * The module text the dialog writes for the current choices; empty, with \a why filled, when there is no
     * target, the program language cannot declare it, or an offset is not a number.
     */
    QString moduleText(QString* why = nullptr);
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
    /// The controller refused or dropped the step that moves: stop and say so.
    void motionRefused(int code);

    bool m_joint = true;
    QString m_name;
    vx::Node* m_definition = nullptr;
    std::unique_ptr<vx::Node> m_fetched;
    QString m_tempPath;
    bool m_loaded = false;
    bool m_moving = false;
    int m_settleTicks = 0;
    QTimer* m_timer = nullptr;
    MobjHandler* m_handler = nullptr;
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
