#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QString>

class BaseGrammar;

/*!
 * Translation between data nodes and the controller's program text, through the active grammar.
 *
 * A data node carries its kind in the child "type" ("int", "double", "bool", "string", "cart", "joint",
 * "robtarget", "jointtarget", ...), its value in "value" (or, for positions, "trans", "rot", "conf",
 * "near", "external" in metres and radians), an optional comment in "tag", and, to get a whole
 * declaration line instead of a bare value, a child "define" with "scope", "storage" and "name".
 *
 * The active grammar belongs to the support adapter of the configured controller kind, which installs it
 * with setActiveGrammar() when it starts and removes it (setActiveGrammar(nullptr)) before it goes; a
 * grammar that is destroyed while installed is removed by itself. While none is installed every call
 * behaves as with a grammar that supports no type.
 */
namespace vx::grammar {

/*!
 * The text for \a node: a declaration line (ending in a line feed) when it has "define", else the bare
 * value. Empty, with a warning in the log, when the type is not supported. With \a err given, \a err is
 * cleared (children and value) on success; on failure its value is set to the grammar's error text.
 */
VEXAX_EXPORT QString compile(vx::Node* node, vx::Node* err = nullptr);

/*!
 * Reads \a text into \a node; set the node's "type" child first, it says what the text holds. Returns the
 * grammar's result; \a err as for compile(). Even a failed call may have written "tag" and "value".
 */
VEXAX_EXPORT bool decompile(const QString& text, vx::Node* node, vx::Node* err = nullptr);

/// Installs the grammar the two functions use (not owned; null removes it).
VEXAX_EXPORT void setActiveGrammar(BaseGrammar* grammar);
/// The installed grammar, or null.
VEXAX_EXPORT BaseGrammar* activeGrammar();

} // namespace vx::grammar
