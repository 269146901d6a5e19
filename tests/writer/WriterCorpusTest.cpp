// Round trip over real class files: every class of the jars below whose
// constant pool uses only tags 1 to 12 must be written back byte for byte.
// Classes whose pool uses the later tags (15 to 20: method handles,
// invokedynamic, modules) are counted apart: the parser does not read them.
#include "CorpusArchive.hpp"
#include "WriterTestSupport.hpp"

#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace {

const char* const kCorpus[] = {"/usr/share/java/guava.jar", "/usr/share/java/commons-lang3.jar"};

enum class PoolKind { OnlyTags1To12, LaterTags, Malformed };

// Walks the constant pool far enough to see which tags it uses.
PoolKind poolKindOf(const ByteVector& bytes)
{
    std::size_t at = 8;
    auto u2 = [&](std::size_t offset) { return (bytes[offset] << 8) | bytes[offset + 1]; };
    if (bytes.size() < 10)
        return PoolKind::Malformed;
    const int count = u2(at);
    at += 2;
    bool later = false;
    for (int index = 1; index < count; ++index) {
        if (at >= bytes.size())
            return PoolKind::Malformed;
        const int tag = bytes[at++];
        std::size_t size = 0;
        switch (tag) {
        case 1: case 2:
            if (at + 2 > bytes.size())
                return PoolKind::Malformed;
            size = 2 + static_cast<std::size_t>(u2(at)) * (tag == 2 ? 2 : 1);
            break;
        case 7: case 8: case 16: case 19: case 20: size = 2; break;
        case 15: size = 3; break;
        case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: size = 4; break;
        case 5: case 6: size = 8; ++index; break;
        default: return PoolKind::Malformed;
        }
        later = later || tag >= 15;
        at += size;
    }
    if (at > bytes.size())
        return PoolKind::Malformed;
    return later ? PoolKind::LaterTags : PoolKind::OnlyTags1To12;
}

struct Counts {
    int classes = 0, eligible = 0, roundTripped = 0, laterTags = 0, laterTagsParsed = 0, unreadable = 0;
};

TEST(WriterCorpus, EligibleClassesOfRealJarsRoundTrip)
{
    Counts total;
    int jars = 0;
    for (const char* jar : kCorpus) {
        if (!std::filesystem::exists(jar)) {
            std::cout << jar << ": absent, skipped\n";
            continue;
        }
        Counts counts;
        const bool opened = forEachClassEntry(jar, [&](const std::string& name, const ByteVector& bytes) {
            ++counts.classes;
            const PoolKind kind = bytes.empty() ? PoolKind::Malformed : poolKindOf(bytes);
            if (kind == PoolKind::LaterTags) {
                ++counts.laterTags;
                counts.laterTagsParsed += parseBytes(bytes).ok() ? 1 : 0;
                return;
            }
            if (kind == PoolKind::Malformed) {
                ++counts.unreadable;
                ADD_FAILURE() << jar << ": " << name << ": entry unreadable or its pool malformed";
                return;
            }
            ++counts.eligible;
            ParseOutcome outcome = parseBytes(bytes);
            if (!outcome.ok()) {
                ADD_FAILURE() << jar << ": " << name << ": does not parse: " << outcome.error;
                return;
            }
            CerrCapture messages;
            const std::string written = writeClass(outcome.tree);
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
        std::cout << jar << ": " << counts.classes << " classes, " << counts.eligible << " with pool tags 1-12, "
                  << counts.roundTripped << " round-tripped, " << counts.laterTags
                  << " with pool tags 15-20 (" << counts.laterTagsParsed << " of them parsed), " << counts.unreadable << " unreadable\n";
        total.classes += counts.classes;
        total.eligible += counts.eligible;
        total.roundTripped += counts.roundTripped;
        total.laterTags += counts.laterTags;
        RecordProperty(std::filesystem::path(jar).filename().string() + "_round_tripped", counts.roundTripped);
    }
    if (jars == 0)
        GTEST_SKIP() << "no corpus jar on this machine";
    EXPECT_EQ(total.roundTripped, total.eligible);
    EXPECT_GT(total.eligible, 0);
}

} // namespace
