#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

/*!
 * Text and node forms of plain values, as the dashboard and the terminal show and parse them.
 *
 * Text forms: int in decimal; double in fixed point with up to 12 decimals and no trailing zeros (2.0 is
 * "2", -0.25 is "-0.25"); bool "true"/"false" (parsed in any letter case); lists of int or double joined
 * by ", ".
 * Node forms: QPoint/QPointF as children "x" and "y"; QList<int>, QList<double> and QStringList as one
 * child per element, in order.
 *
 * Only these instantiations exist:
 *   fromString: int, double, bool
 *   toString:   int, double, bool, QList<int>, QList<double>
 *   fromNode / toNode: QPoint, QPointF, QList<int>, QList<double>, QStringList
 */
namespace vx::format {

/// Parses \a text into \a out; false (and a zero/false \a out) when it is not of the form.
template <typename T> VEXAX_EXPORT bool fromString(const QString& text, T& out);
template <typename T> VEXAX_EXPORT QString toString(const T& value);
/// Reads \a node into \a out; a missing or unconvertible child reads as zero or empty. Always true.
template <typename T> VEXAX_EXPORT bool fromNode(vx::Node* node, T& out);
/// Writes \a value into \a node and returns the node. For lists the child count is made to match (a plain
/// node that has to grow becomes a list node, since elements carry no names of their own).
template <typename T> VEXAX_EXPORT vx::Node* toNode(const T& value, vx::Node* node);

template <> VEXAX_EXPORT bool fromString<int>(const QString& text, int& out);
template <> VEXAX_EXPORT bool fromString<double>(const QString& text, double& out);
template <> VEXAX_EXPORT bool fromString<bool>(const QString& text, bool& out);

template <> VEXAX_EXPORT QString toString<int>(const int& value);
template <> VEXAX_EXPORT QString toString<double>(const double& value);
template <> VEXAX_EXPORT QString toString<bool>(const bool& value);
template <> VEXAX_EXPORT QString toString<QList<int>>(const QList<int>& value);
template <> VEXAX_EXPORT QString toString<QList<double>>(const QList<double>& value);

template <> VEXAX_EXPORT bool fromNode<QPoint>(vx::Node* node, QPoint& out);
template <> VEXAX_EXPORT bool fromNode<QPointF>(vx::Node* node, QPointF& out);
template <> VEXAX_EXPORT bool fromNode<QList<int>>(vx::Node* node, QList<int>& out);
template <> VEXAX_EXPORT bool fromNode<QList<double>>(vx::Node* node, QList<double>& out);
template <> VEXAX_EXPORT bool fromNode<QStringList>(vx::Node* node, QStringList& out);

template <> VEXAX_EXPORT vx::Node* toNode<QPoint>(const QPoint& value, vx::Node* node);
template <> VEXAX_EXPORT vx::Node* toNode<QPointF>(const QPointF& value, vx::Node* node);
template <> VEXAX_EXPORT vx::Node* toNode<QList<int>>(const QList<int>& value, vx::Node* node);
template <> VEXAX_EXPORT vx::Node* toNode<QList<double>>(const QList<double>& value, vx::Node* node);
template <> VEXAX_EXPORT vx::Node* toNode<QStringList>(const QStringList& value, vx::Node* node);

} // namespace vx::format
