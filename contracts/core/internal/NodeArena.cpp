#include "NodeArena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

// Commits a range in one call instead of one page fault per page (Linux 5.14); older kernels refuse it and
// the pages are faulted in as they are touched.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace vexa {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kGranule = 8;
constexpr int kClasses = int(NodeArena::maxBytes() / kGranule);
constexpr std::size_t kHeaderBytes = 64; // one cache line before the first slot
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kFirstRegionBlocks = kHugePage / kBlockBytes;  // 2 MB: one huge page
constexpr std::size_t kLargestRegionBlocks = 4 * kFirstRegionBlocks; // 8 MB: what an import still uses of one

struct Region;

struct Block {
    Region* region;
    Block* prev; // in its class's list of blocks with free slots, or in the list of free blocks
    Block* next;
    void* freed; // slots given back, linked through their first word
    char* bump;  // slots never handed out start here
    std::uint32_t live;
    std::uint16_t slot; // bytes per slot; 0 for a free block
    bool listed;
    bool large;
    bool aside; // its slots are for allocateAside()
};
static_assert(sizeof(Block) <= kHeaderBytes, "a block's header fits its first cache line");

struct Region {
    char* base;
    std::size_t blocks;
    std::size_t freeBlocks;
};

struct List {
    Block* head = nullptr;

    void push(Block* b) {
        b->prev = nullptr;
        b->next = head;
        if (head)
            head->prev = b;
        head = b;
        b->listed = true;
    }
    void unlink(Block* b) {
        if (b->prev)
            b->prev->next = b->next;
        else
            head = b->next;
        if (b->next)
            b->next->prev = b->prev;
        b->prev = nullptr;
        b->next = nullptr;
        b->listed = false;
    }
};

struct SizeClass {
    Block* current = nullptr; // where this class allocates
    List partial;             // its other blocks that have free slots
};

// Held for a few instructions at a time: spinning is cheaper than a mutex, and contention is rare (the tree
// lives on one thread).
class SpinLock {
public:
    void lock() {
        while (m_held.exchange(true, std::memory_order_acquire)) {
            while (m_held.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

// Constant-initialised and never destroyed: nodes may still be freed while the program exits.
struct Pool {
    SpinLock lock;
    SizeClass classes[2][kClasses + 1]; // allocate(), allocateAside()
    List freeBlocks;
    std::size_t freeCount = 0;
    std::size_t nextRegionBlocks = kFirstRegionBlocks;
};
Pool s_pool;

Block* blockOf(void* storage) {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(storage) & ~(kBlockBytes - 1));
}

void commit(void* start, std::size_t bytes) {
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// A region of whole huge pages on huge-page boundaries. A fresh 4 KB page costs the first write to it a fault
// and a translation miss, even once committed; on a large import that is more than building the nodes, and
// a 2 MB page is one of each. Committed at once as well, for systems without huge pages.
void* mapRegion(std::size_t bytes) {
    void* mapped =
        mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(mapped);
    char* const base = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) &
                                               ~std::uintptr_t(kHugePage - 1));
    const std::size_t head = std::size_t(base - start);
    if (head > 0)
        munmap(start, head);
    munmap(base + bytes, kHugePage - head);
    madvise(base, bytes, MADV_HUGEPAGE);
    commit(base, bytes);
    return base;
}

bool newRegion() {
    const std::size_t blocks = s_pool.nextRegionBlocks;
    const std::size_t bytes = blocks * kBlockBytes;
    void* base = mapRegion(bytes);
    if (!base)
        return false;
    auto* region = new (std::nothrow) Region{static_cast<char*>(base), blocks, blocks};
    if (!region) {
        munmap(base, bytes);
        return false;
    }
    for (std::size_t i = blocks; i-- > 0;) {
        auto* b = reinterpret_cast<Block*>(region->base + i * kBlockBytes);
        *b = Block{region, nullptr, nullptr, nullptr, nullptr, 0, 0, false, false, false};
        s_pool.freeBlocks.push(b);
    }
    s_pool.freeCount += blocks;
    if (s_pool.nextRegionBlocks < kLargestRegionBlocks)
        s_pool.nextRegionBlocks *= 2;
    return true;
}

Block* takeFreeBlock() {
    if (!s_pool.freeBlocks.head && !newRegion())
        return nullptr;
    Block* b = s_pool.freeBlocks.head;
    s_pool.freeBlocks.unlink(b);
    --b->region->freeBlocks;
    --s_pool.freeCount;
    return b;
}

void releaseRegion(Region* region) {
    for (std::size_t i = 0; i < region->blocks; ++i)
        s_pool.freeBlocks.unlink(reinterpret_cast<Block*>(region->base + i * kBlockBytes));
    s_pool.freeCount -= region->blocks;
    munmap(region->base, region->blocks * kBlockBytes);
    delete region;
}

void retire(Block* b) {
    b->slot = 0;
    s_pool.freeBlocks.push(b);
    ++s_pool.freeCount;
    Region* region = b->region;
    if (++region->freeBlocks == region->blocks && s_pool.freeCount * kBlockBytes > NodeArena::keptBytes())
        releaseRegion(region);
}

void* takeSlot(Block* b) {
    if (void* slot = b->freed) {
        b->freed = *static_cast<void**>(slot);
        ++b->live;
        return slot;
    }
    if (b->bump + b->slot <= reinterpret_cast<char*>(b) + kBlockBytes) {
        void* slot = b->bump;
        b->bump += b->slot;
        ++b->live;
        return slot;
    }
    return nullptr;
}

void* allocateLarge(std::size_t bytes) {
    void* base = nullptr;
    if (posix_memalign(&base, kBlockBytes, kHeaderBytes + bytes) != 0)
        throw std::bad_alloc();
    auto* b = static_cast<Block*>(base);
    *b = Block{nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, false, true, false};
    return static_cast<char*>(base) + kHeaderBytes;
}

} // namespace

void* NodeArena::allocate(std::size_t bytes) {
    return allocateIn(bytes, false);
}

void* NodeArena::allocateAside(std::size_t bytes) {
    return allocateIn(bytes, true);
}

void* NodeArena::allocateIn(std::size_t bytes, bool aside) {
    if (bytes > maxBytes())
        return allocateLarge(bytes);
    const std::size_t granules = bytes == 0 ? 1 : (bytes + kGranule - 1) / kGranule;
    std::lock_guard<SpinLock> guard(s_pool.lock);
    SizeClass& c = s_pool.classes[aside][granules];
    void* slot = c.current ? takeSlot(c.current) : nullptr;
    while (!slot) {
        // The current block is full: it leaves every list until one of its slots is given back.
        Block* b = c.partial.head;
        if (b) {
            c.partial.unlink(b);
        } else {
            b = takeFreeBlock();
            if (!b)
                throw std::bad_alloc();
            b->slot = std::uint16_t(granules * kGranule);
            b->aside = aside;
            b->freed = nullptr;
            b->bump = reinterpret_cast<char*>(b) + kHeaderBytes;
            b->live = 0;
        }
        c.current = b;
        slot = takeSlot(b);
    }
    return slot;
}

void NodeArena::release(void* storage) {
    if (!storage)
        return;
    Block* b = blockOf(storage);
    if (b->large) {
        std::free(b);
        return;
    }
    std::lock_guard<SpinLock> guard(s_pool.lock);
    *static_cast<void**>(storage) = b->freed;
    b->freed = storage;
    --b->live;
    SizeClass& c = s_pool.classes[b->aside][b->slot / kGranule];
    if (b == c.current)
        return;
    if (b->live == 0) {
        if (b->listed)
            c.partial.unlink(b);
        retire(b);
    } else if (!b->listed) {
        c.partial.push(b);
    }
}

} // namespace vexa
