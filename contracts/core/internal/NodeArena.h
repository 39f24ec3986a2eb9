#pragma once

#include <cstddef>

namespace vexa {

/*!
 * Pooled storage for tree nodes and their small child arrays.
 *
 * A large import makes a hundred thousand small allocations. From the C library each comes from memory that
 * is faulted in page by page on first touch, which on a fresh process costs far more than building the tree.
 * Here sizes are rounded up to classes of 8 bytes; each class fills 64 KB blocks of equal slots, and blocks
 * are cut from regions of huge pages that are committed in one go when they are mapped. A node's QObject
 * private part comes from here too (NodePrivate). A node made by a reader carries the array of its children
 * in its own slot, and nodes of a size made one after another (the leaves of an import) sit next to each
 * other, so a path walk reads neighbouring cache lines.
 *
 * Freed slots are reused by their class; a block whose slots are all free goes back to a shared list for any
 * class, and memory beyond keptBytes() of free blocks goes back to the system region by region.
 * Allocations larger than maxBytes() get a block of their own. Safe to use from any thread.
 */
class NodeArena {
public:
    /// Largest size served from the shared slots.
    static constexpr std::size_t maxBytes() { return 512; }
    /// Free blocks kept for the next allocations before regions are given back.
    static constexpr std::size_t keptBytes() { return 32 * 1024 * 1024; }

    /// Storage for \a bytes (8-byte aligned); throws std::bad_alloc when there is no memory left.
    static void* allocate(std::size_t bytes);
    /// The same from slots of their own, for what a path walk never reads (a node's QObject private part is
    /// the size of a leaf node): the nodes made one after another stay next to each other.
    static void* allocateAside(std::size_t bytes);
    /// Gives back what allocate() or allocateAside() returned; null is ignored.
    static void release(void* storage);

private:
    static void* allocateIn(std::size_t bytes, bool aside);
};

} // namespace vexa
