// Every class of real jars on this machine: the listing holds every class
// entry, and every class loads by name, with its super class in the cache
// when the jar holds it.
#include "ClassSourcesFixture.hpp"

#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "Text.hpp"

#include <minizip/unzip.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace {

// What a scan of the constant pool tells about a class.
struct PoolFacts {
    bool readable = false;   // the pool is complete and its tags are known
    std::string superName;   // "" for none or unresolved
};

// Reads a big-endian u2 at `at`, giving 0 when either byte lies past the end, so a short file
// yields a zero count or index rather than a read beyond the buffer.
unsigned u2At(const std::vector<unsigned char>& b, std::size_t at)
{
    return at + 1 < b.size() ? (b[at] << 8) | b[at + 1] : 0;
}

// Walks the constant pool, which starts at offset 10 after the 8-byte header and the u2 count at
// offset 8, recording each entry's tag and offset so the super class's name can be resolved
// afterwards.
PoolFacts scanPool(const std::vector<unsigned char>& bytes)
{
    PoolFacts facts;
    const unsigned count = u2At(bytes, 8);
    std::vector<std::size_t> offsets(count, 0);
    std::vector<int> tags(count, 0);
    std::size_t at = 10;
    // Pool indices run from 1 to count − 1, so a count of 1 or 0 means no entries.
    for (unsigned i = 1; i < count; ++i) {
        // A pool that runs past the end of the bytes leaves readable false.
        if (at >= bytes.size())
            return facts;
        const int tag = bytes[at];
        tags[i] = tag;
        offsets[i] = at;
        switch (tag) {
        // Tag 1 holds a u2 length and then that many bytes, so it takes 3 + length bytes; a length
        // of 4 moves `at` by 7.
        case 1: at += 3 + u2At(bytes, at + 1); break;
        // Tag 2's length counts 2-byte units, so a length of 4 moves `at` by 11.
        case 2: at += 3 + 2 * u2At(bytes, at + 1); break;
        case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: at += 5; break;
        // Tags 5 and 6 hold 8 bytes and take two pool slots, so i moves one more place.
        case 5: case 6: at += 9; ++i; break;
        case 7: case 8: case 16: case 19: case 20: at += 3; break;
        case 15: at += 4; break;
        default: return facts; // a broken pool
        }
    }
    facts.readable = true;
    // After the pool come the access flags and this-class index, 2 bytes each, so the super class
    // index is at `at` + 4.
    const unsigned superIndex = u2At(bytes, at + 4);
    // An index of 0 means no super class; otherwise it must point at a tag-7 entry inside the
    // pool.
    if (superIndex > 0 && superIndex < count && tags[superIndex] == 7) {
        // A tag-7 entry holds a u2 index of its name, right after the tag byte.
        const unsigned nameIndex = u2At(bytes, offsets[superIndex] + 1);
        if (nameIndex < count && tags[nameIndex] == 1) {
            const std::size_t name = offsets[nameIndex];
            // The name's text starts 3 bytes in, past the tag and its u2 length.
            facts.superName.assign(bytes.begin() + name + 3, bytes.begin() + name + 3 + u2At(bytes, name + 1));
        }
    }
    return facts;
}

// The class entries as minizip itself walks them, names uncut.
std::vector<std::string> classEntriesOf(const std::string& jar)
{
    std::vector<std::string> names;
    unzFile file = unzOpen(jar.c_str());
    if (!file)
        return names;
    // Walks every entry in the archive's own order and keeps those ending in ".class", so the
    // listing is compared entry for entry, duplicates included.
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        char name[4096];
        unz_file_info info;
        if (unzGetCurrentFileInfo(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
            && endsWith(name, ".class"))
            names.emplace_back(name);
    }
    unzClose(file);
    return names;
}

// Each parameter is a jar file name under /usr/share/java.
class ArchiveCorpusTest : public ClassSourcesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArchiveCorpusTest, ListsAndLoadsEveryClass)
{
    const std::string jar = std::string("/usr/share/java/") + GetParam();
    if (!std::filesystem::exists(jar))
        GTEST_SKIP() << jar << " is not installed";

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    // The count returned must equal the names filled in, and those names must be minizip's own
    // walk exactly, in the same order.
    const int count = listArchiveClasses(jar, names);
    ASSERT_GT(count, 0);
    ASSERT_EQ(static_cast<std::size_t>(count), names.size());
    EXPECT_EQ(names, classEntriesOf(jar));
    // Putting the jar on the class path lets loading a class also find its super class there.
    addToClassPath(jar);

    const std::set<std::string> entries(names.begin(), names.end());
    int loaded = 0, supersChecked = 0;
    std::vector<std::string> failures;
    ::testing::internal::CaptureStderr();
    for (const std::string& entry : names) {
        // Drops the 6 characters of ".class" to get the internal slash name.
        const std::string internalName = entry.substr(0, entry.size() - 6);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(readArchiveEntryBytes(jar, entry, bytes)) << entry;
        const PoolFacts facts = scanPool(bytes);

        CJClassSource source;
        const bool ok = static_cast<bool>(source.loadClass(replaceChar(internalName, '/', '.')));
        if (!ok) {
            failures.push_back(entry);
            continue;
        }
        ++loaded;
        // Only supers the jar itself holds, and whose pool scans as readable, are required to be
        // in the cache after their subclass loads.
        if (!facts.superName.empty() && entries.count(facts.superName + ".class")) {
            std::vector<unsigned char> superBytes;
            readArchiveEntryBytes(jar, facts.superName + ".class", superBytes);
            if (scanPool(superBytes).readable) {
                ++supersChecked;
                EXPECT_TRUE(isClassCached(facts.superName)) << entry << " extends " << facts.superName;
            }
        }
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The time measured covers both listing and loading, as the printed line says.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d classes listed; %d loaded, %zu failed; "
                "%d super classes in the jar checked in the cache; %zu classes cached; "
                "%.2f s for listing and loading\n",
                GetParam(), count, loaded, failures.size(), supersChecked, cachedClassCount(), seconds);
    // At most ten failures are named one by one; the final check still fails for any number of
    // them.
    for (std::size_t i = 0; i < failures.size() && i < 10; ++i)
        ADD_FAILURE() << "failed to load " << failures[i];
    if (!failures.empty())
        std::printf("first diagnostics:\n%s\n", errors.substr(0, 2000).c_str());
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Jars, ArchiveCorpusTest, ::testing::Values("guava.jar", "commons-lang3.jar"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.')) == "guava"
                                 ? std::string("guava")
                                 : std::string("commons_lang3");
                         });

} // namespace
