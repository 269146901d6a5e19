// Memory for value nodes.
//
// A parsed class is tens of thousands of small nodes of a handful of sizes,
// made in one go and, when the class cache lets go of the class, freed in one
// go. Through malloc each node costs a chunk header, and freeing a tree
// whose nodes have long left the processor's caches made the allocator's
// merging of free chunks the largest cost of loading a jar. Here nodes come
// from slabs, one list of free blocks per size: making a node takes the
// head of its list or the next block of the current slab, freeing it puts
// it back at the head. Slabs are kept for later nodes, never returned; once
// no node is left, they are handed out again from their start. The first
// slabs are small; past a few megabytes they are large and aligned for huge
// pages.
//
// One pool serves the process, unlocked, as the parse's node count does
// (NodeCount.hpp): nodes are made and freed by one thread at a time. A tree
// made on one thread may be freed on another once the first is done with it.
//
// Under AddressSanitizer a free block is poisoned (except the link to the
// next free block), so a use of a freed node is still reported.
#ifndef QUILLON_CLASSFILE_NODEPOOL_HPP
#define QUILLON_CLASSFILE_NODEPOOL_HPP

#include <cstddef>

// Sizes up to this come from the pool; larger ones from operator new.
constexpr std::size_t kLargestPooledNode = 256;
constexpr std::size_t kNodeSlabSize = 64u * 1024u;

void* allocateNode(std::size_t size);
// `size` must be what the block was allocated with.
void releaseNode(void* block, std::size_t size) noexcept;

// Bytes of slabs the pool holds, in use or free, and the blocks in use.
std::size_t nodePoolSlabBytes();
std::size_t nodePoolBlocksInUse();

#endif
