#pragma once

#include <xcustom/BaseUniqueDialog.h>

#include <vexa/core/ModuleObject.h>

#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class XService;

/*!
 * One variable: a new one of the document (its name proposed as var0, var1, ...), an existing one of the
 * document, or one the controller holds, which is written back to the controller on Ok. Names the controller
 * cannot read, values that do not fit their type and names in use are refused while the dialog stays open.
 * A new variable exists only in the dialog until it is confirmed: a cancelled one leaves nothing behind.
 *
 * Shown non-modally; deleted when closed.
 */
class XCUSTOM_EXPORT VarDialog : public BaseUniqueDialog {
    Q_OBJECT
public:
    /// An empty \a name asks for a new variable. A controller variable is read and written through \a client
    /// (null: no controller).
    VarDialog(bool editableName, const QString& name, XService* client, QWidget* parent = nullptr);
    ~VarDialog() override;

    /// The node edited: a free node for a new or a controller variable, else the document's entry.
    vx::Node* node() const { return m_node; }
    bool isNew() const { return m_isNew; }

    QLabel* nameLabel() const { return m_lblName; }
    QLineEdit* nameEdit() const { return m_edtName; }
    QLineEdit* tagEdit() const { return m_edtTag; }
    QComboBox* typeBox() const { return m_cmbType; }
    QLineEdit* valueEdit() const { return m_edtValue; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    void work();

private:
    void buildForm();
    void refuse(const QString& text);

    QPointer<XService> m_client;
    vx::Node* m_vars = nullptr;
    std::unique_ptr<vx::Node> m_free; // a new or a controller variable: not in the document
    vx::Node* m_node = nullptr;
    QString m_proposed;
    bool m_isNew = false;
    bool m_editableName = false;
    bool m_renaming = false; // a stored name the controller cannot read is being replaced

    QLabel* m_lblName = nullptr;
    QLineEdit* m_edtName = nullptr;
    QLineEdit* m_edtTag = nullptr;
    QComboBox* m_cmbType = nullptr;
    QLineEdit* m_edtValue = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
