// The installable package: scripts/package.sh builds the .deb, which is
// unpacked into a temporary folder (as dpkg would install it, less the
// dependencies) and its programs run from there.
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Asks the shell whether the program can be found: command -v exits 0 when it can, and all its
// output is discarded.
bool onPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The text up to the first newline, or all of it when there is none.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

class Package : public ::testing::Test {
protected:
    // Runs once before the suite's tests and builds the .deb for all of them. Without the
    // packaging tools it returns early and leaves s_deb empty, because the skip has to happen per
    // test, in SetUp.
    static void SetUpTestSuite()
    {
        if (!onPath("dpkg-deb") || !onPath("cpack") || !onPath("dpkg-shlibdeps"))
            return;
        std::vector<std::string> args = {QUILLON_PACKAGE_BUILD_DIR};
        if (onPath("ccache"))
            args.push_back("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache");
        // The script gets the build directory, plus ccache as the compiler launcher when it is
        // installed. The first line of its output is the .deb's path, and its error output is kept
        // for the failure message.
        const CommandResult built = runProgram(QUILLON_SOURCE_DIR "/scripts/package.sh", args);
        s_buildLog = built.err;
        if (built.status == 0)
            s_deb = firstLine(built.out);
    }

    // Each test unpacks the same .deb into its own temporary root. With the tools present, an
    // empty s_deb means the build failed, and the test stops with the script's log.
    void SetUp() override
    {
        if (!onPath("dpkg-deb") || !onPath("cpack") || !onPath("dpkg-shlibdeps"))
            GTEST_SKIP() << "dpkg-deb, cpack or dpkg-shlibdeps is not installed";
        ASSERT_FALSE(s_deb.empty()) << "scripts/package.sh failed:\n" << s_buildLog;
        const CommandResult unpacked = runProgram("dpkg-deb", {"-x", s_deb, m_root.path()});
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    }

    // The packaged files sit under usr/ in the unpacked root.
    std::string installed(const std::string& relative) const { return m_root.file("usr/" + relative); }

    static std::string s_deb;
    static std::string s_buildLog;
    TemporaryDirectory m_root;
};

std::string Package::s_deb;
std::string Package::s_buildLog;

TEST_F(Package, HoldsTheProgramsAndTheirDesktopFiles)
{
    for (const char* file : {"bin/quillon", "bin/quillon-cli", "share/applications/org.quillon.Quillon.desktop",
                             "share/icons/hicolor/scalable/apps/quillon.svg",
                             "share/metainfo/org.quillon.Quillon.metainfo.xml", "share/man/man1/quillon-cli.1.gz",
                             "share/doc/quillon/copyright"})
        EXPECT_TRUE(fs::exists(installed(file))) << file;

    // dpkg-deb -f prints the named control fields, which are searched below as plain text.
    const CommandResult fields = runProgram("dpkg-deb", {"-f", s_deb, "Package", "Version", "Depends"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: quillon"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " QUILLON_VERSION), std::string::npos) << fields.out;
    // The libraries the programs link, found by dpkg-shlibdeps.
    for (const char* dependency : {"libqt6widgets6", "libminizip1", "libstdc++6", "libqt6svg6"})
        EXPECT_NE(fields.out.find(dependency), std::string::npos) << dependency << " in\n" << fields.out;
}

TEST_F(Package, UnpackedProgramsRun)
{
    const CommandResult cliVersion = runProgram(installed("bin/quillon-cli"), {"--version"});
    EXPECT_EQ(cliVersion.status, 0) << cliVersion.err;
    EXPECT_EQ(cliVersion.out, "quillon-cli " QUILLON_VERSION "\n");
    const CommandResult viewerVersion = runProgram(installed("bin/quillon"), {"--version"});
    EXPECT_EQ(viewerVersion.status, 0) << viewerVersion.err;
    EXPECT_EQ(viewerVersion.out, "quillon " QUILLON_VERSION "\n");

    const std::string jar = m_root.file("test.jar");
    // The archive holds b/B before a/A, yet the listing must come out as a.A then b.B, in dotted
    // names.
    writeArchive(jar, {{"b/B.class", simpleClass("b/B")}, {"a/A.class", simpleClass("a/A")}});
    const CommandResult listed = runProgram(installed("bin/quillon-cli"), {"list", jar});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "a.A\nb.B\n");
}

TEST_F(Package, DesktopEntryAndMetainfoValidate)
{
    // Each validator runs only when it is installed. The desktop entry must pass without any
    // warning text, while the metainfo check, run without network access, needs only a zero
    // status.
    if (onPath("desktop-file-validate")) {
        const CommandResult desktop =
            runProgram("desktop-file-validate", {installed("share/applications/org.quillon.Quillon.desktop")});
        EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
        EXPECT_EQ(desktop.out + desktop.err, "");
    }
    if (onPath("appstreamcli")) {
        const CommandResult metainfo = runProgram(
            "appstreamcli", {"validate", "--no-net", installed("share/metainfo/org.quillon.Quillon.metainfo.xml")});
        EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;
    }
}

} // namespace
