// Listing and reading archives: which entries are listed, how an entry is
// located and read, and damaged or hostile archives.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassPath.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace {

using ArchiveReaderTest = ClassSourcesTest;
using Names = std::vector<std::string>;

// Sentinel put in the output before each listing, so a test can tell a listing that left the
// vector alone from one that cleared or replaced it.
const Names kUntouched = {"left alone"};

// Lists `archive` into a vector that starts out as kUntouched and hands back both the vector and
// the returned count; when no class is found the sentinel survives, as the last case below
// expects.
Names listed(const std::string& archive, int& count)
{
    Names names = kUntouched;
    count = listArchiveClasses(archive, names);
    return names;
}

TEST_F(ArchiveReaderTest, ListsClassEntriesInCentralDirectoryOrder)
{
    // 253 'a's plus ".class" is exactly 259 bytes, the longest name listed whole.
    const std::string cut253 = std::string(253, 'a') + ".class";        // 259 bytes
    // 294 'b's plus ".class" is 300 bytes; cut to 259 it is 259 'b's with no ".class", so it is
    // not listed.
    const std::string long300 = std::string(294, 'b') + ".class";       // cut to 259: no suffix left
    // 266 bytes; its first 259 bytes are cut253, which does end in ".class", so this entry is
    // listed as cut253.
    const std::string cutToClass = cut253 + "X.class";                  // cut to 259: cut253
    struct Case {
        const char* what;
        std::vector<TestEntry> entries;
        int count;
        Names names;
    } cases[] = {
        {"classes only, in stored order, other entries skipped",
         {{"b/C.class", "x"}, {"META-INF/MANIFEST.MF", "x"}, {"a/b/C.class", "x"}, {"a/b/C.CLASS", "x"},
          {"a/b/C.class.bak", "x"}, {"a/", ""}, {".class", "x"}, {"lib/inner.jar", "x"}},
         3, {"b/C.class", "a/b/C.class", ".class"}},
        {"backslashes kept as stored", {{"a\\b\\C.class", "x"}}, 1, {"a\\b\\C.class"}},
        {"duplicates listed as often as they occur", {{"p/Q.class", "1"}, {"p/Q.class", "2"}}, 2,
         {"p/Q.class", "p/Q.class"}},
        {"an empty entry is listed", {{"p/E.class", ""}}, 1, {"p/E.class"}},
        {"a 259-byte name is listed whole", {{cut253, "x"}}, 1, {cut253}},
        {"a longer name is cut to 259 bytes before the suffix test",
         {{long300, "x"}, {cutToClass, "x"}}, 1, {cut253}},
        {"directories and a manifest only", {{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "x"}, {"p/", ""}},
         0, kUntouched},
    };
    // Gives each case its own archive file, so no case reuses another case's file or whatever was
    // kept about it.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = path("list" + std::to_string(serial++) + ".jar");
        writeTestArchive(archive, c.entries);
        // Starts at -1 so the check below shows that the listing set the count.
        int count = -1;
        EXPECT_EQ(listed(archive, count), c.names);
        EXPECT_EQ(count, c.count);
    }
}

// The listing's suffix test is case-sensitive: only a.zip is listed, while the upper- and
// mixed-case suffixes, a suffix followed by more text, a file that is not an archive, a missing
// file and the empty path all leave the names untouched and count 0.
TEST_F(ArchiveReaderTest, ListsNothingForPathsThatAreNotLowerCaseArchives)
{
    const std::vector<TestEntry> entries = {{"p/Q.class", "x"}};
    writeTestArchive(path("a.zip"), entries);
    writeTestArchive(path("b.JAR"), entries);
    writeTestArchive(path("c.Zip"), entries);
    writeTestArchive(path("d.jar.bak"), entries);
    writeFileBytes(path("e.jar"), "not an archive at all");
    int count = -1;
    EXPECT_EQ(listed(path("a.zip"), count), Names{"p/Q.class"});
    for (const char* name : {"b.JAR", "c.Zip", "d.jar.bak", "e.jar", "missing.jar", ""}) {
        SCOPED_TRACE(name);
        // The empty name is passed as an empty path, not as the fixture directory that path("")
        // would give.
        EXPECT_EQ(listed(*name ? path(name) : "", count), kUntouched);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(ArchiveReaderTest, FoldsOnlyAsciiUpperCase)
{
    // Only 'A'..'Z' change; the characters just outside both letter ranges ('@', '[', '`', '{')
    // and bytes at or above 0x80 pass through unchanged.
    EXPECT_EQ(foldToLowerAscii("AbZ/@[`{\xC3\x89\xC4\x80"), "abz/@[`{\xC3\x89\xC4\x80");
    // The embedded NUL neither ends the string nor gets dropped: all 3 bytes come back.
    EXPECT_EQ(foldToLowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
}

// Lookup differs from listing: the name is matched without regard to case, backslashes in stored
// or requested names match slashes, a name over 259 bytes is matched whole, and an entry stored
// uncompressed (the third field `true`) is read like a deflated one.
TEST_F(ArchiveReaderTest, LocatesEntriesWithoutRegardToCase)
{
    const std::string q = classBytes("p/Q");
    const std::string longName = "l/" + std::string(300, 'n') + ".class";
    writeTestArchive(path("x.jar"), {{"P/Q.CLASS", q}, {"a\\b\\C.class", "backslashed"}, {longName, "long"},
                                    {"dup/D.class", "second"}, // the last of equal names, as the JDK's zip reader takes it {"dup/D.class", "second"},
                                    {"s/Stored.class", "stored bytes", true}});
    struct Case {
        const char* entry;
        std::string bytes; // "<null>" when not found
    } cases[] = {
        {"p/Q.class", q},
        {"p/q.class", q},
        {"a/b/C.class", "backslashed"},
        {"A\\B/c.CLASS", "backslashed"},
        {longName.c_str(), "long"},
        {"dup/D.class", "second"}, // the last of equal names, as the JDK's zip reader takes it
        {"s/Stored.class", "stored bytes"},
        {"p/Q", "<null>"},
        {"p/R.class", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::vector<unsigned char> bytes;
        const bool read = readArchiveEntryBytes(path("x.jar"), c.entry, bytes);
        // "<null>" stands for a failed read, so a missing entry differs from an entry with empty
        // content.
        EXPECT_EQ(read ? std::string(bytes.begin(), bytes.end()) : "<null>", c.bytes);
    }
}

// Entries are found through an index of the archive kept between reads;
// an archive rewritten under the same name is read afresh.
TEST_F(ArchiveReaderTest, RewrittenArchiveIsReadAfresh)
{
    // Reads through the same path each time, so any index kept for x.jar between calls is used for
    // the second pair of reads.
    const auto read = [&](const std::string& entry) {
        std::vector<unsigned char> bytes;
        return readArchiveEntryBytes(path("x.jar"), entry, bytes) ? std::string(bytes.begin(), bytes.end())
                                                                 : std::string("<null>");
    };
    writeTestArchive(path("x.jar"), {{"a/A.class", "old"}});
    EXPECT_EQ(read("a/A.class"), "old");
    EXPECT_EQ(read("b/B.class"), "<null>");

    // Removed first, so the rewrite produces a new file rather than overwriting the old one in
    // place.
    std::filesystem::remove(path("x.jar"));
    // B now comes first and is longer, so a/A.class lies at another offset; offsets kept from the
    // old index would point into B's data.
    writeTestArchive(path("x.jar"), {{"b/B.class", "new B, a longer entry"}, {"a/A.class", "new"}});
    // Moved ahead, so the change shows even where file times are coarse.
    std::filesystem::last_write_time(path("x.jar"), std::filesystem::last_write_time(path("x.jar"))
                                                        + std::chrono::seconds(2));
    EXPECT_EQ(read("a/A.class"), "new");
    EXPECT_EQ(read("b/B.class"), "new B, a longer entry");
}

// The upper-case ".JAR" suffix is accepted here, unlike in listing, and the dotted entry name
// "p.Q.class" is read as p/Q.class.
TEST_F(ArchiveReaderTest, ReadArchiveEntryNormalisesTheNameAndPutsTheFoldedPathOnTheClassPath)
{
    const std::string q = classBytes("p/Q");
    writeTestArchive(path("Lib/X.JAR"), {{"p/Q.class", q}});
    CJClassSource source;
    // Opened under the caller's spelling, which names the file here.
    EXPECT_EQ(drain(source.readArchiveEntry(path("Lib/X.JAR"), "p.Q.class")), q);
    // The root recorded is the case-folded spelling of the path, not the spelling the file was
    // opened under.
    EXPECT_EQ(classPathRoots(), Names{path("lib/x.jar")});
}

// A refused path yields no stream and is not added to the class path either.
TEST_F(ArchiveReaderTest, ReadArchiveEntryRefusesPathsWithoutAnArchiveSuffix)
{
    writeTestArchive(path("x.jar.bak"), {{"p/Q.class", classBytes("p/Q")}});
    CJClassSource source;
    EXPECT_EQ(drain(source.readArchiveEntry(path("x.jar.bak"), "p/Q.class")), "<null>");
    EXPECT_EQ(drain(source.readArchiveEntry("", "p/Q.class")), "<null>");
    EXPECT_TRUE(classPathRoots().empty());
}

// Listing includes an empty entry (see the first test), but readArchiveEntry hands back nothing
// for it.
TEST_F(ArchiveReaderTest, EmptyEntryCountsAsMissing)
{
    writeTestArchive(path("x.jar"), {{"p/E.class", ""}});
    CJClassSource source;
    EXPECT_EQ(drain(source.readArchiveEntry(path("x.jar"), "p/E.class")), "<null>");
}

// kMaxArchiveEntrySize is an inclusive limit: one byte over is refused, exactly at the limit is
// read.
TEST_F(ArchiveReaderTest, EntryDeclaringMoreThanTheLimitIsNotRead)
{
    // A real bomb: a little over the limit of zeros deflates to a few kB.
    writeTestArchive(path("bomb.jar"), {{"p/Bomb.class", std::string(kMaxArchiveEntrySize + 1, '\0')}});
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(readArchiveEntryBytes(path("bomb.jar"), "p/Bomb.class", bytes));
    // A refused read leaves the output vector empty.
    EXPECT_TRUE(bytes.empty());

    // The limit itself is read.
    writeTestArchive(path("edge.jar"), {{"p/Edge.class", std::string(kMaxArchiveEntrySize, '\0')}});
    EXPECT_TRUE(readArchiveEntryBytes(path("edge.jar"), "p/Edge.class", bytes));
    EXPECT_EQ(bytes.size(), kMaxArchiveEntrySize);
}

std::string contentOf(const std::string& archive, const std::string& entry)
{
    std::vector<unsigned char> bytes;
    return readArchiveEntryBytes(archive, entry, bytes) ? std::string(bytes.begin(), bytes.end()) : "<null>";
}

// 3u << 19 is 1,572,864 bytes; filled with pseudo-random bytes it stays over a megabyte once
// compressed.
TEST_F(ArchiveReaderTest, LargeIncompressibleEntriesAreReadWhole)
{
    // Over a megabyte even compressed: read in chunks rather than at once.
    std::string noise(3u << 19, '\0');
    // A 32-bit linear congruential generator; each step keeps only the top 8 bits, since the low
    // bits of such a generator repeat with short periods.
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        const std::string archive = path(stored ? "stored.jar" : "deflated.jar");
        writeTestArchive(archive, {{"p/Noise.class", noise, stored}});
        // Compared through EXPECT_TRUE so that a failure does not print two strings of 1.5 MiB
        // each.
        EXPECT_TRUE(contentOf(archive, "p/Noise.class") == noise);
    }
}

// Each case builds an intact archive with one entry, p/Q.class, damages it, and then reads, lists
// and loads it; a declared size above the real content or the limit yields nothing, a declared
// size below it truncates the read, and the CRC is ignored.
TEST_F(ArchiveReaderTest, EntriesYieldTheirBytesNothingOrWhatTheirSizesAllow)
{
    const std::string content = classBytes("p/Q") + std::string(1000, 'z');
    struct Case {
        const char* what;
        bool stored;
        std::function<void(const std::string&)> damage;
        std::string expected;
    } cases[] = {
        {"intact", false, [](const std::string&) {}, content},
        {"stored, intact", true, [](const std::string&) {}, content},
        {"declares a huge size", false,
         [](const std::string& a) { patchFirstEntry(a, EntryField::UncompressedSize, 0x7FFFFFFF); }, "<null>"},
        {"declares the zip64 marker size without zip64 data", false,
         [](const std::string& a) { patchFirstEntry(a, EntryField::UncompressedSize, 0xFFFFFFFF); }, "<null>"},
        {"declares more than it holds, under the limit", false,
         [](const std::string& a) { patchFirstEntry(a, EntryField::UncompressedSize, 10u << 20); }, "<null>"},
        {"declares a little more than it holds", false,
         [&](const std::string& a) {
             // 100 more than the entry's real uncompressed length.
             patchFirstEntry(a, EntryField::UncompressedSize, static_cast<std::uint32_t>(content.size() + 100));
         },
         "<null>"},
        {"stored, declares more than it holds", true,
         [](const std::string& a) { patchFirstEntry(a, EntryField::UncompressedSize, 10u << 20); }, "<null>"},
        {"declares less than it holds: read up to the declared size", false,
         [](const std::string& a) { patchFirstEntry(a, EntryField::UncompressedSize, 10); }, content.substr(0, 10)},
        {"stored, compressed size past the end of the archive", true,
         [](const std::string& a) { patchFirstEntry(a, EntryField::CompressedSize, 0x7FFFFFFF); }, "<null>"},
        {"bad checksum: not examined", false,
         [](const std::string& a) { patchFirstEntry(a, EntryField::Crc, 0x12345678); }, content},
        {"corrupt deflate stream", false,
         [](const std::string& a) {
             std::string bytes = readFileBytes(a);
             // The first entry's data begins here; overwriting its first 16 bytes with 0xFF makes
             // the deflate stream invalid.
             const std::size_t data = firstEntryDataOffset(bytes);
             for (std::size_t i = data; i < data + 16; ++i)
                 bytes[i] = '\xFF';
             writeFileBytes(a, bytes);
         },
         "<null>"},
        {"local header disagrees with the central directory: read as the JVM reads it", false,
         [](const std::string& a) {
             std::string bytes = readFileBytes(a);
             // The entry is the first in the archive, so offset 22 of the file is the low byte of
             // the local header's uncompressed size; reads take the central directory's size, and
             // the content still comes back whole.
             bytes[22] = static_cast<char>(bytes[22] + 1); // local uncompressed size only
             writeFileBytes(a, bytes);
         },
         content},
        {"truncated to half", false,
         [](const std::string& a) {
             const std::string bytes = readFileBytes(a);
             // Half the archive leaves no central directory or end record.
             writeFileBytes(a, bytes.substr(0, bytes.size() / 2));
         },
         "<null>"},
        {"bytes cut out of the entry data", false,
         [](const std::string& a) {
             std::string bytes = readFileBytes(a);
             // Deleting 8 bytes inside the data shifts everything after it, so the offsets the
             // central directory records no longer point at what they name.
             bytes.erase(firstEntryDataOffset(bytes) + 4, 8);
             writeFileBytes(a, bytes);
         },
         "<null>"},
        {"central directory overwritten", false,
         [](const std::string& a) {
             std::string bytes = readFileBytes(a);
             // Locates the central directory header by its signature; the 42 bytes after the
             // signature, up to the 46-byte fixed length of the header, are overwritten while the
             // signature itself stays.
             const std::size_t central = bytes.find(std::string("PK\1\2", 4));
             for (std::size_t i = central + 4; i < central + 46; ++i)
                 bytes[i] = '\xEE';
             writeFileBytes(a, bytes);
         },
         "<null>"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file name per case, so no case reads an archive or index left by an earlier
        // case.
        const std::string archive = path("damaged" + std::to_string(serial++) + ".jar");
        writeTestArchive(archive, {{"p/Q.class", content, c.stored}});
        c.damage(archive);
        EXPECT_EQ(contentOf(archive, "p/Q.class"), c.expected);
        Names names;
        listArchiveClasses(archive, names); // must not crash; what it lists depends on the damage
        CJClassSource source;
        // Puts the damaged archive on the class path so that loadClass goes through the same
        // reader.
        addToClassPath(archive);
        stderrLinesOf([&] { source.loadClass("p.Q"); }); // nothing found, or a parse error
        // Clears the class path and what the sources keep, so the next case starts with neither
        // this archive nor its load result.
        resetClassSources();
    }
}

// openClassFile only tests that the path exists: a file yields its bytes, and a missing or empty
// path yields no stream.
TEST_F(ArchiveReaderTest, OpenClassFileTestsExistence)
{
    writeFileBytes(path("p/Q.class"), "bytes");
    std::filesystem::create_directories(path("dir.class"));
    CJClassSource source;
    EXPECT_EQ(drain(source.openClassFile(path("p/Q.class"))), "bytes");
    EXPECT_EQ(drain(source.openClassFile(path("missing.class"))), "<null>");
    EXPECT_EQ(drain(source.openClassFile("")), "<null>");
    // A directory passes the existence test and delivers no bytes.
    EXPECT_EQ(drain(source.openClassFile(path("dir.class"))), "");
}

} // namespace
