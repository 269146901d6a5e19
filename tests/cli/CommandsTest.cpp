// quillon-cli run as a user runs it: output, the standard error stream and
// exit status of each command, on small archives and class files.
#include "RunProgram.hpp"

#include "ClassTreeProjection.hpp"
#include "ClassMeanings.hpp"
#include "InMemoryClassTree.hpp"
#include "LabelEscaping.hpp"
#include "ParseBytes.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// A class whose pool spells text that a terminal would not show on one line.
ByteVector classWithAwkwardText()
{
    ClassFileBuilder b;
    b.thisClass("a/A").superClass("java/lang/Object");
    b.utf8("back\\slash\nnew line");
    return b.build();
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_jar = m_dir.file("lib.jar");
        writeArchive(m_jar, {{"b/B.class", simpleClass("b/B")},
                             {"a/A.class", classWithAwkwardText()},
                             {"c/Broken.class", Bytes().u4(0xCAFEBABF)},
                             // An unknown pool tag (13); the error quotes the next byte, a line feed.
                             {"d/BadTag.class", Bytes().u4(0xCAFEBABE).u2(0).u2(49).u2(2).u1(13).u1('\n').u1(0)},
                             {"README.txt", Bytes().text("not a class")}});
        m_goodJar = m_dir.file("good.jar");
        writeArchive(m_goodJar, {{"b/B.class", simpleClass("b/B")}, {"a/A.class", simpleClass("a/A")}});
        m_classFile = m_dir.file("root/pkg/K.class");
        writeFile(m_classFile, simpleClass("pkg/K"));
    }

    TemporaryDirectory m_dir;
    std::string m_jar, m_goodJar, m_classFile;
};

std::string expectedTree(const ByteVector& bytes, const std::string& className)
{
    InMemoryClassTree tree;
    ShowClass(tree, parseBytes(bytes).tree, className);
    std::string text;
    for (const InMemoryClassTree::Row& row : tree.rows())
        text += std::string(2 * row.depth, ' ') + escapeLabel(row.label) + "\n";
    return text;
}

TEST_F(Commands, ListPrintsTheClassListInItsOrder)
{
    const CommandResult r = runCli({"list", m_jar});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a.A\nb.B\nc.Broken\nd.BadTag\n");

    const CommandResult loose = runCli({"list", m_classFile});
    EXPECT_EQ(loose.status, 0);
    EXPECT_EQ(loose.out, "pkg.K\n");
}

TEST_F(Commands, TreePrintsEveryItemIndentedAndEscaped)
{
    const CommandResult first = runCli({"tree", m_jar});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, expectedTree(classWithAwkwardText(), "a.A"));
    EXPECT_NE(first.out.find("CONSTANT_UTF8:back\\\\slash\\x0Anew line\n"), std::string::npos);

    const CommandResult chosen = runCli({"tree", m_jar, "b.B"});
    EXPECT_EQ(chosen.status, 0);
    EXPECT_EQ(chosen.out, expectedTree(simpleClass("b/B"), "b.B"));

    const CommandResult loose = runCli({"tree", m_classFile});
    EXPECT_EQ(loose.status, 0);
    EXPECT_EQ(loose.out.substr(0, loose.out.find('\n')), "Byte Code of Class \"pkg.K\"");
}

TEST_F(Commands, TreeWithMeaningsPrintsATabAndTheMeaningAfterEachLabel)
{
    const ParseOutcome parsed = parseBytes(simpleClass("b/B"));
    const ClassMeanings meanings(parsed.tree);
    InMemoryClassTree tree;
    ShowClass(tree, parsed.tree, "b.B", &meanings);
    std::string expected;
    for (const InMemoryClassTree::Row& row : tree.rows())
        expected += std::string(2 * row.depth, ' ') + escapeLabel(row.label) + "\t" + escapeMeaning(row.meaning) + "\n";

    // The option may stand before FILE or after CLASS.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"tree", "--meanings", m_jar, "b.B"},
                                                 std::vector<std::string>{"tree", m_jar, "b.B", "--meanings"}}) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    EXPECT_NE(expected.find("\n  THIS_CLASS:\tpublic class b.B\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("Byte Code of Class \"b.B\"\t\n"), std::string::npos) << "an item without a meaning";
    EXPECT_EQ(escapeMeaning("a\tb\\c"), "a\\x09b\\c");
}

TEST_F(Commands, TreeOfAClassThatDoesNotParsePrintsNothing)
{
    const CommandResult r = runCli({"tree", m_jar, "c.Broken"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe"), std::string::npos) << r.err;
}

TEST_F(Commands, CheckAndRoundtripReportEachFailureAndTheCounts)
{
    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult r = runCli({command, m_jar});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, m_jar + ": c.Broken:  ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe\n"
                         + m_jar + ": d.BadTag: line 1:12: unexpected token: \\x0A\n"
                                   "2 passed, 2 failed\n")
            << command;
    }

    // A class file away from its package path does not parse when opened.
    const std::string misplaced = m_dir.file("elsewhere/K.class");
    writeFile(misplaced, simpleClass("pkg/K"));
    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult r = runCli({command, misplaced});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, misplaced + ": : Wrong Path!\n0 passed, 1 failed\n") << command;
    }

    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult good = runCli({command, m_goodJar, m_classFile});
        EXPECT_EQ(good.status, 0) << command << good.out;
        EXPECT_EQ(good.out, "3 passed, 0 failed\n") << command;
    }
}

TEST_F(Commands, UnusableArgumentsExitWithTwoAndOneLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list"},
        {"list", m_jar, m_jar},
        {"list", m_dir.file("missing.jar")},
        {"list", m_dir.path()},
        {"tree", m_jar, "no.Such"},
        {"tree", m_jar, "a.A", "extra"},
        {"tree", "--meaning", m_jar},
        {"tree", "--meanings"},
        {"check"},
        {"roundtrip", m_dir.file("missing.class")},
    };
    for (const auto& args : cases) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
        if (!args.empty()) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

TEST_F(Commands, EachCommandHasHelp)
{
    for (const char* command : {"list", "tree", "check", "roundtrip"}) {
        const CommandResult r = runCli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: quillon-cli ") + command, 0), 0u) << r.out;
    }
    EXPECT_EQ(runCli({"--help"}).status, 0);
}

} // namespace
