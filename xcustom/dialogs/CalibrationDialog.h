#pragma once

#include <xcustom/DialogBase.h>
#include <xcustom/XCustomGlobal.h>

/// The pallet's four-point calibration; empty in this version.
class XCUSTOM_EXPORT CalibrationDialog : public xcustom::PostureDialogBase {
    Q_OBJECT
public:
    explicit CalibrationDialog(QWidget* parent = nullptr);
};
