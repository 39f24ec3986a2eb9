#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace xcustom::Internal {

/// The Ok and Cancel row at the foot of the dashboard's edit dialogs, pushed to the right.
struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

/// Adds the row to \a layout; the buttons belong to \a dialog and are not yet connected.
inline DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    DialogButtons buttons;
    buttons.ok = new QPushButton(QDialog::tr("Ok"), dialog);
    buttons.ok->setObjectName(QStringLiteral("btnOk"));
    row->addWidget(buttons.ok);
    buttons.cancel = new QPushButton(QDialog::tr("Cancel"), dialog);
    buttons.cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
    return buttons;
}

} // namespace xcustom::Internal
