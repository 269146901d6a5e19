#include "NodePool.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>


#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_ASAN 1
#endif
#endif

#ifdef QUILLON_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

#if defined(__linux__) && !defined(QUILLON_ASAN)
#include <sys/mman.h>
#endif

namespace {

// Block sizes are multiples of this, which keeps every node at the alignment
// of its widest member (a pointer, an int64_t, a double).
constexpr std::size_t kGrain = 8;
constexpr std::size_t kSizeClasses = kLargestPooledNode / kGrain;

constexpr std::size_t kLargeNodeSlabSize = 2u * 1024u * 1024u;
constexpr std::size_t kLargeSlabsFrom = 4u * 1024u * 1024u;

struct FreeBlock {
    FreeBlock* next;
};

struct Slab {
    Slab* previous; // slabs are kept in a chain so that they stay reachable
    std::size_t size;
};

struct Pool {
    FreeBlock* free[kSizeClasses + 1] = {};
    char* cursor = nullptr;
    char* end = nullptr;
    Slab* slabs = nullptr;
    // Once every block is free again the slabs are handed out anew from
    // their start, in this order, before any new slab is made.
    Slab* reuse = nullptr;
    std::size_t slabBytes = 0;
    std::size_t blocksInUse = 0;
};

Pool g_pool;

std::size_t sizeClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

// A slab of kLargeNodeSlabSize bytes on a boundary of its size, which the
// kernel may back with one huge page instead of 512 small ones: filling the
// trees of a whole jar otherwise spends a third of its time in page faults.
// Null when the system will not give one.
// Not under AddressSanitizer: its leak check does not look into mapped
// memory, and would take what nodes there point at for leaked.
char* mapLargeSlab()
{
#if defined(__linux__) && !defined(QUILLON_ASAN)
    const std::size_t size = kLargeNodeSlabSize;
    void* mapped = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* start = static_cast<char*>(mapped);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + size - 1) & ~(size - 1));
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    if (aligned + size < start + 2 * size)
        ::munmap(aligned + size, static_cast<std::size_t>(start + 2 * size - (aligned + size)));
    ::madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
#else
    return nullptr;
#endif
}

char* carve(Pool& pool, std::size_t bytes)
{
    if (static_cast<std::size_t>(pool.end - pool.cursor) < bytes) {
        // What is left of the current slab is abandoned: less than one node.
        // Small slabs first, so that a viewer showing one class holds little;
        // large ones once the pool holds the trees of many classes.
        char* slab = nullptr;
        std::size_t size = kNodeSlabSize;
        if (pool.reuse) {
            slab = reinterpret_cast<char*>(pool.reuse);
            size = pool.reuse->size;
            pool.reuse = pool.reuse->previous;
        } else {
            if (pool.slabBytes >= kLargeSlabsFrom && (slab = mapLargeSlab()))
                size = kLargeNodeSlabSize;
            else
                slab = static_cast<char*>(::operator new(kNodeSlabSize));
            reinterpret_cast<Slab*>(slab)->previous = pool.slabs;
            reinterpret_cast<Slab*>(slab)->size = size;
            pool.slabs = reinterpret_cast<Slab*>(slab);
            pool.slabBytes += size;
        }
        pool.cursor = slab + kGrain * ((sizeof(Slab) + kGrain - 1) / kGrain);
        pool.end = slab + size;
        POISON(pool.cursor, static_cast<std::size_t>(pool.end - pool.cursor));
    }
    char* block = pool.cursor;
    pool.cursor += bytes;
    return block;
}

} // namespace

void* allocateNode(std::size_t size)
{
    if (size == 0 || size > kLargestPooledNode)
        return ::operator new(size);
    Pool& pool = g_pool;
    const std::size_t sizeClass = sizeClassOf(size);
    const std::size_t bytes = sizeClass * kGrain;
    if (FreeBlock* block = pool.free[sizeClass]) {
        pool.free[sizeClass] = block->next;
        UNPOISON(block, bytes);
        ++pool.blocksInUse;
        return block;
    }
    char* block = carve(pool, bytes);
    UNPOISON(block, bytes);
    ++pool.blocksInUse;
    return block;
}

void releaseNode(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size == 0 || size > kLargestPooledNode) {
        ::operator delete(block);
        return;
    }
    Pool& pool = g_pool;
    const std::size_t sizeClass = sizeClassOf(size);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free[sizeClass];
    pool.free[sizeClass] = freed;
    POISON(static_cast<char*>(block) + sizeof(FreeBlock), sizeClass * kGrain - sizeof(FreeBlock));
    if (--pool.blocksInUse == 0) {
        // The last node is gone (the class sources were reset, say): the free
        // lists, scattered over the slabs in the order the trees were freed,
        // are dropped, and the next nodes are laid out one after the other
        // again, which is what the processor's caches read fastest.
        std::fill(std::begin(pool.free), std::end(pool.free), nullptr);
        pool.reuse = pool.slabs;
        pool.cursor = pool.end = nullptr;
    }
}

std::size_t nodePoolSlabBytes() { return g_pool.slabBytes; }

std::size_t nodePoolBlocksInUse() { return g_pool.blocksInUse; }
