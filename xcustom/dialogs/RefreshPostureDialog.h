#pragma once

#include <xcustom/DialogBase.h>
#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QHash>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class XService;
namespace zuno {
class DoubleSpin;
}

/*!
 * Creates or edits a stored point: its Cartesian and joint values, taken over from the robot ("refresh") or
 * typed in. Confirming stores the point in the document's points, or writes a point that lives only in the
 * controller back to the controller variable of that name.
 */
class XCUSTOM_EXPORT RefreshPostureDialog : public xcustom::PostureDialogBase {
    Q_OBJECT
public:
    /*!
     * \a manual false shows the robot's current posture at once; an empty \a name makes a new point. The
     * posture and a point that lives only in the controller are read and written through \a client (null:
     * no controller).
     */
    RefreshPostureDialog(bool manual, const QString& name, XService* client, QWidget* parent = nullptr);
    ~RefreshPostureDialog() override;

    /// The point being edited (after a confirmed new point: the one in the document).
    vx::Node* point() const { return m_point; }
    /// Whether a controller request of the dialog is still out (confirm and refresh wait for it).
    bool isWaiting() const { return m_waiting > 0; }
    /// The smallest free name "p0", "p1", ... among the document's points.
    static QString freePointName();

public slots:
    /// Reads the robot's current posture and shows it.
    void refresh();
    /// Stores the values and accepts; keeps the dialog open when the name is taken.
    void work();

private:
    void showValues(vx::Node* node);
    void store(vx::Node* node) const;
    /// The value of \a box in the tree's unit: exactly as read while nobody changed it, else as typed.
    double valueOf(zuno::DoubleSpin* box, double factor) const;
    /// While a controller request is out: confirm and refresh wait for it, the pointer shows the wait.
    void setWaiting(bool waiting);

    struct Shown {
        double exact;     // as read, in the tree's unit
        double displayed; // as the box shows it
    };
    QHash<const zuno::DoubleSpin*, Shown> m_shown;
    QPointer<XService> m_client;
    bool m_renaming = false; // a stored name the controller cannot read is being replaced
    bool m_new = false;
    vx::Node* m_points = nullptr;
    vx::Node* m_point = nullptr;
    std::unique_ptr<vx::Node> m_ownPoint; // a new point or a controller variable, until stored
    std::unique_ptr<vx::Node> m_posture;
    QList<zuno::DoubleSpin*> m_cart;
    QList<zuno::DoubleSpin*> m_joints;
    QLabel* m_lblName = nullptr;
    QLineEdit* m_edtName = nullptr;
    QLineEdit* m_edtTag = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnRefresh = nullptr;
    int m_waiting = 0; // requests out
};
