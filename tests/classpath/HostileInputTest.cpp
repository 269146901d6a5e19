// Small crafted files that once cost minutes and gigabytes: each is built
// here and must stay within the bounds, as the process's own accounting (the
// node counts, the cache's cost, the archive statistics) shows them.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "ArchiveReader.hpp"
#include "CJClassRecord.hpp"
#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassLoading.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "NodeCount.hpp"

namespace {

using Lines = std::vector<std::string>;

std::string asString(const ByteVector& bytes) { return {bytes.begin(), bytes.end()}; }

// A class whose one method's Code carries a StackMap of `frames` frames, each
// with 65,535 one-byte locals: a node for nearly every byte of the file.
std::string stackMapBomb(const std::string& name, int frames)
{
    ClassFileBuilder builder;
    builder.thisClass(name).superClass("");
    Bytes map;
    map.u2(static_cast<unsigned>(frames));
    for (int i = 0; i < frames; ++i) {
        map.u2(0).u2(0xFFFF);
        map.raw(ByteVector(0xFFFF, 0x01)); // ITEM_INTEGER
        map.u2(0);
    }
    Bytes code;
    code.u2(1).u2(1).u4(1).u1(0xB1).u2(0);
    code.u2(1).raw(builder.attribute("StackMap", map));
    builder.addMethod(0x0001, "m", "()V", {builder.attribute("Code", code)});
    return asString(builder.build());
}

// Enough frames to pass the bound on one class's nodes.
const int kFramesPastTheBound = static_cast<int>(kMaxNodesPerClass / 0xFFFF) + 1;

const std::string kTooManyNodes = "class too large to show: more than " + std::to_string(kMaxNodesPerClass) + " nodes";

class HostileInputTest : public ClassSourcesTest {
protected:
    void SetUp() override
    {
        ClassSourcesTest::SetUp();
        resetArchiveReadStatistics();
        ParseNodeCount::resetPeak();
    }

    // Opens an archive of `entries` as File > Open does; its class list.
    std::vector<std::string> openArchive(const std::vector<TestEntry>& entries)
    {
        writeTestArchive(path("hostile.jar"), entries);
        return openClassSources(path("hostile.jar"));
    }

    // Loads every listed class as `quillon-cli check` does; the stderr lines.
    Lines checkAll(const std::vector<std::string>& names)
    {
        return stderrLinesOf([&] {
            for (const std::string& name : names) {
                CJClassRecord record;
                record.load(name);
                record.syntaxTree();
            }
        });
    }
};

TEST_F(HostileInputTest, ClassOfTooManyNodesFailsAtTheBound)
{
    // However many frames the bomb has, its parse stops at the bound.
    const std::vector<std::string> names = openArchive(
        {{"p/Bomb.class", stackMapBomb("p/Bomb", kFramesPastTheBound)}, {"p/Ok.class", classBytes("p/Ok", "p/Bomb")}});
    const Lines errors = checkAll(names);

    EXPECT_EQ(errors, Lines{kTooManyNodes});
    EXPECT_LE(ParseNodeCount::peakNodesInParses(), kMaxNodesPerClass);
    EXPECT_EQ(ParseNodeCount::nodesInParses(), 0u);
    EXPECT_EQ(cachedClassCount(), 1u);

    // Asked for again, it is not parsed again (nor was it as Ok's super
    // class); its message is repeated.
    EXPECT_EQ(stderrLinesOf([] { EXPECT_FALSE(CJClassSource().loadClass("p.Bomb")); }), Lines{kTooManyNodes});
    EXPECT_EQ(archiveReadStatistics().entriesOpened, 2u);
}

TEST_F(HostileInputTest, LooseClassFileIsReadOnlyUpToTheEntryLimit)
{
    // A class padded past the limit, as the opened file and as a super class
    // found under the package root.
    const std::string padding(kMaxArchiveEntrySize, '\0');
    writeFileBytes(path("src/p/Big.class"), classBytes("p/Big") + padding);
    writeFileBytes(path("src/p/Small.class"), classBytes("p/Small", "p/Big"));

    const std::string tooLarge = "class file too large to show: more than " + std::to_string(kMaxArchiveEntrySize) + " bytes";
    Lines errors = stderrLinesOf([&] { openClassSources(path("src/p/Big.class")); });
    EXPECT_EQ(errors, Lines{tooLarge});

    errors = stderrLinesOf([&] { EXPECT_EQ(openClassSources(path("src/p/Small.class")), Lines{"p.Small"}); });
    EXPECT_TRUE(errors.empty()); // the super class is missing, silently
    EXPECT_FALSE(isClassCached("p/Big"));
}

TEST_F(HostileInputTest, EntryThatFailsIsReadOncePerOpen)
{
    // A zero-filled entry at the size limit, and many small classes that
    // extend it: it is inflated and fails once, not once per subclass.
    constexpr int kSubclasses = 1200;
    std::vector<TestEntry> entries;
    for (int i = 0; i < kSubclasses; ++i)
        entries.push_back({"p/C" + std::to_string(i) + ".class", classBytes("p/C" + std::to_string(i), "p/Zero")});
    entries.push_back({"p/Zero.class", std::string(kMaxArchiveEntrySize, '\0')});
    const std::vector<std::string> names = openArchive(entries);
    const Lines errors = checkAll(names);

    EXPECT_EQ(archiveReadStatistics().entriesOpened, static_cast<std::size_t>(kSubclasses) + 1);
    EXPECT_LT(archiveReadStatistics().bytesInflated, 2 * kMaxArchiveEntrySize);
    EXPECT_EQ(cachedClassCount(), static_cast<std::size_t>(kSubclasses));
    // Its parse error when it was first met as a super class, and again when
    // it is chosen itself; nothing for the other subclasses.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], errors[0]);
}

TEST_F(HostileInputTest, NamesMissingFromTheArchiveAreAnsweredByItsIndex)
{
    constexpr int kMissing = 16000;
    ClassFileBuilder builder;
    builder.thisClass("p/Many").superClass("java/lang/Object");
    for (int i = 0; i < kMissing; ++i)
        builder.addInterface("q/I" + std::to_string(i));
    const std::vector<std::string> names = openArchive({{"p/Many.class", asString(builder.build())}});
    const Lines errors = checkAll(names);

    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(isClassCached("p/Many"));
    // Only the class itself was read; no missing name opened the archive.
    EXPECT_EQ(archiveReadStatistics().entriesOpened, 1u);
}

TEST_F(HostileInputTest, NestedParsesShareOneBoundOnNodes)
{
    // A chain of classes, each with a pool of some 195,000 nodes that it
    // holds while its super class is parsed.
    constexpr int kChain = 8;
    std::vector<TestEntry> entries;
    for (int i = 0; i < kChain; ++i) {
        ClassFileBuilder builder;
        builder.thisClass("p/C" + std::to_string(i)).superClass("p/C" + std::to_string(i + 1));
        for (int entry = 0; entry < 65000; ++entry)
            builder.rawEntry(Bytes().u1(9).u2(1).u2(1)); // a Fieldref: three nodes
        entries.push_back({"p/C" + std::to_string(i) + ".class", asString(builder.build())});
    }
    writeTestArchive(path("chain.jar"), entries);
    addToClassPath(path("chain.jar"));

    const Lines errors = stderrLinesOf([] { EXPECT_TRUE(CJClassSource().loadClass("p.C0")); });
    ASSERT_EQ(errors, Lines{"classes being loaded together too large to show: more than "
                            + std::to_string(kMaxNodesInParses) + " nodes"});
    EXPECT_LE(ParseNodeCount::peakNodesInParses(), kMaxNodesInParses);
    const std::size_t loaded = cachedClassCount();
    ASSERT_LT(loaded, static_cast<std::size_t>(kChain));

    // The class that passed the shared bound loads on its own.
    const std::string cut = "p/C" + std::to_string(loaded);
    EXPECT_FALSE(isClassCached(cut));
    EXPECT_TRUE(CJClassSource().loadClass(cut));
}

} // namespace
