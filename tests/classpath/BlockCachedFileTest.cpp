// Archives read through the kept blocks: reads across and at the ends of
// blocks, empty and shrinking files, and archives held open between reads.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "ArchiveIndex.hpp"
#include "ArchiveReader.hpp"
#include "BlockCachedFile.hpp"

#include <filesystem>
#include <random>

namespace {

using BlockCachedFileTest = ClassSourcesTest;

// A file opened through the functions, closed at the end of the scope.
class OpenedFile {
public:
    explicit OpenedFile(const std::string& path) : m_functions(blockCachedFileFunctions())
    {
        m_stream = m_functions.zopen64_file(m_functions.opaque, path.c_str(),
                                            ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    }
    ~OpenedFile()
    {
        if (m_stream)
            m_functions.zclose_file(m_functions.opaque, m_stream);
    }
    bool isOpen() const { return m_stream != nullptr; }

    // What a read of `size` bytes at `offset` (from the origin) delivers.
    std::string read(std::uint64_t offset, std::size_t size, int origin = ZLIB_FILEFUNC_SEEK_SET)
    {
        if (m_functions.zseek64_file(m_functions.opaque, m_stream, offset, origin) != 0)
            return "<seek failed>";
        std::string bytes(size, '\0');
        bytes.resize(m_functions.zread_file(m_functions.opaque, m_stream, bytes.data(), static_cast<uLong>(size)));
        return bytes;
    }
    std::uint64_t position() { return m_functions.ztell64_file(m_functions.opaque, m_stream); }

private:
    zlib_filefunc64_def m_functions;
    voidpf m_stream = nullptr;
};

std::string patternedBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string entryContent(const std::string& archive, const std::string& entry)
{
    std::vector<unsigned char> bytes;
    return readArchiveEntryBytes(archive, entry, bytes) ? std::string(bytes.begin(), bytes.end()) : "<null>";
}

TEST_F(BlockCachedFileTest, ReadsDeliverTheFileWhereverTheyFallAgainstTheBlocks)
{
    const std::size_t size = 3 * kFileBlockSize + 100;
    const std::string file = patternedBytes(size);
    writeFileBytes(path("f.bin"), file);
    OpenedFile opened(path("f.bin"));
    ASSERT_TRUE(opened.isOpen());

    struct Case {
        const char* what;
        std::uint64_t offset;
        std::size_t size;
    } cases[] = {
        {"within the first block", 10, 100},
        {"across one block boundary", kFileBlockSize - 3, 7},
        {"across three blocks", 5, 3 * kFileBlockSize},
        {"the last byte", size - 1, 1},
        {"past the end: what there is", size - 10, 50},
        {"wholly past the end: nothing", size + 5, 10},
        {"the whole file and more", 0, size + kFileBlockSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = c.offset < size ? file.substr(c.offset, c.size) : "";
        EXPECT_EQ(opened.read(c.offset, c.size), expected);
        EXPECT_EQ(opened.position(), c.offset + expected.size());
    }
    EXPECT_EQ(opened.read(10, 10, ZLIB_FILEFUNC_SEEK_END), "");
    EXPECT_EQ(opened.position(), size + 10);
}

TEST_F(BlockCachedFileTest, EmptyFilesAndFoldersAndMissingFiles)
{
    writeFileBytes(path("empty.bin"), "");
    OpenedFile empty(path("empty.bin"));
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.read(0, 10), "");

    EXPECT_FALSE(OpenedFile(path("missing.bin")).isOpen());
    std::filesystem::create_directories(path("folder.jar"));
    EXPECT_FALSE(OpenedFile(path("folder.jar")).isOpen());

    std::vector<std::string> names;
    EXPECT_EQ(listArchiveClasses(path("empty.bin.jar"), names), 0);
    writeFileBytes(path("empty.jar"), "");
    EXPECT_EQ(listArchiveClasses(path("empty.jar"), names), 0);
    EXPECT_EQ(entryContent(path("empty.jar"), "p/A.class"), "<null>");
}

TEST_F(BlockCachedFileTest, ReadingEntriesCostsAFewBlockReadsNotOneCallPerField)
{
    std::vector<TestEntry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back({"p/C" + std::to_string(i) + ".class", classBytes("p/C" + std::to_string(i))});
    writeTestArchive(path("many.jar"), entries);

    resetBlockReadStatistics();
    for (const TestEntry& entry : entries)
        ASSERT_EQ(entryContent(path("many.jar"), entry.name), entry.bytes) << entry.name;
    // The archive is far smaller than a block: it is fetched once, however
    // often the index and the entries are read.
    EXPECT_EQ(blockReadStatistics().blocksFetched, 1u);
}

TEST_F(BlockCachedFileTest, AnEntryEndingAtTheEndOfTheFileAndAcrossBlocks)
{
    // Stored, so that its bytes lie in the archive as they are, across two
    // block boundaries, and the central directory follows in the last block.
    const std::string big = patternedBytes(2 * kFileBlockSize + 17);
    writeTestArchive(path("big.jar"), {{"p/Small.class", "s"}, {"p/Big.class", big, true}});
    EXPECT_EQ(entryContent(path("big.jar"), "p/Big.class"), big);
    EXPECT_EQ(entryContent(path("big.jar"), "p/Small.class"), "s");
}

TEST_F(BlockCachedFileTest, AnArchiveThatShrinksWhileOpenFailsItsReadsAndIsReadAgainOnceRewritten)
{
    const std::string big = patternedBytes(4 * kFileBlockSize);
    writeTestArchive(path("s.jar"), {{"p/A.class", "a"}, {"p/Big.class", big, true}});
    {
        ArchiveReadRound round;
        ASSERT_EQ(entryContent(path("s.jar"), "p/A.class"), "a");
        // Cut in the middle of the big entry, while the archive is open and the
        // round takes its index for current.
        const std::string whole = readFileBytes(path("s.jar"));
        std::filesystem::resize_file(path("s.jar"), whole.size() / 2);
        EXPECT_EQ(entryContent(path("s.jar"), "p/Big.class"), "<null>");
    }
    // A new round looks at the file again and finds it changed.
    writeTestArchive(path("s.jar"), {{"p/A.class", "new"}});
    EXPECT_EQ(entryContent(path("s.jar"), "p/A.class"), "new");
    EXPECT_EQ(entryContent(path("s.jar"), "p/Big.class"), "<null>");
}

TEST_F(BlockCachedFileTest, AtMostSoManyArchivesStayOpenAndTheOthersAreOpenedAgain)
{
    const std::size_t archives = kMaxOpenArchives + 3;
    for (std::size_t i = 0; i < archives; ++i)
        writeTestArchive(path("a" + std::to_string(i) + ".jar"), {{"p/A.class", std::to_string(i)}});
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < archives; ++i)
            EXPECT_EQ(entryContent(path("a" + std::to_string(i) + ".jar"), "p/A.class"), std::to_string(i));

    std::size_t openDescriptors = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++openDescriptors;
    EXPECT_LT(openDescriptors, 3 + kMaxOpenArchives + 8); // the standard ones, the archives, a few of the test's
}

} // namespace
