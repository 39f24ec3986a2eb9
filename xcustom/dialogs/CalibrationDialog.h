#pragma once

#include <xcustom/DialogBase.h>
#include <xcustom/PalletPattern.h>
#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QPointer>
#include <QVariantMap>

class PalletView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class XService;

/*!
 * Calibrates a pallet block: its name, rows, columns, layers, layer height, approach height, order and
 * speed, and its corners taught from the robot (jogged there beforehand; the dialog stays open beside the
 * jog panel). It shows the pattern from above with the next slot marked and what still keeps the pallet
 * from being used. Confirming refuses a pattern with problems, or one the controller says the robot cannot
 * reach, with the reason; otherwise the pattern goes into the block's "param". What the operator must
 * read in the dashboard rather than in the dialog (a pallet stored unchecked) goes out through notice().
 */
class XCUSTOM_EXPORT CalibrationDialog : public xcustom::PostureDialogBase {
    Q_OBJECT
public:
    /// \a entry is the pallet block's entry; the robot is read and the reach checked through \a client
    /// (null: no controller).
    CalibrationDialog(vx::Node* entry, XService* client, QWidget* parent = nullptr);

    /// Marks \a slot (1-based; 0: none) in the top view as the one the controller fills next.
    void setNextSlot(int slot);

    PalletPattern pattern() const { return m_pattern; }
    /// What keeps the pattern from being stored, as shown (empty when nothing does).
    QString problemText() const;

    /// Whether a controller request of the dialog is still out (teaching and confirming wait for it).
    bool isWaiting() const { return m_waiting; }

public slots:
    /// Reads the robot's tool centre point into the corner \a which without holding the window; said in
    /// the dialog when it cannot.
    void teach(int which);
    /// Checks, has the controller check the reach, and stores; the dialog stays open with the reason when
    /// the pattern is refused.
    void work();

signals:
    /// Why the pallet was stored unchecked, for the dashboard's notice bar.
    void notice(const QString& text);

private:
    void readForm();
    void showPattern();
    void setWaiting(bool waiting);
    void takeCorner(int which, vx::Node* posture);
    void store(const QString& name);
    /// The controller's reach check of every slot and the point above it.
    QVariantMap reachRequest() const;
    /// Why the controller's \a answer says the robot cannot reach the pattern; empty when it can (or it
    /// cannot tell, which \a unchecked then says).
    QString reachProblem(vx::Node* answer, QString* unchecked) const;

    vx::Node* m_entry = nullptr;
    QPointer<XService> m_client;
    PalletPattern m_pattern;
    QLineEdit* m_edtName = nullptr;
    QSpinBox* m_spnRows = nullptr;
    QSpinBox* m_spnColumns = nullptr;
    QSpinBox* m_spnLayers = nullptr;
    QDoubleSpinBox* m_dspnLayerHeight = nullptr;
    QDoubleSpinBox* m_dspnApproach = nullptr;
    QSpinBox* m_spnSpeed = nullptr;
    QComboBox* m_cmbOrder = nullptr;
    QLabel* m_corners[PalletPattern::CornerCount] = {};
    QPushButton* m_teach[PalletPattern::CornerCount] = {};
    PalletView* m_view = nullptr;
    QLabel* m_lblProblems = nullptr;
    QPushButton* m_btnOk = nullptr;
    bool m_waiting = false;
};
