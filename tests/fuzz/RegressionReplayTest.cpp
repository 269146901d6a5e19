// Replays every input that ever made a fuzz target find a fault: each must
// now pass the check of its target.
#include "FuzzChecks.hpp"

#include "ClassPath.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Pairs a folder of saved inputs with the check its fuzz target runs; the check returns an empty
// string when the input passes.
struct Target {
    const char* name; // the folder below fuzz/regressions
    std::string (*check)(const std::uint8_t*, std::size_t);
};

const Target kTargets[] = {
    {"class_roundtrip", checkClassRoundTrip},
    {"archive", checkArchive},
    {"loose_class", checkLooseClassFile},
    {"inspection", checkInspection},
    {"save", checkSave},
};

// Lets gtest print a parameter by its folder name rather than its raw bytes.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

class RegressionReplay : public ::testing::TestWithParam<Target> {
protected:
    // Run after each target's inputs, so state that one target's checks leave in the class sources
    // doesn't carry into the next.
    void TearDown() override { resetClassSources(); }
};

TEST_P(RegressionReplay, EveryRecordedInputNowPasses)
{
    const std::filesystem::path folder = std::filesystem::path(QUILLON_FUZZ_REGRESSIONS) / GetParam().name;
    // The folder must exist even when it holds no inputs; a `.gitkeep` file in it is skipped
    // below.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (!file.is_regular_file() || file.path().filename() == ".gitkeep")
            continue;
        SCOPED_TRACE(file.path().filename().string());
        std::ifstream in(file.path(), std::ios::binary);
        // The whole file as raw bytes, which the check gets exactly as the fuzzer would give it.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().check(bytes.data(), bytes.size()), "");
    }
}

// Names each instance after its folder, so a failure shows which target's input broke.
INSTANTIATE_TEST_SUITE_P(Targets, RegressionReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
