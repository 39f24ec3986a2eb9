#include <xcustom/CalibrationDialog.h>

#include <QCoreApplication>

CalibrationDialog::CalibrationDialog(QWidget* parent)
    : xcustom::PostureDialogBase(parent) {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CalibrationDialog"));
    resize(592, 368);
    setWindowTitle(QCoreApplication::translate("CalibrationDialog", "Dialog"));
    QMetaObject::connectSlotsByName(this);
}
