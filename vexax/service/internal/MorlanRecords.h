#pragma once

#include <vexa/core/ModuleObject.h>

#include <QByteArray>
#include <QVector>

class QObject;

namespace vx::Internal {

/*!
 * The binary records the morlan controller exchanges in its command requests and answers. All numbers are
 * little-endian; doubles are IEEE 754 binary64.
 */
namespace MorlanRecords {

/// Routine record: task id (int32) at 0, path at 4 and function name at 125, each zero-terminated.
constexpr int RoutineSize = 168;
constexpr int RoutinePathOffset = 4;
constexpr int RoutineFuncOffset = 125;

/// Posture record: near (6 doubles) at 0, external (6 doubles) at 48, trans in mm (3 doubles) at 100,
/// rot as a quaternion w, x, y, z (4 doubles) at 148, conf (4 int32) at 180.
constexpr int PostureSize = 208;
constexpr int PostureNearOffset = 0;
constexpr int PostureExternalOffset = 48;
constexpr int PostureTransOffset = 100;
constexpr int PostureRotOffset = 148;
constexpr int PostureConfOffset = 180;

/// The routine record; a text too long for its field is cut so that its terminating zero still fits.
QByteArray routine(int taskId, const QByteArray& path, const QByteArray& func);

/*!
 * Writes the posture answer \a data into \a out: "near", "external", "trans" (metres), "rot" and "conf",
 * each with the children "#0", "#1", ... An answer shorter than the record reads as zeros with the
 * identity rotation; bytes beyond the record are ignored. "external" is removed when none of its values
 * exceeds 1e-6 in magnitude.
 */
void postureToNode(QObject* changer, const QByteArray& data, vx::Node* out);

/// \a values as consecutive doubles.
QByteArray doubles(const QVector<double>& values);
/// The first \a count doubles of \a data; missing ones read as 0.
QVector<double> readDoubles(const QByteArray& data, int count, int offset = 0);

/// Sets the children "#0", "#1", ... of the child \a name of \a out to \a values, making what is missing
/// (a new child is a list node).
void setIndexed(QObject* changer, vx::Node* out, const QString& name, const QVector<QVariant>& values);

} // namespace MorlanRecords

} // namespace vx::Internal
