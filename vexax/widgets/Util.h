#pragma once

#include <vexax/VexaxGlobal.h>

#include <QStringList>

class QComboBox;
class QLayout;

namespace vx::util {

/// Empties \a layout, deleting every item and the widgets it holds.
VEXAX_EXPORT void clearQLayout(QLayout* layout);
/// Replaces the items of \a box with \a list, keeping the current index (or, for an editable box, the
/// typed text). The box's signals are not blocked.
VEXAX_EXPORT void updateQComboBox(QComboBox* box, const QStringList& list);

} // namespace vx::util
