// What an archive lists when its entries play tricks on readers: each class
// once, under the name the JDK's zip reader finds it by, and the entry that
// reader would hand the JVM is the one loaded; every disagreement reported.
// (tests/cli/tricky compares the same with the JDK itself.)
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "ArchiveClassEntries.hpp"
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "OpenFiles.hpp"

namespace {

// One archive's entries in written order, with the listing and the disagreement texts expected
// from it; both vectors are compared in order.
struct TrickCase {
    const char* what;
    std::vector<TestEntry> entries;
    std::vector<std::string> listed;        // "dotted name @ entry read"
    std::vector<std::string> disagreements; // exactly these clauses
};

// Uses the shared fixture unchanged, for its path() and its resets between tests.
class ArchiveClassEntriesTest : public ClassSourcesTest {};

TEST_F(ArchiveClassEntriesTest, ListsEachClassOnceAsTheJvmFindsItAndSaysWhereTheArchiveDisagrees)
{
    const std::string a = classBytes("p/A");
    const std::string garbage = "not a class";
    // In these cases the last of equal names wins, a trailing slash is read as a plain class name,
    // backslashes and dots in names are listed but reported, names with "..", "//", a leading
    // slash or nothing before ".class" are dropped with a report, and names differing only in case
    // are separate classes with no report.
    const TrickCase cases[] = {
        {"plain", {{"p/A.class", a}, {"p/", ""}, {"META-INF/MANIFEST.MF", "x"}}, {"p.A @ p/A.class"}, {}},
        {"a folder's name holding a class",
         {{"p/A.class/", a}},
         {"p.A @ p/A.class"},
         {"entry p/A.class/ has a folder's name; it is read as p/A.class, as the JVM reads it"}},
        {"equal names",
         {{"p/A.class", garbage}, {"p/A.class", a}, {"p/A.class", garbage, true}},
         {"p.A @ p/A.class"},
         {"3 entries named p/A.class; the last is used"}},
        {"a plain name beside a folder's name",
         {{"p/A.class", a}, {"p/A.class/", garbage}},
         {"p.A @ p/A.class"},
         {"entries p/A.class and p/A.class/; p/A.class is used"}},
        {"separators of the viewer's own",
         {{"p\\B.class", a}, {"r.Dot.class", a}},
         {"p.B @ p\\B.class", "r.Dot @ r.Dot.class"},
         {"entry p\\B.class is listed as p.B, which the JVM does not find by that name",
          "entry r.Dot.class is listed as r.Dot, which the JVM does not find by that name"}},
        {"a name the JVM finds displaces one only the viewer finds",
         {{"p\\A.class", garbage}, {"p/A.class", a}},
         {"p.A @ p/A.class"},
         {"entry p\\A.class is listed as p.A, which the JVM does not find by that name"}},
        {"names no class name leads to",
         {{"p/../p/A.class", a}, {"q//A.class", a}, {"/A.class", a}, {".class", a}},
         {},
         {"entry p/../p/A.class is not listed: no class name leads to it",
          "entry q//A.class is not listed: no class name leads to it",
          "entry /A.class is not listed: no class name leads to it",
          "entry .class is not listed: no class name leads to it"}},
        {"names that differ in case are different classes",
         {{"p/A.class", a}, {"P/a.class", garbage}},
         {"p.A @ p/A.class", "P.a @ P/a.class"},
         {}},
    };
    // Gives each case its own archive file, so no case reopens another case's archive.
    int serial = 0;
    for (const TrickCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = path("trick" + std::to_string(serial++) + ".jar");
        writeTestArchive(archive, c.entries);
        const ArchiveClassEntries listed = listClassEntries(archive);
        std::vector<std::string> shown;
        // names and locations are parallel: index i of each describes the same listed class.
        for (std::size_t i = 0; i < listed.names.size(); ++i)
            shown.push_back(listed.names[i] + " @ " + listed.locations[i]);
        EXPECT_EQ(shown, c.listed);
        EXPECT_EQ(listed.disagreements, c.disagreements);
    }
}

// Twenty entries with "//" give twenty disagreements; with a cap of k, the list holds k clauses
// and then "and 20 − k more", one line past the cap.
TEST_F(ArchiveClassEntriesTest, ManyDisagreementsAreCutShortWithACount)
{
    std::vector<TestEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back({"q//C" + std::to_string(i) + ".class", "x"});
    writeTestArchive(path("many.jar"), entries);
    const ArchiveClassEntries listed = listClassEntries(path("many.jar"));
    ASSERT_EQ(listed.disagreements.size(), kMaxReportedDisagreements + 1);
    EXPECT_EQ(listed.disagreements.back(), "and " + std::to_string(20 - kMaxReportedDisagreements) + " more");
}

// The entry loaded is the one the JVM would load, whatever the order.
TEST_F(ArchiveClassEntriesTest, LoadsTheEntryTheJvmLoads)
{
    const std::string a = classBytes("p/A");
    const std::string garbage = "not a class";
    const struct {
        const char* what;
        std::vector<TestEntry> entries;
        bool loads;
    } cases[] = {
        {"last of equal names good", {{"p/A.class", garbage}, {"p/A.class", a}}, true},
        {"last of equal names bad", {{"p/A.class", a}, {"p/A.class", garbage}}, false},
        {"a folder's name", {{"p/A.class/", a}}, true},
        {"the plain name before a folder's name", {{"p/A.class/", a}, {"p/A.class", garbage}}, false},
    };
    // Each case gets a fresh archive name, and the open files and class sources are cleared at the
    // end of the loop, so a case never sees an earlier one's class.
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = path("load" + std::to_string(serial++) + ".jar");
        writeTestArchive(archive, c.entries);
        openFiles().open({archive});
        // Whichever entries the archive holds, the listing shows p.A exactly once.
        ASSERT_EQ(openFiles().files().front().classes, std::vector<std::string>{"p.A"});
        std::vector<unsigned char> bytes;
        // ListedClassRef{0, 0} names the first open file's first listed class; the bytes read must
        // come from the entry the JVM would pick.
        EXPECT_TRUE(openFiles().readClassBytes(ListedClassRef{0, 0}, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.loads ? a : garbage);
        CJClassSource source;
        // loadClass returns a node only when the chosen entry holds the real class; stderrLinesOf
        // takes the diagnostics a failed load prints.
        stderrLinesOf([&] { EXPECT_EQ(source.loadClass("p.A") != nullAST, c.loads); });
        openFiles().clear();
        resetClassSources();
    }
}

} // namespace
