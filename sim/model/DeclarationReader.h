#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

namespace vsim {

/*!
 * Reads one data declaration of the controller language ("GLOBAL VAR robtarget p1 = p:{...}{cfg ...}{EJ ...}
 * //tag") into a data node in JSON form, the same layout the client's declaration grammar produces:
 * "value" (text) for ordinary types; "trans", "rot" (three angles), "conf", "external" for Cartesian targets;
 * "near", "external" for joint targets; "tag" for the comment. \a type is the declared type name.
 *
 * The comment starts at the first "//" outside double quotes: `VAR string url = "http://x" //note` holds
 * the value `"http://x"` and the tag `note`.
 *
 * This is the one place the virtual controller reads declarations. It uses the client's tree nodes, so it
 * runs on the thread of the program's tree only.
 */
QJsonObject readDeclaration(const QString& type, const QString& text);

/// Where the comment of the program line \a line starts: the first "//" outside double quotes (a doubled
/// quote inside a string leaves it open); -1 when the line has none.
int commentStart(QStringView line);

} // namespace vsim
