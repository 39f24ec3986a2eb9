#pragma once

#include <xcustom/DialogBase.h>
#include <xcustom/XCustomGlobal.h>

#include <xcustom/MotionSession.h>

#include <vexa/core/ModuleObject.h>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class XService;
namespace zuno {
class TouchButton;
}

/*!
 * Drives the robot to a stored point while the operator holds a button: the view of a MotionSession, which
 * writes the small program module, loads it into the controller, steps and stops it and reads the posture.
 * The dialog holds the operator's choices, feeds the session the presses and releases of its start button,
 * and shows the current and target values and every refusal the session tells.
 *
 * Releasing always stops: the stop goes out when the button is released or the touch cancelled, when the
 * dialog is closed, hidden or loses the window, and when it is destroyed (the program quitting). Closing
 * brings back the controller's own project.
 */
class XCUSTOM_EXPORT MoveToDialog : public xcustom::PostureDialogBase {
    Q_OBJECT
public:
    /*!
     * \a point holds "type" and "motion.speed" (a move block's parameters); \a name names the point. The
     * motion goes through \a client (null: nothing moves); its module is written beside the document at
     * \a documentPath.
     */
    MoveToDialog(vx::Node* point, const QString& name, XService* client, const QString& documentPath,
                 QWidget* parent = nullptr);
    ~MoveToDialog() override;

    /// Takes the offset of a waypoint ("offs": "trans" and "rot", texts as typed).
    void setOffset(vx::Node* offs);
    /// The temporary module's path ("_xctemp.mod" beside the document).
    QString temporaryPath() const { return m_session->temporaryPath(); }
    /*!
     * The module text the dialog writes for the current choices; empty, with \a why filled, when there is no
     * target, the program language cannot declare it, or an offset is not a number.
     */
    QString moduleText(QString* why = nullptr);
    bool isMoving() const { return m_session->isMoving(); }
    /// Whether the controller is still loading the motion the operator confirmed.
    bool isPreparing() const { return m_session->isPreparing(); }

public slots:
    void confirmMotion();
    void goBack();
    void startMoving();
    void stopMoving();
    void refreshMoveType(int index);
    void changeOffs();
    void reject() override;

signals:
    /// The dialog closed and the program pointer its motion took could not be set back.
    void pointerCleared(const QString& words);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// The operator's choices as the form shows them.
    MotionSession::Choice choice() const;
    void showPosture(vx::Node* posture, int column);
    /// The monitor page, once the controller has loaded the motion.
    void showMonitor();

    bool m_joint = true;
    MotionSession* m_session = nullptr;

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
