// Loading classes by name and from loose files: the class cache, the nested
// loads of super classes and interfaces, and what stops them.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "ArchiveReader.hpp"
#include "CJClassRecord.hpp"
#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassLoading.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"

namespace {

using Lines = std::vector<std::string>;

// Fixture that adds a helper placing one archive on the class path; every call writes the same
// classes.jar, so a later call replaces the entries of an earlier one.
class ClassLoadingTest : public ClassSourcesTest {
protected:
    // Puts an archive of `entries` on the class path, as File > Open does.
    std::string openArchive(const std::vector<TestEntry>& entries)
    {
        const std::string archive = path("classes.jar");
        writeTestArchive(archive, entries);
        // The archive becomes a class path root, which the nested loads of super classes and
        // interfaces search.
        addToClassPath(archive);
        return archive;
    }
};

TEST_F(ClassLoadingTest, LoadingAClassLoadsItsSuperClassAndInterfaces)
{
    // p/String extends p/Object and implements p/Comparable and p/Missing; p/Comparable also
    // extends p/Object.
    openArchive({{"p/String.class", classBytes("p/String", "p/Object", {"p/Comparable", "p/Missing"})},
                 {"p/Object.class", classBytes("p/Object")},
                 {"p/Comparable.class", classBytes("p/Comparable", "p/Object")}});
    CJClassSource source;
    // The absent interface p/Missing writes no error line.
    Lines errors = stderrLinesOf([&] { EXPECT_TRUE(source.loadClass("p.String")); });
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(source.className(), "p/String");
    EXPECT_TRUE(isClassCached("p/String"));
    EXPECT_TRUE(isClassCached("p/Object"));
    EXPECT_TRUE(isClassCached("p/Comparable"));
    EXPECT_FALSE(isClassCached("p/Missing"));
    // String, Object and Comparable; p/Object is named twice but cached once.
    EXPECT_EQ(cachedClassCount(), 3u);
}

TEST_F(ClassLoadingTest, CachedClassIsNotReadAgain)
{
    const std::string archive = openArchive({{"p/Q.class", classBytes("p/Q")}});
    CJClassSource first;
    const RefAST tree = first.loadClass("p.Q");
    ASSERT_TRUE(tree);
    EXPECT_EQ(cachedClass("p/Q").get(), tree.get());

    // With the archive removed, only the cache can supply p/Q.
    std::filesystem::remove(archive); // a second parse would now fail
    CJClassSource second;
    // The slashed name "p/Q" finds the class cached under the dotted request "p.Q", and
    // className() is set from the cache as well.
    EXPECT_EQ(second.loadClass("p/Q").get(), tree.get());
    EXPECT_EQ(second.className(), "p/Q");
}

TEST_F(ClassLoadingTest, FailedParseIsReportedAndNotCached)
{
    // Valid magic followed by garbage: the parse fails after reading some bytes.
    openArchive({{"p/Bad.class", "\xCA\xFE\xBA\xBE truncated"}});
    CJClassSource source;
    Lines errors = stderrLinesOf([&] { EXPECT_FALSE(source.loadClass("p.Bad")); });
    // Exactly one error line for the failed parse; className stays empty and nothing is cached.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(source.className(), "");
    EXPECT_EQ(cachedClassCount(), 0u);
}

TEST_F(ClassLoadingTest, AFailedParseKeepsItsBytesAndWhereItStopped)
{
    // Kept as a failure with its bytes; the parse runs to the end of these bytes, so the stop
    // offset equals their size.
    const std::string bad = "\xCA\xFE\xBA\xBE trunc";
    openArchive({{"p/Q.class", classBytes("p/Q", "p/Bad")}, {"p/Bad.class", bad}});
    // Wrong last byte of the magic, so parsing stops at offset 4, right after the magic word.
    const std::string loose = "\xCA\xFE\xBA\xBF";
    writeFileBytes(path("loose/K.class"), loose);
    stderrLinesOf([&] {
        CJClassSource source;
        source.loadClass("p.Q"); // p/Bad fails inside, as the super class
        source.parseClassFile(path("loose/K.class"));
    });
    struct Case {
        const char* name;
        const std::string& bytes;
        std::size_t stop;
    } cases[] = {{"p/Bad", bad, bad.size()}, {"", loose, 4}}; // a loose file is kept under the empty name
    for (const Case& c : cases) {
        const LoadFailure* failure = earlierLoadFailure(c.name);
        ASSERT_TRUE(failure && failure->bytes) << c.name;
        EXPECT_EQ(std::string(failure->bytes->begin(), failure->bytes->end()), c.bytes) << c.name;
        EXPECT_EQ(failure->stopOffset, c.stop) << c.name;
    }
    // A missing class has no bytes.
    stderrLinesOf([] { CJClassSource().loadClass("p.Missing"); });
    ASSERT_TRUE(earlierLoadFailure("p/Missing"));
    // A missing class has a failure record but no bytes.
    EXPECT_FALSE(earlierLoadFailure("p/Missing")->bytes);
}

TEST_F(ClassLoadingTest, FailuresKeepBytesUpToTheirBound)
{
    // bound/3 + 1 makes three of these sum to more than the bound: for example a bound of 9 gives
    // 4 each, and 12 > 9, while two take only 8.
    const std::size_t third = kMaxFailedClassBytesKept / 3 + 1;
    auto failureOf = [](std::size_t size) {
        return LoadFailure{"broken", false, std::make_shared<std::vector<unsigned char>>(size), 0, nullAST};
    };
    noteLoadFailure("p/A", failureOf(third));
    noteLoadFailure("p/B", failureOf(third));
    // Replacing a name's failure subtracts its old bytes first, so A and B still hold 2 * third.
    noteLoadFailure("p/A", failureOf(third)); // replaces A: counted once
    // A third distinct failure would pass the bound: C is recorded with its message but without
    // bytes.
    noteLoadFailure("p/C", failureOf(third)); // would pass the bound
    EXPECT_TRUE(earlierLoadFailure("p/A")->bytes);
    EXPECT_TRUE(earlierLoadFailure("p/B")->bytes);
    ASSERT_TRUE(earlierLoadFailure("p/C"));
    EXPECT_FALSE(earlierLoadFailure("p/C")->bytes);
    EXPECT_EQ(earlierLoadFailure("p/C")->message, "broken");
    // File > Open forgets them and their bytes.
    resetClassSources();
    EXPECT_FALSE(earlierLoadFailure("p/A"));
    // After the reset nothing is held, so C's bytes fit again.
    noteLoadFailure("p/C", failureOf(third));
    EXPECT_TRUE(earlierLoadFailure("p/C")->bytes);
}

TEST_F(ClassLoadingTest, FailedSuperClassStillLetsTheClassLoad)
{
    // p/Q extends p/Bad, whose bytes are not a class file.
    openArchive({{"p/Q.class", classBytes("p/Q", "p/Bad")}, {"p/Bad.class", "not a class"}});
    CJClassSource source;
    // The class loads despite the failed super class; the one error line is the super class's
    // parse error.
    Lines errors = stderrLinesOf([&] { EXPECT_TRUE(source.loadClass("p.Q")); });
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(isClassCached("p/Q"));
    EXPECT_FALSE(isClassCached("p/Bad"));
}

// Each cycle ends with one error line naming p/A, and every class in the cycle is still cached: 2,
// 1 and 2 classes.
TEST_F(ClassLoadingTest, CyclicHierarchiesStopWithOneLineNamingTheClass)
{
    struct Case {
        const char* what;
        std::vector<TestEntry> entries;
        std::size_t cached;
    } cases[] = {
        {"A extends B, B extends A",
         {{"p/A.class", classBytes("p/A", "p/B")}, {"p/B.class", classBytes("p/B", "p/A")}}, 2},
        {"A extends A", {{"p/A.class", classBytes("p/A", "p/A")}}, 1},
        {"A implements I, I extends A",
         {{"p/A.class", classBytes("p/A", "", {"p/I"})}, {"p/I.class", classBytes("p/I", "p/A")}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's cache and roots, so the counts below cover only this case.
        resetClassSources();
        openArchive(c.entries);
        CJClassSource source;
        Lines errors = stderrLinesOf([&] { EXPECT_TRUE(source.loadClass("p.A")); });
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("p/A"), std::string::npos) << errors[0];
        EXPECT_EQ(cachedClassCount(), c.cached);
    }
}

TEST_F(ClassLoadingTest, DeepSuperClassChainStopsAtTheBound)
{
    // C0 extends C1 up to C199 extends C200, which is absent, so the chain is longer than the
    // nesting bound.
    constexpr int kChain = 200;
    std::vector<TestEntry> entries;
    for (int i = 0; i < kChain; ++i)
        entries.push_back({"p/C" + std::to_string(i) + ".class",
                           classBytes("p/C" + std::to_string(i), "p/C" + std::to_string(i + 1))});
    openArchive(entries);

    CJClassSource source;
    Lines errors = stderrLinesOf([&] { EXPECT_TRUE(source.loadClass("p.C0")); });
    ASSERT_EQ(errors.size(), 1u);
    // Nesting stops at depth kMaxNestedLoadDepth: C0..C(depth-1) are cached, and the single error
    // line names C(depth), the first class not loaded.
    const std::string firstSkipped = "p/C" + std::to_string(kMaxNestedLoadDepth);
    EXPECT_NE(errors[0].find(firstSkipped), std::string::npos) << errors[0];
    EXPECT_EQ(cachedClassCount(), static_cast<std::size_t>(kMaxNestedLoadDepth));
    EXPECT_FALSE(isClassCached(firstSkipped));

    // Loading on from where the chain was cut reaches further.
    stderrLinesOf([&] { EXPECT_TRUE(CJClassSource().loadClass(firstSkipped)); });
    // Starting at C(depth) gives a new depth budget, which caches another kMaxNestedLoadDepth
    // classes.
    EXPECT_EQ(cachedClassCount(), static_cast<std::size_t>(2 * kMaxNestedLoadDepth));
}

TEST_F(ClassLoadingTest, BrokenSupertypesAreTriedOnceUntilTheNextOpen)
{
    // Each class names the next one twice as an interface and then fails to
    // parse (a byte after its end), so it is never cached: retried per
    // mention, the 24 levels would cost 2^24 parses.
    constexpr int kLevels = 24;
    std::vector<TestEntry> entries;
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = "p/C" + std::to_string(i + 1);
        entries.push_back({"p/C" + std::to_string(i) + ".class",
                           classBytes("p/C" + std::to_string(i), "", {next, next, "p/Missing", "p/Missing"}) + "!"});
    }
    const std::string archive = openArchive(entries);
    Lines errors = stderrLinesOf([] { EXPECT_FALSE(CJClassSource().loadClass("p.C0")); });
    // Each class prints its error after its supertypes have been tried, so C23's line comes first
    // and C0's last.
    ASSERT_EQ(errors.size(), static_cast<std::size_t>(kLevels)); // one parse error per class
    EXPECT_EQ(cachedClassCount(), 0u);

    // A later load does not parse them again; asked for itself, a class
    // repeats its message.
    Lines again = stderrLinesOf([] { EXPECT_FALSE(CJClassSource().loadClass("p.C1")); });
    // In that order C1's line is at index kLevels - 2 = 22; the second load only repeats it, with
    // no new parse.
    EXPECT_EQ(again, Lines{errors[kLevels - 2]}); // C1's error came second to last

    // After the next open they are tried again.
    resetClassSources();
    addToClassPath(archive);
    errors = stderrLinesOf([] { EXPECT_FALSE(CJClassSource().loadClass("p.C1")); });
    // After the reset, loading C1 parses C1 through C23 again: 23 = kLevels - 1 lines.
    EXPECT_EQ(errors.size(), static_cast<std::size_t>(kLevels - 1));
}

TEST_F(ClassLoadingTest, MissingClassIsLookedForAgainOnceItsArchiveChangesOrARootJoins)
{
    // p/R is not in the archive, so it is recorded as missing while p/Q loads.
    const std::string archive = openArchive({{"p/Q.class", classBytes("p/Q", "p/R")}});
    EXPECT_TRUE(CJClassSource().loadClass("p.Q"));
    EXPECT_FALSE(isClassCached("p/R"));

    // Rewriting the archive is what lets the earlier miss of p/R be looked up again.
    writeTestArchive(archive, {{"p/Q.class", classBytes("p/Q", "p/R")}, {"p/R.class", classBytes("p/R")}});
    EXPECT_TRUE(CJClassSource().loadClass("p.R"));

    EXPECT_FALSE(CJClassSource().loadClass("p.S"));
    writeFileBytes(path("dir/p/S.class"), classBytes("p/S"));
    // A root joining the class path also lets the earlier miss of p/S be retried.
    addToClassPath(path("dir"));
    EXPECT_TRUE(CJClassSource().loadClass("p.S"));
}

// Budget worked through: if the budget held 3 entries, fitting would be 3; the first load reads
// C0..C2 and prints 3 errors, and a load starting at C3 gets a fresh budget and reads C3..C5.
TEST_F(ClassLoadingTest, NestedLoadsShareOneBudgetForEntryBytes)
{
    // Each entry is just under the per-entry limit (padding after the class
    // makes each parse fail at its end, after its super class was loaded);
    // the nested loads stop reading once they would hold more than the
    // budget together.
    const std::size_t padding = kMaxArchiveEntrySize - 4096;
    constexpr int kChain = 6;
    std::vector<TestEntry> entries;
    for (int i = 0; i < kChain; ++i)
        entries.push_back({"p/C" + std::to_string(i) + ".class",
                           classBytes("p/C" + std::to_string(i), "p/C" + std::to_string(i + 1))
                               + std::string(padding, '\0')});
    openArchive(entries);
    // The number of near-limit entries one chain of nested loads may read in total.
    const std::size_t fitting = kMaxEntryBytesInLoads / kMaxArchiveEntrySize;
    // Needs fewer fitting entries than the chain is long; otherwise the chain would end before the
    // budget does.
    ASSERT_LT(fitting, static_cast<std::size_t>(kChain));

    Lines errors = stderrLinesOf([] { CJClassSource().loadClass("p.C0"); });
    EXPECT_EQ(errors.size(), fitting); // one parse error per entry read
    errors = stderrLinesOf([&] { CJClassSource().loadClass("p.C" + std::to_string(fitting)); });
    // C6 is absent and prints nothing, so the second load reports exactly the entries left.
    EXPECT_EQ(errors.size(), kChain - fitting);
}

TEST_F(ClassLoadingTest, ClassNamesNeverLeaveTheirRoot)
{
    // A class file outside the root that a crafted name could reach.
    writeFileBytes(path("outside/x.class"), classBytes("x"));
    // The super class and the interface name a file outside the root; p/Evil itself still loads.
    writeFileBytes(path("root/p/Evil.class"), classBytes("p/Evil", "../outside/x", {"p/../../outside/x"}));
    addToClassPath(path("root"));

    CJClassSource source;
    EXPECT_TRUE(source.loadClass("p.Evil"));
    // Only p/Evil is cached; neither crafted supertype reached the file outside.
    EXPECT_EQ(cachedClassCount(), 1u);

    const std::string names[] = {"../outside/x", "p/../../outside/x", "..", path("outside/x"),
                                 "..\\outside\\x", "p\\Q", std::string("p/Evil\0x", 8)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(drain(source.findClass(name)), "<null>");
        EXPECT_FALSE(source.loadClass(name));
    }
    EXPECT_EQ(cachedClassCount(), 1u);
}

TEST_F(ClassLoadingTest, MissingClassYieldsNullSilently)
{
    openArchive({{"p/Q.class", classBytes("p/Q")}});
    CJClassSource source;
    Lines errors = stderrLinesOf([&] {
        // A missing name and the empty name both return null without writing to stderr, and
        // className stays empty.
        EXPECT_FALSE(source.loadClass("p.Missing"));
        EXPECT_FALSE(source.loadClass(""));
    });
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(source.className(), "");
}

TEST_F(ClassLoadingTest, ClassFoundAsADirectoryFailsToParse)
{
    // A directory at the class's path is found, unlike a missing class, but parsing it fails with
    // one error line.
    std::filesystem::create_directories(path("root/p/Q.class"));
    addToClassPath(path("root"));
    CJClassSource source;
    Lines errors = stderrLinesOf([&] { EXPECT_FALSE(source.loadClass("p.Q")); });
    EXPECT_EQ(errors.size(), 1u);
}

// The class's declared package is taken off the end of the file's path, and the rest of the path
// becomes a root: src for com/foo/Bar, the file's own directory tmp for Plain.
TEST_F(ClassLoadingTest, LooseClassFileGetsItsPackageRoot)
{
    writeFileBytes(path("src/com/foo/Base.class"), classBytes("com/foo/Base"));
    writeFileBytes(path("src/com/foo/Bar.class"), classBytes("com/foo/Bar", "com/foo/Base"));
    writeFileBytes(path("tmp/Plain.class"), classBytes("Plain"));

    CJClassSource source;
    EXPECT_TRUE(source.parseClassFile(path("src/com/foo/Bar.class")));
    EXPECT_EQ(source.className(), "com/foo/Bar");
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{path("src")});
    EXPECT_TRUE(isClassCached("com/foo/Bar"));
    // Base is found only because src was added as a root.
    EXPECT_TRUE(isClassCached("com/foo/Base")); // found under the package root

    CJClassSource plain;
    EXPECT_TRUE(plain.parseClassFile(path("tmp/Plain.class")));
    EXPECT_EQ(plain.className(), "Plain");
    EXPECT_TRUE(isClassCached("Plain"));
    // Roots accumulate: tmp is added after src.
    EXPECT_EQ(classPathRoots(), (std::vector<std::string>{path("src"), path("tmp")}));
}

// A loose file whose path does not end with its declared package path is refused with "Wrong
// Path!", adding no root and caching nothing.
TEST_F(ClassLoadingTest, LooseClassFileAwayFromItsPackagePathIsTheWrongPath)
{
    const std::string bar = classBytes("com/foo/Bar");
    writeFileBytes(path("tmp/Bar.class"), bar);
    writeFileBytes(path("src/Com/foo/Bar.class"), bar); // the package check is case-sensitive
    for (const char* file : {"tmp/Bar.class", "src/Com/foo/Bar.class"}) {
        SCOPED_TRACE(file);
        CJClassSource source;
        Lines errors = stderrLinesOf([&] { EXPECT_FALSE(source.parseClassFile(path(file))); });
        EXPECT_EQ(errors, Lines{"Wrong Path!"});
        EXPECT_EQ(source.className(), "");
        EXPECT_TRUE(classPathRoots().empty());
        EXPECT_EQ(cachedClassCount(), 0u);
    }
}

TEST_F(ClassLoadingTest, MissingLooseFileFailsToParse)
{
    CJClassSource source;
    // A missing loose file is a parse failure with one error line, unlike a missing class, which
    // is silent.
    Lines errors = stderrLinesOf([&] { EXPECT_FALSE(source.parseClassFile(path("missing/Q.class"))); });
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ClassLoadingTest, ClassRecordRemembersTheDeclaredName)
{
    openArchive({{"p/Q.class", classBytes("p/Q", "p/R")}, {"p/R.class", classBytes("p/R")},
                 {"p/Alias.class", classBytes("p/Real")}});

    CJClassRecord record;
    // load takes the dotted name; the tree it keeps is the object in the cache, and p/R is loaded
    // along with it.
    record.load("p.Q");
    const RefAST tree = record.syntaxTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree.get(), cachedClass("p/Q").get());
    EXPECT_TRUE(isClassCached("p/R"));

    // An entry whose class declares another name is cached under the entry's
    // name; the record then asks for the declared name, which is not there.
    CJClassRecord alias;
    alias.load("p.Alias");
    EXPECT_TRUE(isClassCached("p/Alias"));
    EXPECT_FALSE(alias.syntaxTree());

    CJClassRecord missing;
    missing.load("p.Missing");
    EXPECT_FALSE(missing.syntaxTree());
}

// Each open clears the class path and the cache, makes the file's root the only root, and returns
// dotted class names; a stored backslash becomes a dot and the manifest is left out.
TEST_F(ClassLoadingTest, OpeningAFileResetsAndListsItsClasses)
{
    writeTestArchive(path("x.jar"), {{"a/b/C.class", classBytes("a/b/C")}, {"d\\E.class", classBytes("d/E")},
                                     {"META-INF/MANIFEST.MF", "x"}});
    writeFileBytes(path("src/com/foo/Bar.class"), classBytes("com/foo/Bar"));
    addToClassPath(path("stale"));

    EXPECT_EQ(openClassSources(path("x.jar")), (std::vector<std::string>{"a.b.C", "d.E"}));
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{path("x.jar")});
    CJClassRecord record;
    record.load("d.E"); // stored with a backslash, still readable
    EXPECT_TRUE(record.syntaxTree());

    EXPECT_EQ(openClassSources(path("src/com/foo/Bar.class")), std::vector<std::string>{"com.foo.Bar"});
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{path("src")});
    // Only Bar: d/E, cached by the record above, went with the reset.
    EXPECT_EQ(cachedClassCount(), 1u);
}

TEST_F(ClassLoadingTest, EntryWithDotsInItsFileNameLoadsUnderItsListedName)
{
    // Both stored names have dots in the file name part, where the declared classes have slashes.
    writeTestArchive(path("x.jar"), {{"r.Dot.class", classBytes("r/Dot")}, {"s/t.U.class", classBytes("s/t/U")}});
    const std::vector<std::string> items = openClassSources(path("x.jar"));
    EXPECT_EQ(items, (std::vector<std::string>{"r.Dot", "s.t.U"}));
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        CJClassRecord record;
        record.load(item);
        // Each listed name, loaded back, still finds its entry.
        EXPECT_TRUE(record.syntaxTree());
    }
}

TEST_F(ClassLoadingTest, NestedLoadsLeaveTheInstalledHooksAsTheyWere)
{
    openArchive({{"p/Q.class", classBytes("p/Q", "p/R")}, {"p/R.class", classBytes("p/R")}});
    ASSERT_EQ(installedClassSourceHooks(), nullptr);
    EXPECT_TRUE(CJClassSource().loadClass("p.Q"));
    // Nested loads put back the hooks they installed; with no load in progress, depth returns to
    // 0.
    EXPECT_EQ(installedClassSourceHooks(), nullptr);
    EXPECT_EQ(LoadInProgress::depth(), 0);
}

} // namespace
