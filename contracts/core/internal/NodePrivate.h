#pragma once

class QObjectPrivate;

namespace vexa {

/*!
 * The QObject private part of a new tree node, taken from the node pool.
 *
 * Every node is a QObject, and a plain QObject takes its private part (about a hundred bytes) from the C
 * heap: on a large import that is as many small allocations again as there are nodes, each on memory faulted
 * in page by page. Given to QObject's constructor, the part is owned by the node, and the node's QObject
 * deletes it back into the pool, on whichever thread the node dies.
 */
QObjectPrivate& makeNodePrivate();

} // namespace vexa
