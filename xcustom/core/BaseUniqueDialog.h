#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QDialog>

/*!
 * A dialog of which at most one is open in the whole program: opening another deletes the one open. It
 * deletes itself when closed.
 */
class XCUSTOM_EXPORT BaseUniqueDialog : public QDialog {
    Q_OBJECT
public:
    explicit BaseUniqueDialog(QWidget* parent = nullptr);
    ~BaseUniqueDialog() override;

    /// The open one, or null.
    static BaseUniqueDialog* current();
};
