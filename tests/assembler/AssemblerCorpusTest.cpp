// Every class of the real archives on this machine, written as text and
// assembled again, comes back byte for byte. Without QUILLON_FULL_CORPUS=1
// a fixed sample spread over all the archives is taken, so that the test
// stays within a couple of minutes under the sanitizers.
#include "ClassAssembler.hpp"
#include "ClassText.hpp"
#include "DetachedParse.hpp"
#include "ZipClasses.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

// One class in this many is taken for the sample, chosen by a hash of the
// archive's and the entry's names so that every run takes the same ones.
const std::uint32_t kSampleEvery = 8;

bool sampled(const std::string& archive, const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (const std::string* text : {&archive, &name})
        for (const char c : *text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % kSampleEvery == 0;
}

TEST(AssemblerCorpus, EveryClassComesBackByteForByteFromItsText)
{
    const std::vector<std::string> archives = corpusArchives();
    if (archives.empty())
        GTEST_SKIP() << "no jar under /usr/share/java and no java.base module on this machine";
    const char* full = std::getenv("QUILLON_FULL_CORPUS");
    const bool everything = full && std::strcmp(full, "1") == 0;
    long classes = 0, taken = 0, notParsed = 0, same = 0;
    int reported = 0;
    for (const std::string& archive : archives) {
        forEachZipClass(archive, [&](const std::string& name, const ByteVector& bytes) {
            ++classes;
            if (!everything && !sampled(archive, name))
                return;
            ++taken;
            const DetachedParse parsed = parseDetached(bytes);
            if (!parsed.tree) {
                ++notParsed;
                return;
            }
            std::ostringstream text;
            std::string error;
            if (!writeClassText(text, parsed.tree, bytes, error)) {
                if (reported++ < 20)
                    ADD_FAILURE() << archive << " " << name << ": cannot be written as text: " << error;
                return;
            }
            const AssemblyResult result = assembleClass(text.str());
            std::string problem;
            if (!result.ok())
                problem = messageLine(name, result.errors.front(), "error");
            else if (!result.warnings.empty())
                problem = messageLine(name, result.warnings.front(), "warning");
            else if (result.bytes != bytes) {
                const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), result.bytes.begin(), result.bytes.end());
                problem = "first difference at offset " + std::to_string(mismatch.first - bytes.begin());
            }
            if (problem.empty())
                ++same;
            else if (reported++ < 20)
                ADD_FAILURE() << archive << " " << name << ": " << problem;
        });
    }
    std::cout << archives.size() << " archives, " << classes << " classes, " << taken
              << (everything ? " taken (all)" : " in the sample") << ", " << notParsed << " not parsed, " << same
              << " assembled back byte for byte\n";
    EXPECT_EQ(same, taken - notParsed);
    EXPECT_GT(same, 0);
}

} // namespace
