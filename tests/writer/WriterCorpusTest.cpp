// Round trip over real class files: every class of the jars below must be
// written back byte for byte.
#include "CorpusArchive.hpp"
#include "WriterTestSupport.hpp"

#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace {

// Fixed system paths. A jar that is not present is reported on std::cout and skipped, not failed.
const char* const kCorpus[] = {"/usr/share/java/guava.jar", "/usr/share/java/commons-lang3.jar"};

struct Counts {
    int classes = 0, roundTripped = 0;
};

TEST(WriterCorpus, EveryClassOfRealJarsRoundTrips)
{
    Counts total;
    int jars = 0;
    for (const char* jar : kCorpus) {
        if (!std::filesystem::exists(jar)) {
            std::cout << jar << ": absent, skipped\n";
            continue;
        }
        Counts counts;
        // Called once per class entry. Each class counts in classes, but it counts in roundTripped
        // only if it parses, is written back identically and writes no message. Only the first
        // problem of a class is recorded.
        const bool opened = forEachClassEntry(jar, [&](const std::string& name, const ByteVector& bytes) {
            ++counts.classes;
            ParseOutcome outcome = parseBytes(bytes);
            if (!outcome.ok()) {
                ADD_FAILURE() << jar << ": " << name << ": does not parse: " << outcome.error;
                return;
            }
            // Started after parsing, so only messages from the write are checked.
            CerrCapture messages;
            const std::string written = writeClass(outcome.tree);
            // The offset, not the whole dump, keeps the failure short. For example, 3 bytes in and
            // 4 written gives offset 3 when the first 3 match.
            const std::size_t offset = firstDifference(asString(bytes), written);
            if (offset != std::string::npos) {
                ADD_FAILURE() << jar << ": " << name << ": first difference at offset " << offset << " (original "
                              << bytes.size() << " bytes, written " << written.size() << ")";
                return;
            }
            if (!messages.text().empty()) {
                ADD_FAILURE() << jar << ": " << name << ": messages while writing: " << messages.text();
                return;
            }
            ++counts.roundTripped;
        });
        EXPECT_TRUE(opened) << jar << " cannot be opened";
        ++jars;
        std::cout << jar << ": " << counts.classes << " classes, " << counts.roundTripped << " round-tripped\n";
        total.classes += counts.classes;
        total.roundTripped += counts.roundTripped;
        // Adds the count to the test's recorded properties under the jar's file name, for example
        // guava.jar_round_tripped.
        RecordProperty(std::filesystem::path(jar).filename().string() + "_round_tripped", counts.roundTripped);
    }
    // The test is skipped only when no jar exists. A jar that exists but cannot be opened still
    // counts here and fails the check on opened.
    if (jars == 0)
        GTEST_SKIP() << "no corpus jar on this machine";
    EXPECT_EQ(total.roundTripped, total.classes);
    // Keeps the test from passing when the jars held no class entries.
    EXPECT_GT(total.classes, 0);
}

} // namespace
