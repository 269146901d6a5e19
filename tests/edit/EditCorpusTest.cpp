// Edits over every class of a real jar (javac's output): stripping the debug
// attributes is never refused and reads back, and an edit and its reverse
// give back the original bytes. Skipped when the jar is absent.
#include "ClassEdit.hpp"
#include "ZipClasses.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char* const kJar = "/usr/share/java/guava.jar";

TEST(EditCorpus, EveryClassOfGuava)
{
    if (!std::filesystem::exists(kJar))
        GTEST_SKIP() << kJar << " is absent";
    std::size_t classes = 0, stripped = 0;
    const bool read = forEachZipClass(kJar, [&](const std::string& name, const ByteVector& bytes) {
        SCOPED_TRACE(name);
        ++classes;
        const EditOutcome strip = stripDebugAttributes(bytes);
        ASSERT_TRUE(strip.done) << strip.error;
        std::string error;
        EXPECT_TRUE(parseClassBytes(strip.bytes, error)) << error;
        stripped += strip.attributesRemoved > 0;
        EXPECT_EQ(stripDebugAttributes(strip.bytes).bytes, strip.bytes);

        const std::uint16_t minor = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        const std::uint16_t major = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        const EditOutcome newer = setClassVersion(bytes, static_cast<std::uint16_t>(major + 1), minor);
        ASSERT_TRUE(newer.done) << newer.error;
        EXPECT_EQ(setClassVersion(newer.bytes, major, minor).bytes, bytes);

        std::uint32_t flagsAt = 0;
        ASSERT_TRUE(accessFlagsOffsetOf(bytes, "class", flagsAt, error)) << error;
        const std::uint16_t flags = static_cast<std::uint16_t>((bytes[flagsAt] << 8) | bytes[flagsAt + 1]);
        const EditOutcome synthetic = setAccessFlags(bytes, flagsAt, flags ^ 0x1000);
        ASSERT_TRUE(synthetic.done) << synthetic.error;
        EXPECT_EQ(setAccessFlags(synthetic.bytes, flagsAt, flags).bytes, bytes);
    });
    ASSERT_TRUE(read);
    EXPECT_GT(classes, 1000u);
    EXPECT_GT(stripped, classes / 2);
}

} // namespace
