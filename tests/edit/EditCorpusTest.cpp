// Edits over every class of a real jar (javac's output): stripping the debug
// attributes is never refused and reads back, and an edit and its reverse
// give back the original bytes. Skipped when the jar is absent.
#include "ClassEdit.hpp"
#include "FileSaving.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "ZipClasses.hpp"
#include "ZipRewrite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

const char* const kJar = "/usr/share/java/guava.jar";

TEST(EditCorpus, EveryClassOfGuava)
{
    if (!std::filesystem::exists(kJar))
        GTEST_SKIP() << kJar << " is absent";
    std::size_t classes = 0, stripped = 0;
    // Keyed by dotted class name, the form javap takes below; the values are the stripped bytes
    // handed to archiveWithClasses.
    std::map<std::string, ClassFileBytes> strippedClasses; // by listed name
    const bool read = forEachZipClass(kJar, [&](const std::string& name, const ByteVector& bytes) {
        SCOPED_TRACE(name);
        ++classes;
        const EditOutcome strip = stripDebugAttributes(bytes);
        ASSERT_TRUE(strip.done) << strip.error;
        // Drops the six-character ".class" suffix and turns slashes into dots, so a/b/C.class
        // becomes a.b.C.
        std::string dotted = name.substr(0, name.size() - 6);
        std::replace(dotted.begin(), dotted.end(), '/', '.');
        strippedClasses.emplace(dotted, strip.bytes);
        std::string error;
        EXPECT_TRUE(parseClassBytes(strip.bytes, error)) << error;
        // Counts the classes that lost at least one attribute.
        stripped += strip.attributesRemoved > 0;
        EXPECT_EQ(stripDebugAttributes(strip.bytes).bytes, strip.bytes);

        // The minor version is big-endian at bytes 4-5 and the major at 6-7; raising the major by
        // one and then setting it back must give the input exactly.
        const std::uint16_t minor = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        const std::uint16_t major = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        const EditOutcome newer = setClassVersion(bytes, static_cast<std::uint16_t>(major + 1), minor);
        ASSERT_TRUE(newer.done) << newer.error;
        EXPECT_EQ(setClassVersion(newer.bytes, major, minor).bytes, bytes);

        std::uint32_t flagsAt = 0;
        ASSERT_TRUE(accessFlagsOffsetOf(bytes, "class", flagsAt, error)) << error;
        const std::uint16_t flags = static_cast<std::uint16_t>((bytes[flagsAt] << 8) | bytes[flagsAt + 1]);
        // Toggling bit 0x1000 and then restoring the old value checks that setAccessFlags writes
        // nothing else.
        const EditOutcome synthetic = setAccessFlags(bytes, flagsAt, flags ^ 0x1000);
        ASSERT_TRUE(synthetic.done) << synthetic.error;
        EXPECT_EQ(setAccessFlags(synthetic.bytes, flagsAt, flags).bytes, bytes);
    });
    ASSERT_TRUE(read);
    EXPECT_GT(classes, 1000u);
    EXPECT_GT(stripped, classes / 2);

    // The jar with every class stripped: each other entry stays as stored.
    std::ifstream in(kJar, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string saved, error;
    ASSERT_TRUE(archiveWithClasses(kJar, original, strippedClasses, saved, error)) << error;
    ZipLayout before, after;
    ASSERT_TRUE(readZipLayout(original, before, error) && readZipLayout(saved, after, error)) << error;
    ASSERT_EQ(after.entries.size(), before.entries.size());
    // An entry's stored span runs from its local header to the next local header after it, or to
    // the central directory, so it covers the header, the data and any descriptor.
    const auto span = [](const std::string& archive, const ZipLayout& layout, std::size_t i) {
        std::size_t end = layout.centralStart;
        for (const ZipEntryPlace& other : layout.entries)
            if (other.localOffset > layout.entries[i].localOffset && other.localOffset < end)
                end = other.localOffset;
        return archive.substr(layout.entries[i].localOffset, end - layout.entries[i].localOffset);
    };
    std::size_t others = 0;
    for (std::size_t i = 0; i < before.entries.size(); ++i) {
        const std::string& name = before.entries[i].name;
        ASSERT_EQ(after.entries[i].name, name);
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".class") == 0)
            continue;
        ++others;
        // Entries that are not classes must be copied byte for byte, at whatever offset they now
        // sit.
        EXPECT_EQ(span(saved, after, i), span(original, before, i)) << name;
    }
    EXPECT_GT(others, 0u);

    // javap reads the stripped classes, when there is a JDK.
    TemporaryDirectory dir;
    const std::string jar = dir.file("stripped.jar");
    std::ofstream(jar, std::ios::binary) << saved;
    std::vector<std::string> args = {"-v", "-p", "-cp", jar};
    for (const auto& [name, bytes] : strippedClasses) {
        (void)bytes;
        // Passes at most 200 class names after the four options.
        if (args.size() < 204)
            args.push_back(name);
    }
    const CommandResult javap = runProgram("javap", args);
    // A status of 127 or -1 from runProgram is taken to mean that javap could not be started.
    if (javap.status == 127 || javap.status == -1)
        GTEST_SKIP() << "no JDK for javap";
    EXPECT_EQ(javap.status, 0) << javap.err;
    EXPECT_EQ(javap.err, "");
    // No LineNumberTable: section in javap's output confirms that the line tables are gone.
    EXPECT_EQ(javap.out.find("LineNumberTable:"), std::string::npos);
}

} // namespace
