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
#include <sstream>
#include <fstream>

namespace {

using Arguments = std::vector<std::string>;

// Runs the built quillon-cli as a separate process and returns its standard output, standard error
// and exit status.
CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// A class whose pool spells text that a terminal would not show on one line.
ByteVector classWithAwkwardText()
{
    // Pool text with a backslash and a line feed, which the tree test expects to see with the
    // backslash doubled and the line feed written as \x0A.
    ClassFileBuilder b;
    b.thisClass("a/A").superClass("java/lang/Object");
    b.utf8("back\\slash\nnew line");
    return b.build();
}

class Commands : public ::testing::Test {
protected:
    // m_jar mixes two good classes, one with a wrong magic number, one with an unknown pool tag,
    // and a text entry; m_goodJar holds only good classes; m_classFile sits at root/pkg/K.class,
    // the path its class pkg/K needs.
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

// Renders a class the way the tree command should, through the library's own projection into an
// InMemoryClassTree, two spaces per depth and each label escaped, so the CLI is checked against
// the library rather than against a fixed text.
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
    // Names come sorted though b/B.class was written first; the broken classes are still listed,
    // README.txt is not.
    EXPECT_EQ(r.out, "a.A\nb.B\nc.Broken\nd.BadTag\n");

    const CommandResult loose = runCli({"list", m_classFile});
    EXPECT_EQ(loose.status, 0);
    EXPECT_EQ(loose.out, "pkg.K\n");

    // Several files: each name said with its file, file by file; a name in
    // two files is listed in both.
    const CommandResult several = runCli({"list", m_goodJar, m_classFile, m_jar});
    EXPECT_EQ(several.status, 0) << several.err;
    // With several files each line is prefixed with its file and a colon; a.A and b.B appear once
    // for each jar that holds them.
    EXPECT_EQ(several.out, m_goodJar + ": a.A\n" + m_goodJar + ": b.B\n" + m_classFile + ": pkg.K\n" + m_jar + ": a.A\n"
                               + m_jar + ": b.B\n" + m_jar + ": c.Broken\n" + m_jar + ": d.BadTag\n");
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
    // Only the first line is checked: the root item names the class in dotted form.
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
    // The first check shows a meaning after the tab; the second shows that an item without one
    // still gets the tab, so its line ends in a tab.
    EXPECT_NE(expected.find("\n  THIS_CLASS:\tpublic class b.B\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("Byte Code of Class \"b.B\"\t\n"), std::string::npos) << "an item without a meaning";
    // escapeMeaning writes a tab as \x09 so it cannot be taken for the separator, but leaves the
    // backslash as it is.
    EXPECT_EQ(escapeMeaning("a\tb\\c"), "a\\x09b\\c");
}

TEST_F(Commands, TreeWithMeaningsAndOffsetsPrintsTheMeaningThenTheRange)
{
    const CommandResult both = runCli({"tree", "--offsets", "--meanings", m_jar, "b.B"});
    const CommandResult meanings = runCli({"tree", "--meanings", m_jar, "b.B"});
    const CommandResult offsets = runCli({"tree", "--offsets", m_jar, "b.B"});
    ASSERT_EQ(both.status, 0) << both.err;
    std::istringstream bothLines(both.out), meaningLines(meanings.out), offsetLines(offsets.out);
    std::string line, meaningLine, offsetLine;
    while (std::getline(bothLines, line)) {
        ASSERT_TRUE(std::getline(meaningLines, meaningLine) && std::getline(offsetLines, offsetLine));
        // With both options each line is the --meanings line followed by the tab and range that
        // end the --offsets line, so the meaning comes before the range.
        EXPECT_EQ(line, meaningLine + offsetLine.substr(offsetLine.rfind('\t')));
    }
}

TEST_F(Commands, TreeOfAClassThatDoesNotParsePrintsNothing)
{
    // The bad magic number fails the parse: status 1, nothing on standard output, and the failed
    // check quoted on standard error.
    for (const auto& args : {Arguments{"tree", m_jar, "c.Broken"}, Arguments{"tree", "--offsets", m_jar, "c.Broken"}}) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe"), std::string::npos) << r.err;
    }
}

TEST_F(Commands, TreeWithOffsetsEndsEachItemWithATabAndItsRange)
{
    const ByteVector classB = simpleClass("b/B");
    InMemoryClassTree tree;
    ShowClass(tree, parseBytes(classB).tree, "b.B");
    std::string expected;
    for (const InMemoryClassTree::Row& row : tree.rows()) {
        // The root row stands for the whole class, so its range is [0, size); every other row
        // keeps its own.
        const ByteRange range = row.depth == 0 ? ByteRange{0, static_cast<std::uint32_t>(classB.size())} : row.range;
        expected += std::string(2 * row.depth, ' ') + escapeLabel(row.label) + "\t[" + std::to_string(range.start) + ","
                    + std::to_string(range.end) + ")\n";
    }
    // The option goes before or after the operands.
    for (const auto& args : {Arguments{"tree", "--offsets", m_jar, "b.B"}, Arguments{"tree", m_jar, "b.B", "--offsets"}}) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    const std::string size = std::to_string(classB.size());
    EXPECT_EQ(expected.rfind("Byte Code of Class \"b.B\"\t[0," + size + ")\n", 0), 0u) << expected;
    // MAJOR starts after the 4-byte magic and the 2-byte minor version, so it spans [6,8).
    EXPECT_NE(expected.find("    MAJOR:49\t[6,8)\n"), std::string::npos) << expected;
    // Without the offsets, the same lines as plain tree prints.
    std::string withoutOffsets;
    std::istringstream lines(expected);
    // Cutting each line at its last tab drops the range and leaves the plain tree's line.
    for (std::string line; std::getline(lines, line);)
        withoutOffsets += line.substr(0, line.rfind('\t')) + "\n";
    EXPECT_EQ(withoutOffsets, runCli({"tree", m_jar, "b.B"}).out);
}

TEST_F(Commands, CheckAndRoundtripReportEachFailureAndTheCounts)
{
    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult r = runCli({command, m_jar});
        // check and roundtrip print the same: one line per failing class, then counts over the
        // four classes, README.txt left out. d.BadTag fails at column 12, the 1-based place of
        // byte 11, the line feed after tag 13 at byte 10 (4 magic, 2 minor, 2 major, 2 pool
        // count).
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, m_jar + ": c.Broken:  ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe\n"
                         + m_jar + ": d.BadTag: line 1:12: unexpected token: \\x0A\n"
                                   "2 passed, 2 failed\n")
            << command;
    }

    // A class file away from its package path does not parse when opened.
    const std::string misplaced = m_dir.file("elsewhere/K.class");
    // The class names pkg/K but sits in elsewhere/, so it fails with an empty class name and
    // 'Wrong Path!'.
    writeFile(misplaced, simpleClass("pkg/K"));
    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult r = runCli({command, misplaced});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, misplaced + ": : Wrong Path!\n0 passed, 1 failed\n") << command;
    }

    for (const char* command : {"check", "roundtrip"}) {
        // Two classes from the good jar and the loose one give 3 passed; a run with no failure
        // exits 0.
        const CommandResult good = runCli({command, m_goodJar, m_classFile});
        EXPECT_EQ(good.status, 0) << command << good.out;
        EXPECT_EQ(good.out, "3 passed, 0 failed\n") << command;
    }
}

// An archive that disagrees with itself lists and loads what the JVM would,
// and each command that opens it says so in one line on the standard error
// stream.
TEST_F(Commands, ArchiveDisagreementsAreOneLineOnTheErrorStream)
{
    const std::string jar = m_dir.file("tricky.jar");
    // Two entries share p/A.class, the first not a class, and q/B.class/ ends in a slash; each
    // class lists once, and check passes because the last p/A.class, the real one, is used.
    writeArchive(jar, {{"p/A.class", Bytes().text("not a class")},
                       {"p/A.class", simpleClass("p/A")},
                       {"q/B.class/", simpleClass("q/B")}});
    const std::string line = jar + ": 2 entries named p/A.class; the last is used; entry q/B.class/ has a folder's "
                                   "name; it is read as q/B.class, as the JVM reads it\n";
    const CommandResult list = runCli({"list", jar});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "p.A\nq.B\n");
    // All disagreements of one archive go on a single standard-error line that starts with the
    // archive's path.
    EXPECT_EQ(list.err, line);
    const CommandResult check = runCli({"check", jar});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "2 passed, 0 failed\n");
    EXPECT_EQ(check.err, line);

    const CommandResult plain = runCli({"list", m_goodJar});
    // An archive with no disagreement writes nothing to standard error.
    EXPECT_EQ(plain.err, "");
}

// A Spring Boot jar's libraries: their classes listed as ENTRY!/DOTTED, and
// every command that takes a class name takes that one.
TEST_F(Commands, NestedArchiveClassesAreListedAndTakenByTheirEntry)
{
    const std::string lib = m_dir.file("lib.jar");
    writeArchive(lib, {{"b/B.class", simpleClass("b/B")}});
    std::ifstream in(lib, std::ios::binary);
    // The library jar's bytes go into the boot jar twice, once stored and once deflated.
    const ByteVector libBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string boot = m_dir.file("boot.jar");
    writeArchive(boot, {{"BOOT-INF/classes/a/A.class", simpleClass("a/A")},
                        {"BOOT-INF/lib/lib.jar", libBytes, true},
                        {"BOOT-INF/lib/deflated.jar", libBytes}});
    const CommandResult list = runCli({"list", boot});
    EXPECT_EQ(list.status, 0) << list.err;
    // The order is by bytes: the nested names start with 'B', which sorts before 'a', and
    // deflated.jar comes before lib.jar.
    EXPECT_EQ(list.out, "BOOT-INF/lib/deflated.jar!/b.B\nBOOT-INF/lib/lib.jar!/b.B\na.A\n");
    const std::string nested = "BOOT-INF/lib/lib.jar!/b.B";
    for (const Arguments& args : {Arguments{"tree", boot, nested}, Arguments{"code", boot, nested}}) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << args[0] << r.err;
        EXPECT_NE(r.out.find("b"), std::string::npos) << args[0];
    }
    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult r = runCli({command, boot});
        EXPECT_EQ(r.status, 0) << command << r.out;
        // a.A and the two nested copies of b.B make 3 classes.
        EXPECT_EQ(r.out, "3 passed, 0 failed\n") << command;
    }
}

TEST_F(Commands, UnusableArgumentsExitWithTwoAndOneLine)
{
    // Each case must exit 2 with nothing on standard output: no operands, an unknown command, a
    // missing or unusable file, an unknown class, an extra operand, or a misspelt or lone option.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list"},
        {"list", m_dir.file("missing.jar")},
        {"list", "/dev/null"}, // neither a regular file nor a folder
        {"tree", m_jar, "no.Such"},
        {"tree", m_jar, "a.A", "extra"},
        {"tree", "--offset", m_jar},
        {"tree", "--offsets"},
        {"tree", "--meaning", m_jar},
        {"tree", "--meanings"},
        {"check"},
        {"roundtrip", m_dir.file("missing.class")},
    };
    for (const auto& args : cases) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
        // With no arguments at all the error text is not counted; otherwise it must be exactly one
        // line.
        if (!args.empty()) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

TEST_F(Commands, FoldersModulesAndWebArchivesWorkLikeJars)
{
    // A class folder, a war with WEB-INF/classes and a jmod must each list, check, roundtrip and
    // show b.B as a plain jar does; web.xml and bin/tool are not classes and are not listed.
    const std::string folder = m_dir.file("target/classes");
    writeFile(folder + "/b/B.class", simpleClass("b/B"));
    writeFile(folder + "/a/A.class", simpleClass("a/A"));
    const std::string war = m_dir.file("shop.war");
    writeArchive(war, {{"WEB-INF/classes/b/B.class", simpleClass("b/B")},
                       {"WEB-INF/classes/a/A.class", simpleClass("a/A")},
                       {"WEB-INF/web.xml", Bytes().text("<web-app/>")}});
    const std::string jmod = m_dir.file("m.jmod");
    const std::string zip = m_dir.file("m.zip");
    writeArchive(zip, {{"classes/b/B.class", simpleClass("b/B")}, {"classes/a/A.class", simpleClass("a/A")},
                       {"bin/tool", Bytes().text("#!")}});
    {
        // The streams close at the end of this block, so the jmod is complete before the CLI reads
        // it; it is the zip behind a 4-byte JM header.
        std::ifstream in(zip, std::ios::binary);
        std::ofstream out(jmod, std::ios::binary);
        // Built with an explicit length because the header holds a zero byte.
        out << std::string("JM\x01\x00", 4) << in.rdbuf();
    }
    for (const std::string& file : {folder, war, jmod}) {
        const CommandResult listed = runCli({"list", file});
        EXPECT_EQ(listed.status, 0) << file << listed.err;
        EXPECT_EQ(listed.out, "a.A\nb.B\n") << file;
        for (const char* command : {"check", "roundtrip"}) {
            const CommandResult r = runCli({command, file});
            EXPECT_EQ(r.status, 0) << command << " " << file << r.out << r.err;
            EXPECT_EQ(r.out, "2 passed, 0 failed\n") << command << " " << file;
        }
        const CommandResult tree = runCli({"tree", file, "b.B"});
        EXPECT_EQ(tree.status, 0) << file << tree.err;
        EXPECT_EQ(tree.out, expectedTree(simpleClass("b/B"), "b.B")) << file;
    }
}

TEST_F(Commands, EachCommandHasHelp)
{
    for (const char* command : {"list", "tree", "check", "roundtrip"}) {
        const CommandResult r = runCli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // Each command's help exits 0 and starts with its usage line.
        EXPECT_EQ(r.out.rfind(std::string("usage: quillon-cli ") + command, 0), 0u) << r.out;
    }
    EXPECT_NE(runCli({"tree", "--help"}).out.find("--offsets"), std::string::npos);
    EXPECT_EQ(runCli({"--help"}).status, 0);
    const CommandResult version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // --version prints the program name first.
    EXPECT_EQ(version.out.rfind("quillon-cli ", 0), 0u) << version.out;
}

} // namespace

namespace {

TEST_F(Commands, VerifyListsEachProblemWithItsBytesAndExitsByWhatItFound)
{
    // a/A has a field both public and private; c/Broken does not parse.
    ClassFileBuilder b;
    // Access flags 0x0003 make x both public and private, a format problem in a class that
    // otherwise parses.
    b.thisClass("a/A").superClass("java/lang/Object");
    b.addField(0x0003, "x", "I");
    const std::string jar = m_dir.file("verify.jar");
    writeArchive(jar, {{"a/A.class", b.build()}, {"b/B.class", simpleClass("b/B")}, {"c/Broken.class", Bytes().u4(0xCAFEBABF)}});

    const CommandResult found = runCli({"verify", jar});
    EXPECT_EQ(found.status, 1) << found.err;
    std::istringstream lines(found.out);
    std::string first, second, summary;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, summary);
    // CLASS, [start,end), LEVEL, ITEM, MESSAGE (JVMS §N.N), tab-separated.
    const std::string flagsAt = std::to_string(b.build().size() - 2 - 2 - 8); // the field's flags: its 8 bytes and two counts end the class
    // The flags sit 12 bytes before the end: the field's flags, name, descriptor and attribute
    // count take 8, and the method and class attribute counts take 4; a 100-byte class would
    // report [88,90).
    EXPECT_EQ(first.substr(0, first.find("\tillegal")), "a.A\t[" + flagsAt + "," + std::to_string(std::stoul(flagsAt) + 2) +
                                                            ")\tformat\tFIELDS / public private int x");
    // The line ends with the JVMS section; the section sign is two bytes in UTF-8, so '(JVMS
    // §4.5)' is 12 bytes.
    EXPECT_EQ(first.substr(first.size() - 12), "(JVMS \xc2\xa7" "4.5)");
    EXPECT_EQ(second.substr(0, second.find('\t', second.find('\t') + 1)), "c.Broken\t[4,5)");
    // Both problems are format ones; b.B verifies without any.
    EXPECT_EQ(summary, "3 classes verified, 2 with problems (2 format, 0 code)");

    const CommandResult clean = runCli({"verify", m_goodJar});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "2 classes verified, 0 with problems (0 format, 0 code)\n");

    // Naming a class verifies only that class; an unknown class or no file at all is a usage
    // error, status 2.
    const CommandResult one = runCli({"verify", jar, "b.B"});
    EXPECT_EQ(one.status, 0) << one.out;
    EXPECT_EQ(one.out, "1 class verified, 0 with problems (0 format, 0 code)\n");
    EXPECT_EQ(runCli({"verify", jar, "no.Such"}).status, 2);
    EXPECT_EQ(runCli({"verify"}).status, 2);
}

// A super class found only by ignoring case is one the JVM would not find:
// said on the standard error stream like the archive's other disagreements,
// once, by the commands that load classes.
TEST_F(Commands, SuperClassFoundOnlyByIgnoringCaseIsReported)
{
    const std::string jar = m_dir.file("case.jar");
    ClassFileBuilder sub;
    // The super class is spelt p/b, but only p/B.class exists.
    sub.thisClass("p/Sub").superClass("p/b");
    writeArchive(jar, {{"p/B.class", simpleClass("p/B")}, {"p/Sub.class", sub.build()}});
    const std::string line = jar + ": p/B.class found for p/b only by ignoring case\n";
    // Commands that load p.Sub report the case-only match once on standard error and still exit 0;
    // list loads no class, so it writes nothing there.
    for (const Arguments& args : {Arguments{"check", jar}, Arguments{"tree", jar, "p.Sub"}, Arguments{"code", jar, "p.Sub"}}) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << args[0] << r.err;
        EXPECT_EQ(r.err, line) << args[0];
    }
    EXPECT_EQ(runCli({"list", jar}).err, "");
}

} // namespace
