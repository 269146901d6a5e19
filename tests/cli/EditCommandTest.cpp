// quillon-cli edit as a user runs it: what it prints and its exit status,
// what it writes; with a JDK, that an edited class still runs and says the
// new text, and that a stripped class runs and javap reads it.
#include "ClassFileTokenTypes.hpp"
#include "ParseBytes.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "ZipRewrite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_jar = m_dir.file("lib.jar");
        writeArchive(m_jar, {{"b/B.class", simpleClass("b/B")},
                             {"a/A.class", simpleClass("a/A")},
                             {"notes.txt", Bytes().text("kept as stored"), true}});
        m_class = m_dir.file("pkg/K.class");
        writeFile(m_class, simpleClass("pkg/K"));
    }

    TemporaryDirectory m_dir;
    std::string m_jar, m_class;
};

TEST_F(EditCommand, UnusableArgumentsExitWith2AndWriteNothing)
{
    const std::string out = m_dir.file("out.jar");
    const std::vector<std::vector<std::string>> cases = {
        {"edit", m_jar, "--strip-debug"},                                   // neither -o nor --in-place
        {"edit", m_jar, "--strip-debug", "-o", out, "--in-place"},          // both
        {"edit", m_jar, "-o", out},                                         // no operation
        {"edit", m_jar, "--set-version", "52", "-o", out},                  // needs CLASS in an archive
        {"edit", m_jar, "z.Z", "--strip-debug", "-o", out},                 // no such class
        {"edit", m_jar, "--frobnicate", "-o", out},
        {"edit", m_dir.file("missing.jar"), "--strip-debug", "-o", out},
        {"edit", m_dir.path(), "--strip-debug", "-o", out},                 // a folder is edited in place
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.at(2));
        const CommandResult result = runCli(args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("quillon-cli edit: "), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(EditCommand, RefusedEditExitsWith1AndWritesNothing)
{
    const std::string out = m_dir.file("out.class");
    const std::string before = readFile(m_class);
    for (const std::vector<std::string>& operation :
         {std::vector<std::string>{"--set-pool", "1=\\q"}, {"--set-flags", "run()V=publik"},
          {"--set-flags", "nothing=public"}, {"--set-version", "52.x"}}) {
        SCOPED_TRACE(operation[1]);
        std::vector<std::string> args = {"edit", m_class};
        args.insert(args.end(), operation.begin(), operation.end());
        args.insert(args.end(), {"--in-place"});
        const CommandResult result = runCli(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    }
    EXPECT_EQ(readFile(m_class), before);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(EditCommand, EveryClassOfAnArchiveWithoutClass)
{
    const std::string out = m_dir.file("out.jar");
    const CommandResult result = runCli({"edit", m_jar, "--remove-attribute", "Code", "-o", out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "a.A: Remove every Code attribute (1 removed)\nb.B: Remove every Code attribute (1 removed)\n");
    EXPECT_EQ(runCli({"check", out}).status, 0);
    EXPECT_EQ(runCli({"roundtrip", out}).status, 0);

    const std::string before = readFile(m_jar), after = readFile(out);
    ZipLayout a, b;
    std::string error;
    ASSERT_TRUE(readZipLayout(before, a, error) && readZipLayout(after, b, error)) << error;
    ASSERT_EQ(b.entries.at(2).name, "notes.txt");
    EXPECT_EQ(after.substr(b.entries[2].localOffset, b.centralStart - b.entries[2].localOffset),
              before.substr(a.entries[2].localOffset, a.centralStart - a.entries[2].localOffset));

    // One class named: only it changes, in place.
    const CommandResult one = runCli({"edit", m_jar, "b.B", "--set-flags", "class=public,final,super", "--in-place"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "b.B: Set flags of class to 0x0031\n");
    const CommandResult again = runCli({"edit", m_jar, "b.B", "--set-flags", "class=0x0031", "--in-place"});
    EXPECT_EQ(again.out, "nothing changed\n");
}

// The JDK compiles, runs and disassembles; the tests skip without it.
bool haveJdk()
{
    return runProgram("javac", {"-version"}).status == 0 && runProgram("java", {"-version"}).status == 0;
}

std::uint16_t utf8IndexOf(const ByteVector& bytes, const std::string& text)
{
    const ParseOutcome parsed = parseBytes(bytes);
    for (std::size_t i = 1; i < parsed.constantPool.size(); ++i)
        if (parsed.constantPool[i] && parsed.constantPool[i]->getType() == ClassFileTokenTypes::CONSTANT_UTF8 &&
            parsed.constantPool[i]->getText() == text)
            return static_cast<std::uint16_t>(i);
    return 0;
}

TEST_F(EditCommand, CompiledClassRunsWithTheNewTextAndStripped)
{
    if (!haveJdk())
        GTEST_SKIP() << "no JDK";
    const std::string source = m_dir.file("src/Greeting.java");
    std::filesystem::create_directories(m_dir.file("src"));
    std::ofstream(source) << "public class Greeting {\n"
                             "    public static void main(String[] args) {\n"
                             "        String who = \"world\";\n"
                             "        System.out.println(\"Hello\");\n"
                             "        System.out.println(who);\n"
                             "    }\n"
                             "}\n";
    const CommandResult compiled = runProgram("javac", {"-g", "-d", m_dir.file("classes"), source});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    const std::string original = m_dir.file("classes/Greeting.class");
    const std::string text = readFile(original);
    const std::uint16_t hello = utf8IndexOf(ByteVector(text.begin(), text.end()), "Hello");
    ASSERT_NE(hello, 0);

    const std::string edited = m_dir.file("edited/Greeting.class");
    std::filesystem::create_directories(m_dir.file("edited"));
    const CommandResult edit =
        runCli({"edit", original, "--set-pool", std::to_string(hello) + "=Grüß dich\\t\\u00e9", "-o", edited});
    ASSERT_EQ(edit.status, 0) << edit.err;
    const CommandResult run = runProgram("java", {"-cp", m_dir.file("edited"), "Greeting"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Grüß dich\t\xC3\xA9\nworld\n");

    const CommandResult strip = runCli({"edit", edited, "--strip-debug", "--in-place"});
    ASSERT_EQ(strip.status, 0) << strip.err;
    EXPECT_EQ(strip.out, "Greeting: Strip debug attributes (5 removed)\n");
    EXPECT_EQ(runProgram("java", {"-cp", m_dir.file("edited"), "Greeting"}).out, run.out);
    const CommandResult javap = runProgram("javap", {"-v", "-p", edited});
    EXPECT_EQ(javap.status, 0) << javap.err;
    EXPECT_EQ(javap.out.find("LineNumberTable:"), std::string::npos);
    EXPECT_EQ(javap.out.find("LocalVariableTable:"), std::string::npos);
    EXPECT_EQ(javap.out.find("Compiled from"), std::string::npos);
}

} // namespace
