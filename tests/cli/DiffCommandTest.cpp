// quillon-cli diff on archives, folders and class files built in the test:
// classes added, removed and changed, every way of naming a side, and the
// exit status of diff(1).
#include "RunProgram.hpp"

#include "TestFiles.hpp"

#include <gtest/gtest.h>

namespace {

// Runs the built CLI (its path comes from QUILLON_CLI) with the given arguments. Every test reads
// the exit status, stdout and stderr from the returned CommandResult.
CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// simpleClass with other access flags on its method.
ByteVector classWithFinalRun(const std::string& internalName)
{
    // Every expected diff in this file assumes this class differs from simpleClass only in the
    // method's access flags: kChangedA has 0x0001 on the left and 0x0011 here. Any other change to
    // these builder calls adds lines to each of those expected outputs.
    ClassFileBuilder b;
    b.thisClass(internalName).superClass("java/lang/Object");
    b.addField(0x0002, "count", "I");
    b.addMethod(0x0011, "run", "()V", {b.attribute("Code", Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(0))});
    return b.build();
}

class Diff : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets fresh archives inside its own temporary directory, so no test sees
        // another's files.
        m_left = m_dir.file("left.jar");
        m_right = m_dir.file("right.jar");
        // a.A changes, b.B stays, c.C goes, d.D comes.
        writeArchive(m_left, {{"a/A.class", simpleClass("a/A")},
                              {"b/B.class", simpleClass("b/B")},
                              {"c/C.class", simpleClass("c/C")}});
        // The entries are in a different order from the left archive. The expected outputs still
        // pair a.A with a.A and b.B with b.B, so classes are matched by name, not by position.
        writeArchive(m_right, {{"d/D.class", simpleClass("d/D")},
                               {"b/B.class", simpleClass("b/B")},
                               {"a/A.class", classWithFinalRun("a/A")}});
    }

    TemporaryDirectory m_dir;
    std::string m_left, m_right;
};

// The block for one changed class is a "== name" header, then a "-" line from the left side and a
// "+" line from the right, each a path down to the differing value. These two lines are what the
// summaries count as "2 differences".
const std::string kChangedA = "== a.A\n"
                              "- METHODS / public void run() / ACCESS_FLAGS = 0x0001\n"
                              "+ METHODS / public final void run() / ACCESS_FLAGS = 0x0011\n";

TEST_F(Diff, ArchivesListAddedAndRemovedClassesAndCompareTheRest)
{
    // As with diff(1), status 1 means differences were found and 0 means none.
    const CommandResult r = runCli({"diff", m_left, m_right});
    EXPECT_EQ(r.status, 1) << r.err;
    // Summary counts for the fixture: a.A changed (2 differences), b.B same, c.C only left, d.D
    // only right.
    EXPECT_EQ(r.out, kChangedA + "- class c.C\n+ class d.D\n"
                                 "1 changed (2 differences), 1 same, 1 only left, 1 only right\n");

    // An archive compared with itself gives status 0, and all three classes count as same.
    const CommandResult same = runCli({"diff", m_left, m_left});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_EQ(same.out, "0 changed (0 differences), 3 same, 0 only left, 0 only right\n");
}

TEST_F(Diff, ASingleDifferenceIsCountedInTheSingular)
{
    // Builds e/E with one field of descriptor "I" per given name. The two sides differ only by the
    // extra field "b", which gives exactly one difference.
    const auto withFields = [](std::initializer_list<const char*> names) {
        ClassFileBuilder b;
        b.thisClass("e/E").superClass("java/lang/Object");
        for (const char* name : names)
            b.addField(0x0002, name, "I");
        return b.build();
    };
    writeFile(m_dir.file("one/e/E.class"), withFields({"a"}));
    writeFile(m_dir.file("two/e/E.class"), withFields({"a", "b"}));
    const CommandResult r = runCli({"diff", m_dir.file("one/e/E.class"), m_dir.file("two/e/E.class")});
    EXPECT_EQ(r.status, 1) << r.err;
    // Keeps only the last line of output. Searching backward from size() - 2 skips the final
    // newline, so rfind finds the newline that ends the line before. For "x\nsum\n" it finds index
    // 1, and the substring is "sum\n".
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1),
              "1 changed (1 difference), 0 same, 0 only left, 0 only right\n")
        << r.out;
}

TEST_F(Diff, OneClassOfEachSideByEveryFormOfNamingIt)
{
    const std::string looseLeft = m_dir.file("l/a/A.class");
    const std::string looseRight = m_dir.file("r/a/A.class");
    writeFile(looseLeft, simpleClass("a/A"));
    writeFile(looseRight, classWithFinalRun("a/A"));
    // Four ways of naming the sides: archive then class name, archive:class, two loose class
    // files, and a loose file against an archive plus a class name. All must give the same output.
    const std::vector<std::vector<std::string>> forms = {
        {m_left, "a.A", m_right, "a.A"},
        {m_left + ":a.A", m_right + ":a.A"},
        {looseLeft, looseRight},
        {looseLeft, m_right, "a.A"},
    };
    // The form is copied by value, so inserting "diff" does not change the forms list between
    // iterations.
    for (std::vector<std::string> form : forms) {
        form.insert(form.begin(), "diff");
        const CommandResult r = runCli(form);
        // After the insert, form[1] is the first operand, which tells which form failed.
        EXPECT_EQ(r.status, 1) << form[1] << r.err;
        EXPECT_EQ(r.out, kChangedA + "1 changed (2 differences), 0 same, 0 only left, 0 only right\n") << form[1];
    }
    // Two different classes compare too; the block names both.
    const CommandResult other = runCli({"diff", m_left + ":b.B", m_left + ":c.C"});
    EXPECT_EQ(other.status, 1);
    // Only the header line is checked. It names the left class, then the right one.
    EXPECT_EQ(other.out.substr(0, other.out.find('\n')), "== b.B / c.C");
}

TEST_F(Diff, FoldersCompareLikeArchives)
{
    // Folder "one" holds a/A and c/C, and "two" holds only the changed a/A. So c.C is only on the
    // left and nothing is only on the right.
    writeFile(m_dir.file("one/a/A.class"), simpleClass("a/A"));
    writeFile(m_dir.file("one/c/C.class"), simpleClass("c/C"));
    writeFile(m_dir.file("two/a/A.class"), classWithFinalRun("a/A"));
    const CommandResult r = runCli({"diff", m_dir.file("one"), m_dir.file("two")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, kChangedA + "- class c.C\n1 changed (2 differences), 0 same, 1 only left, 0 only right\n");
}

TEST_F(Diff, IgnoreAndRawChangeWhatIsCompared)
{
    // With --raw, paths use indices and empty names, and the flags print in decimal: 1 and 17,
    // which is 0x0011.
    const CommandResult raw = runCli({"diff", "--raw", m_left + ":a.A", m_right + ":a.A"});
    EXPECT_EQ(raw.status, 1);
    EXPECT_NE(raw.out.find("- METHODS:1 / METHOD_INFO: / ACCESS_FLAGS:1\n+ METHODS:1 / METHOD_INFO: / ACCESS_FLAGS:17\n"),
              std::string::npos)
        << raw.out;
    // Ignoring Code leaves the flags the only difference.
    const CommandResult ignoring = runCli({"diff", "--ignore", "Code,SourceFile", m_left + ":a.A", m_right + ":a.A"});
    // The output is identical to the default one, so the flags still account for both counted
    // differences.
    EXPECT_EQ(ignoring.out, kChangedA + "1 changed (2 differences), 0 same, 0 only left, 0 only right\n");
}

TEST_F(Diff, TroubleIsExitStatusTwo)
{
    const std::string broken = m_dir.file("broken.jar");
    // The entry holds only four bytes. The expected "! a.A: " and "1 not loaded" lines show the
    // CLI reports that class as unloadable.
    writeArchive(broken, {{"a/A.class", Bytes().u4(0xCAFEBABF)}});
    const CommandResult failed = runCli({"diff", m_left, broken});
    // Trouble loading a class gives status 2, even though a.A's two sides also differ.
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.out.find("! a.A: "), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("1 not loaded"), std::string::npos) << failed.out;

    const std::vector<std::vector<std::string>> unusable = {
        {"diff", m_left},                               // one side
        {"diff", m_left, m_right + ":a.A"},             // an archive against a class
        {"diff", m_left, "no.such.Class", m_right, "a.A"}, // a class the archive does not list
        {"diff", m_left, m_dir.file("missing.jar")},
        {"diff", "--ignore"},
        {"diff", "--colour", m_left, m_right},
    };
    // Each case must exit 2, print nothing to stdout, and start stderr with the command prefix.
    // rfind(prefix, 0) == 0 tests that stderr starts with the prefix.
    for (const std::vector<std::string>& args : unusable) {
        const CommandResult r = runCli(args);
        // The last argument tells which case failed.
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_EQ(r.err.rfind("quillon-cli diff: ", 0), 0u) << r.err;
    }
    // --help is not an error: it exits 0 and lists --ignore.
    const CommandResult help = runCli({"diff", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--ignore"), std::string::npos);
}

} // namespace
