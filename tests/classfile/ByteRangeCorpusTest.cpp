// The byte ranges of every class of the real archives on this machine hold
// their invariants: the top-level nodes tile the file, children lie inside
// their parents, siblings follow in file order without overlap.
#include "ParseBytes.hpp"
#include "RangeInvariants.hpp"
#include "ZipClasses.hpp"

#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(ByteRangeCorpus, EveryClassOfRealArchivesHoldsTheInvariants)
{
    const std::vector<std::string> archives = corpusArchives();
    if (archives.empty())
        GTEST_SKIP() << "no jar under /usr/share/java and no java.base module on this machine";
    long classes = 0, checked = 0;
    for (const std::string& archive : archives) {
        const bool read = forEachZipClass(archive, [&](const std::string& name, const ByteVector& bytes) {
            ++classes;
            const ParseOutcome r = parseBytes(bytes);
            if (!r.ok())
                return; // the round trip and check tests report classes that do not parse
            const std::string broken = rangeInvariantBreak(r.tree, static_cast<std::uint32_t>(bytes.size()));
            if (!broken.empty()) {
                ADD_FAILURE() << archive << ": " << name << ": " << broken;
                return;
            }
            ++checked;
        });
        EXPECT_TRUE(read) << archive << ": cannot be read";
    }
    std::cout << archives.size() << " archives, " << classes << " classes, " << checked << " with ranges checked\n";
    EXPECT_GT(checked, 0);
}

} // namespace
