#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QDialog>

class QLineEdit;
class QPushButton;

/// The title of a new or an existing page, asked modally by the page operations.
class XCUSTOM_EXPORT PageDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageDialog(QWidget* parent = nullptr);
    ~PageDialog() override;

    /// A new, unattached page entry for \a pages (the caller owns it), or null when cancelled.
    vx::Node* newPage(vx::Node* pages);
    /// A new, unattached page entry for \a pages titled \a title (untitled when empty); the caller owns it.
    static vx::Node* makePage(vx::Node* pages, const QString& title);
    /// Asks for a new title of \a page (also an empty one): false when cancelled. The page stays as it is.
    bool editPage(const vx::Node* page);
    /// The title the form holds.
    QString title() const;

    QLineEdit* titleEdit() const { return m_edtTitle; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }

private:
    QLineEdit* m_edtTitle = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
