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

    /// The kinds by their names for the operator; each item's data is the kind's key.
    QComboBox* kindBox() const { return m_cmbName; }
    /// The key of the kind chosen ("ppset"), empty when none is.
    QString currentKind() const;
    /// Chooses the kind \a key; false when it is not listed.
    bool selectKind(const QString& key);
    /// The operator's name of the kind \a key ("Program pointer" for "ppset"); a kind from a plug-in
    /// without one is named by its key.
    static QString kindName(const QString& key);
    QLineEdit* tagEdit() const { return m_edtName; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    /// Shows the note the template of the kind \a type (its key) proposes.
    void changeName(QString type);

private:
    vx::Node* m_templates = nullptr;
    QComboBox* m_cmbName = nullptr;
    QLineEdit* m_edtName = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
