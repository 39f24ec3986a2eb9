/*
 * Builds the OK and Cancel row under a dialog's contents: a horizontal layout, appended to the
 * caller's layout, whose leading stretch pushes both buttons to the right.
 */
#include <xcustom/DialogButtons.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace xcustom {

DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("buttonRow"));
    // The stretch is added before the buttons, so it takes the spare width on the left.
    row->addStretch();
    DialogButtons buttons;
    buttons.ok = new QPushButton(QCoreApplication::translate("DialogButtons", "OK"), dialog);
    buttons.ok->setObjectName(QStringLiteral("btnOk"));
    row->addWidget(buttons.ok);
    buttons.cancel = new QPushButton(QCoreApplication::translate("DialogButtons", "Cancel"), dialog);
    buttons.cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
    return buttons;
}

} // namespace xcustom
