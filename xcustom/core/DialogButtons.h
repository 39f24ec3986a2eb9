#pragma once

#include <xcustom/XCustomGlobal.h>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace xcustom {

/// The OK and Cancel row at the foot of the dashboard's dialogs, pushed to the right.
struct DialogButtons {
    QPushButton* ok = nullptr;     ///< "btnOk"
    QPushButton* cancel = nullptr; ///< "btnCancel"
};

/// Adds the row to \a layout; the buttons belong to \a dialog and are not yet connected.
XCUSTOM_EXPORT DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout);

} // namespace xcustom
