#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

/// The kind and note of a new block, asked modally by the add-module operation.
class XCUSTOM_EXPORT ModuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModuleDialog(QWidget* parent = nullptr);
    ~ModuleDialog() override;

    /// A new, unattached module entry (the caller owns it), or the empty node when cancelled.
    vx::Node* newModule(vx::Node* modules);

    QComboBox* kindBox() const { return m_cmbName; }
    QLineEdit* tagEdit() const { return m_edtName; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    /// Shows the note the template of \a type proposes.
    void changeName(QString type);

private:
    vx::Node* m_templates = nullptr;
    QComboBox* m_cmbName = nullptr;
    QLineEdit* m_edtName = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
