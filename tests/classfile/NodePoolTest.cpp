// The node pool: blocks of one size are reused, blocks never overlap across
// slabs, sizes outside the pool go to the heap, and a tree freed on another
// thread than the one that made it is safe.
#include "NodePool.hpp"
#include "ValueAST.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(NodePool, AReleasedBlockIsReusedByItsSizeOnly)
{
    void* keeper = allocateNode(88); // the pool is never empty during the test
    void* first = allocateNode(88);
    releaseNode(first, 88);
    void* other = allocateNode(112); // another size: another list
    EXPECT_NE(other, first);
    void* again = allocateNode(85); // rounds to the same size as 88
    EXPECT_EQ(again, first);
    releaseNode(again, 85);
    releaseNode(other, 112);
    releaseNode(keeper, 88);
}

TEST(NodePool, OnceEveryBlockIsFreeTheSlabsAreLaidOutAgainFromTheirStart)
{
    // Blocks freed in an order of their own would otherwise be handed out
    // in the reverse of that order; after the last one goes, they come in
    // address order again.
    if (nodePoolBlocksInUse() != 0)
        GTEST_SKIP() << "nodes of other tests are still alive";
    std::vector<char*> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(static_cast<char*>(allocateNode(96)));
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        releaseNode(blocks[i], 96);
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        releaseNode(blocks[i], 96);
    const std::size_t slabBytes = nodePoolSlabBytes();

    std::vector<char*> again;
    for (int i = 0; i < 1000; ++i)
        again.push_back(static_cast<char*>(allocateNode(96)));
    std::size_t jumps = 0; // from one slab to the next
    for (std::size_t i = 1; i < again.size(); ++i)
        jumps += again[i] != again[i - 1] + 96;
    EXPECT_LE(jumps, 1000 * 96 / kNodeSlabSize + 1);
    EXPECT_EQ(nodePoolSlabBytes(), slabBytes); // no slab was added
    for (char* block : again)
        releaseNode(block, 96);
}

TEST(NodePool, BlocksNeverOverlapAcrossManySlabs)
{
    // Enough blocks of mixed sizes to fill many slabs; each is filled with a
    // pattern of its own and checked once all are made.
    const std::size_t sizes[] = {88, 104, 112, 8, kLargestPooledNode, 200};
    struct Made {
        unsigned char* block;
        std::size_t size;
        unsigned char mark;
    };
    std::vector<Made> made;
    for (std::size_t i = 0; made.size() < 200000; ++i) {
        const std::size_t size = sizes[i % std::size(sizes)];
        auto* block = static_cast<unsigned char*>(allocateNode(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
        const auto mark = static_cast<unsigned char>(i);
        std::memset(block, mark, size);
        made.push_back({block, size, mark});
    }
    for (const Made& m : made) {
        for (std::size_t b = 0; b < m.size; ++b)
            ASSERT_EQ(m.block[b], m.mark);
    }
    for (const Made& m : made)
        releaseNode(m.block, m.size);
    EXPECT_GE(nodePoolSlabBytes(), 200000u * 88u);
}

TEST(NodePool, SizesOutsideThePoolComeFromTheHeap)
{
    for (std::size_t size : {std::size_t{0}, kLargestPooledNode + 1, std::size_t{4096}}) {
        void* block = allocateNode(size);
        ASSERT_NE(block, nullptr);
        if (size)
            std::memset(block, 0xAB, size);
        releaseNode(block, size);
    }
    releaseNode(nullptr, 88);
}

TEST(NodePool, ATreeMadeOnOneThreadIsFreedOnAnother)
{
    RefAST root;
    std::thread maker([&root] {
        root = RefAST(new ShortAST(8, 3));
        root->setFirstChild(RefAST(new StringAST(9, std::string(100, 'x'))));
        root->setNextSibling(RefAST(new IntAST(10, 7)));
    });
    maker.join();
    EXPECT_EQ(root->getFirstChild()->getText(), std::string(100, 'x'));
    root = nullAST;
}

} // namespace
