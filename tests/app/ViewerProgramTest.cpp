// The quillon program itself, started as a user starts it: without a display
// it says so in one line instead of letting Qt abort, and --version needs no
// display at all.
#include "RunProgram.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the viewer with no display and no Qt platform chosen.
CommandResult runWithoutDisplay(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUILLON_VIEWER};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram("env", command);
}

TEST(ViewerProgram, WithoutADisplayItSaysSoInOneLineAndPointsToTheCommandLineTool)
{
    const CommandResult r = runWithoutDisplay({"some.jar"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("quillon-cli"), std::string::npos) << r.err;
}

TEST(ViewerProgram, PrintsItsVersionWithoutADisplay)
{
    const CommandResult r = runWithoutDisplay({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "quillon " QUILLON_VERSION "\n");
}

} // namespace
