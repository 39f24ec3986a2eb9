#pragma once

#include <QJsonObject>
#include <QString>

namespace vsim {

/*!
 * Reads one data declaration of the controller language ("GLOBAL VAR robtarget p1 = p:{...}{cfg ...}{EJ ...}
 * //tag") into a data node in JSON form, the same layout the client's declaration grammar produces:
 * "value" (text) for ordinary types; "trans", "rot" (three angles), "conf", "external" for Cartesian targets;
 * "near", "external" for joint targets; "tag" for the comment. \a type is the declared type name.
 *
 * This is the one place the virtual controller reads declarations.
 */
QJsonObject readDeclaration(const QString& type, const QString& text);

} // namespace vsim
