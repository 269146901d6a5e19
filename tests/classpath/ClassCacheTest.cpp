// The class cache's memory budget: its accounting, and which classes it lets
// go of when the budget is passed.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "NodeCount.hpp"
#include "TreeBuilding.hpp"

namespace {

using ClassCacheTest = ClassSourcesTest;

// The node count of a class that costs a little over a third of the budget.
constexpr std::size_t kThirdOfTheBudget = kClassCacheBudget / 3 / kApproxBytesPerNode + 1;

TEST_F(ClassCacheTest, CountsNodesAndBytes)
{
    const auto bytes = std::make_shared<const std::vector<unsigned char>>(100, 0);
    cacheClass("p/A", stringNode(1), bytes, 10);
    EXPECT_EQ(cachedClassMemory(), 10 * kApproxBytesPerNode + 200);
    cacheClass("p/A", stringNode(1), nullptr, 5); // replaced, not added
    EXPECT_EQ(cachedClassMemory(), 5 * kApproxBytesPerNode);
    clearClassCache();
    EXPECT_EQ(cachedClassMemory(), 0u);
}

TEST_F(ClassCacheTest, LetsGoOfTheLeastRecentlyUsedPastTheBudget)
{
    cacheClass("p/A", stringNode(1), nullptr, kThirdOfTheBudget);
    cacheClass("p/B", stringNode(1), nullptr, kThirdOfTheBudget);
    EXPECT_TRUE(cachedClass("p/A")); // now B is the least recently used
    cacheClass("p/C", stringNode(1), nullptr, kThirdOfTheBudget);

    EXPECT_TRUE(isClassCached("p/A"));
    EXPECT_FALSE(isClassCached("p/B"));
    EXPECT_TRUE(isClassCached("p/C"));
    EXPECT_LE(cachedClassMemory(), kClassCacheBudget);
}

TEST_F(ClassCacheTest, KeepsTheClassJustStoredWhateverItCosts)
{
    cacheClass("p/A", stringNode(1), nullptr, 1);
    cacheClass("p/Huge", stringNode(1), nullptr, 2 * kClassCacheBudget / kApproxBytesPerNode);
    EXPECT_EQ(cachedClassCount(), 1u);
    EXPECT_TRUE(isClassCached("p/Huge"));
}

TEST_F(ClassCacheTest, ClassLetGoOfIsParsedAgainWhenAskedFor)
{
    writeFileBytes(path("src/p/Q.class"), classBytes("p/Q"));
    addToClassPath(path("src"));
    const RefAST first = CJClassSource().loadClass("p.Q");
    ASSERT_TRUE(first);
    EXPECT_GT(cachedClassMemory(), 0u);

    cacheClass("p/Huge", stringNode(1), nullptr, kClassCacheBudget / kApproxBytesPerNode);
    EXPECT_FALSE(isClassCached("p/Q"));
    const RefAST again = CJClassSource().loadClass("p.Q");
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), first.get());
    EXPECT_TRUE(cachedClassBytes("p/Q"));
}

} // namespace
