/*
 * Keeps at most one dialog alive program-wide through one static guarded pointer, which each
 * constructor replaces and the registered dialog's destructor clears.
 */
#include <xcustom/BaseUniqueDialog.h>

#include <QPointer>

namespace {

QPointer<BaseUniqueDialog>& openDialog() {
    static QPointer<BaseUniqueDialog> dialog;
    return dialog;
}

} // namespace

BaseUniqueDialog::BaseUniqueDialog(QWidget* parent)
    : QDialog(parent) {
    // The guarded pointer is null once the earlier dialog is gone, and deleting null does nothing.
    delete openDialog().data();
    openDialog() = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
}

BaseUniqueDialog::~BaseUniqueDialog() {
    if (openDialog() == this)
        openDialog() = nullptr;
}

BaseUniqueDialog* BaseUniqueDialog::current() {
    return openDialog().data();
}
