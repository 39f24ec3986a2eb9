#pragma once

#include <vexa/core/ModuleObject.h>

#include <QString>

/*!
 * The controller's two position literals and the node layouts behind them.
 *
 * Cartesian target "p:{{x,y,z},{w,qx,qy,qz}}{cfg c1,c2,c3,c4}{EJ e1,...,e6}": children "trans" (metres),
 * "rot" (quaternion of four, or three angles in radians), "conf" (four integers), "external" (radians).
 * Joint target "j:{a1,...,a6}{EJ e1,...,e6}": children "near" and "external" (radians).
 * The literals use millimetres and degrees; every external axis is converted as an angle.
 */
namespace vx::grammar::Internal {

inline constexpr double MetreToMillimetre = 1000.0;
inline constexpr double MillimetreToMetre = 0.001;
inline constexpr double RadianToDegree = 57.29577951308232;
inline constexpr double DegreeToRadian = 0.017453292519943295;

/// The Cartesian literal of \a node; short lists are padded with zeros, long ones written whole.
QString cartesianLiteral(vx::Node* node);
/// The joint literal of \a node; short lists are padded with zeros, long ones written whole.
QString jointLiteral(vx::Node* node);

/// Reads the numbers of \a text into the Cartesian children of \a node; "rot" gets the three angles.
void readCartesianLiteral(const QString& text, vx::Node* node, QObject* changer);
/// Reads the numbers of \a text into "near" and "external" of \a node.
void readJointLiteral(const QString& text, vx::Node* node, QObject* changer);

/// \a value read as an integer: a floating value is rounded, anything that is not an integer in range
/// (text like "2.5", NaN, 1e300) reads as 0.
int integerOf(const QVariant& value);

} // namespace vx::grammar::Internal
