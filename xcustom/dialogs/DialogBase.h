#pragma once

#include <xcustom/BaseUniqueDialog.h>

namespace xcustom {
/// The base of the posture and calibration dialogs: one open at a time, deleted when closed.
using PostureDialogBase = BaseUniqueDialog;
} // namespace xcustom
