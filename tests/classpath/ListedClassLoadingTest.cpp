// A listed class loads from the file (or nested archive) that lists it, and
// the classes it names are looked up from there: its own archive first, then
// its outer archive's own classes, then the other nested archives in entry
// order, then the other open files in the order they were opened.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassFileBuilder.hpp"
#include "ClassLookupOrder.hpp"
#include "ClassPath.hpp"
#include "LoadDiagnostics.hpp"
#include "OpenFiles.hpp"
#include "TreeDump.hpp"

namespace {

// A class `name` extending `superName` ("" for none) with one field named
// `mark`, which tells two classes of one name apart in their trees.
std::string markedClass(const std::string& name, const std::string& superName, const std::string& mark)
{
    ClassFileBuilder builder;
    builder.thisClass(name).superClass(superName).addField(0x0001, mark, "I");
    const ByteVector bytes = builder.build();
    return {bytes.begin(), bytes.end()};
}

bool treeHolds(const RefAST& tree, const std::string& text)
{
    return tree && dumpTree(tree).find(text) != std::string::npos;
}

class ListedClassLoadingTest : public ClassSourcesTest {
protected:
    void TearDown() override
    {
        openFiles().clear();
        ClassSourcesTest::TearDown();
    }

    // Loads the class listed as `listed` by the file `file`.
    LoadedListedClass load(std::size_t file, const std::string& listed)
    {
        const std::optional<ListedClassRef> ref = openFiles().findListed(file, listed);
        EXPECT_TRUE(ref) << listed;
        return ref ? openFiles().loadListedClass(*ref) : LoadedListedClass{};
    }

    // The mark of the class `internalName` that a load cached, wherever it
    // was found among `roots`: "" when none is cached.
    std::string cachedMark(const std::string& internalName, const std::vector<std::string>& roots,
                           const std::vector<std::string>& marks) const
    {
        std::vector<RefAST> trees = {cachedClass(internalName)};
        for (const std::string& root : roots)
            trees.push_back(cachedClass(qualifiedCacheKey(root, internalName)));
        std::string found;
        for (const RefAST& tree : trees)
            for (const std::string& mark : marks)
                if (treeHolds(tree, mark))
                    found += (found.empty() ? "" : "+") + mark;
        return found;
    }
};

} // namespace

// Two files list p.Sub and p.S: each p.Sub shows its own file's class, and
// its super class comes from its own file too. A file that lacks the super
// class takes it from the other files in the order they were opened, not
// from the class path's byte order.
TEST_F(ListedClassLoadingTest, EachFileLoadsItsOwnClassAndLooksInItselfFirst)
{
    writeTestArchive(path("a.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "subOfA")},
                                     {"p/S.class", markedClass("p/S", "", "superOfA")}});
    writeTestArchive(path("b.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "subOfB")},
                                     {"p/S.class", markedClass("p/S", "", "superOfB")}});
    writeTestArchive(path("c.jar"), {{"q/T.class", markedClass("q/T", "p/S", "t")}});
    const std::vector<std::string> roots = {path("a.jar"), path("b.jar"), path("c.jar")};
    const std::vector<std::string> marks = {"superOfA", "superOfB"};

    const struct {
        std::vector<std::string> opened; // in this order
        std::string file;                // the file whose class is loaded
        std::string listed;
        std::string mark;      // that the loaded tree holds
        std::string superMark; // of the super class the load cached
    } cases[] = {
        {{"a.jar", "b.jar"}, "a.jar", "p.Sub", "subOfA", "superOfA"},
        {{"a.jar", "b.jar"}, "b.jar", "p.Sub", "subOfB", "superOfB"},
        {{"b.jar", "a.jar"}, "a.jar", "p.Sub", "subOfA", "superOfA"},
        {{"c.jar", "b.jar", "a.jar"}, "c.jar", "q.T", "t", "superOfB"},
        {{"c.jar", "a.jar", "b.jar"}, "c.jar", "q.T", "t", "superOfA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.listed + " opened after " + c.opened.front());
        std::vector<std::string> paths;
        std::size_t file = 0;
        for (const std::string& name : c.opened) {
            if (name == c.file)
                file = paths.size();
            paths.push_back(path(name));
        }
        openFiles().open(paths);
        const LoadedListedClass loaded = load(file, c.listed);
        ASSERT_TRUE(loaded.tree) << loaded.problem;
        EXPECT_TRUE(treeHolds(loaded.tree, c.mark));
        ASSERT_TRUE(loaded.bytes);
        EXPECT_NE(std::string(loaded.bytes->begin(), loaded.bytes->end()).find(c.mark), std::string::npos);
        EXPECT_EQ(cachedMark("p/S", roots, marks), c.superMark);
    }
}

// Both p.Sub classes load, one after the other, each with its own super
// class; the class the class path finds keeps the plain name in the cache.
TEST_F(ListedClassLoadingTest, SameNameInTwoFilesLoadsBothSideBySide)
{
    writeTestArchive(path("a.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "subOfA")},
                                     {"p/S.class", markedClass("p/S", "", "superOfA")}});
    writeTestArchive(path("b.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "subOfB")},
                                     {"p/S.class", markedClass("p/S", "", "superOfB")}});
    openFiles().open({path("b.jar"), path("a.jar")});
    for (int round = 0; round < 2; ++round) { // the second from the cache
        EXPECT_TRUE(treeHolds(load(0, "p.Sub").tree, "subOfB"));
        EXPECT_TRUE(treeHolds(load(1, "p.Sub").tree, "subOfA"));
    }
    EXPECT_TRUE(treeHolds(cachedClass("p/Sub"), "subOfA"));
    EXPECT_TRUE(treeHolds(cachedClass(qualifiedCacheKey(path("b.jar"), "p/Sub")), "subOfB"));
    EXPECT_TRUE(treeHolds(cachedClass("p/S"), "superOfA"));
    EXPECT_TRUE(treeHolds(cachedClass(qualifiedCacheKey(path("b.jar"), "p/S")), "superOfB"));
}

// A class of a nested archive looks for its super class in that archive,
// then in the outer archive's own classes, then in the other nested
// archives in entry order (z.jar before a.jar), whatever their names' order.
TEST_F(ListedClassLoadingTest, NestedClassLooksInItsArchiveThenTheOuterThenSiblingsInEntryOrder)
{
    writeTestArchive(path("sub.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "sub")}});
    writeTestArchive(path("sub-with-s.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "sub")},
                                              {"p/S.class", markedClass("p/S", "", "own")}});
    writeTestArchive(path("z.jar"), {{"p/S.class", markedClass("p/S", "", "inZ")}});
    writeTestArchive(path("a.jar"), {{"p/S.class", markedClass("p/S", "", "inA")}});
    const std::string outerS = markedClass("p/S", "", "outer");
    const std::vector<std::string> marks = {"own", "outer", "inZ", "inA"};

    const struct {
        const char* name;
        std::string subJar;
        bool outerHoldsS;
        bool stored;
        std::string superMark;
    } cases[] = {
        {"own archive first", "sub-with-s.jar", true, true, "own"},
        {"then the outer archive's classes", "sub.jar", true, false, "outer"},
        {"then siblings in entry order", "sub.jar", false, true, "inZ"},
        {"deflated siblings alike", "sub.jar", false, false, "inZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestEntry> entries = {{"BOOT-INF/lib/z.jar", readFileBytes(path("z.jar")), c.stored},
                                          {"BOOT-INF/lib/m.jar", readFileBytes(path(c.subJar)), c.stored},
                                          {"BOOT-INF/lib/a.jar", readFileBytes(path("a.jar")), c.stored}};
        if (c.outerHoldsS)
            entries.push_back({"BOOT-INF/classes/p/S.class", outerS});
        writeTestArchive(path("boot.jar"), entries);
        openFiles().open({path("boot.jar")});
        const LoadedListedClass loaded = load(0, "BOOT-INF/lib/m.jar!/p.Sub");
        ASSERT_TRUE(loaded.tree) << loaded.problem;
        EXPECT_TRUE(treeHolds(loaded.tree, "sub"));
        const std::string boot = path("boot.jar");
        EXPECT_EQ(cachedMark("p/S", {boot, boot + "!/BOOT-INF/lib/m.jar", boot + "!/BOOT-INF/lib/z.jar",
                                     boot + "!/BOOT-INF/lib/a.jar"},
                             marks),
                  c.superMark);
        resetClassSources();
    }
}

// Two nested archives of one file listing the same class: each loads its own.
TEST_F(ListedClassLoadingTest, SameNameInTwoNestedArchivesLoadsEachOwn)
{
    writeTestArchive(path("one.jar"), {{"p/A.class", markedClass("p/A", "", "fromOne")}});
    writeTestArchive(path("two.jar"), {{"p/A.class", markedClass("p/A", "", "fromTwo")}});
    writeTestArchive(path("web.war"), {{"WEB-INF/lib/two.jar", readFileBytes(path("two.jar"))},
                                       {"WEB-INF/lib/one.jar", readFileBytes(path("one.jar")), true}});
    openFiles().open({path("web.war")});
    EXPECT_TRUE(treeHolds(load(0, "WEB-INF/lib/one.jar!/p.A").tree, "fromOne"));
    EXPECT_TRUE(treeHolds(load(0, "WEB-INF/lib/two.jar!/p.A").tree, "fromTwo"));
    EXPECT_TRUE(treeHolds(load(0, "WEB-INF/lib/one.jar!/p.A").tree, "fromOne"));
}

// One file without nested archives loads by name as it always has: the tree
// is the class path's, cached under the plain name.
TEST_F(ListedClassLoadingTest, OneFileLoadsByNameAsBefore)
{
    writeTestArchive(path("one.jar"), {{"p/Sub.class", markedClass("p/Sub", "p/S", "sub")},
                                       {"p/S.class", markedClass("p/S", "", "super")}});
    openFiles().open({path("one.jar")});
    const LoadedListedClass loaded = load(0, "p.Sub");
    ASSERT_TRUE(loaded.tree);
    EXPECT_EQ(loaded.tree, cachedClass("p/Sub"));
    EXPECT_EQ(loaded.bytes, cachedClassBytes("p/Sub"));
    EXPECT_TRUE(treeHolds(cachedClass("p/S"), "super"));
    EXPECT_EQ(cachedClassCount(), 2u);
}

// A super class found only through the viewer's own readings of entry names
// (case, '\' for '/') is one the JVM would not find: each such find is
// noted once, with the entry's stored name and the name asked for. The
// class asked for itself is not (its listing said so already).
TEST_F(ListedClassLoadingTest, SuperClassFoundOnlyByOwnReadingIsNoted)
{
    const std::string super = classBytes("p/B");
    const struct {
        const char* name;
        std::string entry;     // holding p/B
        std::string superName; // as p/Sub names it
        std::string load;
        std::vector<std::string> clauses;
    } cases[] = {
        {"case", "p/B.class", "p/b", "p.Sub", {"p/B.class found for p/b only by ignoring case"}},
        {"package case", "P/b.class", "p/b", "p.Sub", {"P/b.class found for p/b only by ignoring case"}},
        {"backslash", "p\\B.class", "p/B", "p.Sub", {"p\\B.class found for p/B only by reading '\\' as '/'"}},
        {"both", "P\\B.class", "p/B", "p.Sub",
         {"P\\B.class found for p/B only by ignoring case and reading '\\' as '/'"}},
        {"exact", "p/b.class", "p/b", "p.Sub", {}},
        {"the class itself", "p/B.class", "p/B", "p.b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestArchive(path("a.jar"), {{c.entry, super}, {"p/Sub.class", classBytes("p/Sub", c.superName)}});
        addToClassPath(path("a.jar"));
        stderrLinesOf([&] { CJClassSource().loadClass(c.load); });
        std::vector<std::string> clauses;
        for (const auto& [archive, clause] : takeReadingDisagreements()) {
            EXPECT_EQ(archive, path("a.jar"));
            clauses.push_back(clause);
        }
        EXPECT_EQ(clauses, c.clauses);
        resetClassSources();
    }
}

// A file added to those open may come first on the class path: what was
// cached under a plain name before is not taken for its class.
TEST_F(ListedClassLoadingTest, AddedFileLoadsItsOwnClassAfterOneWasCached)
{
    writeTestArchive(path("b.jar"), {{"p/Sub.class", markedClass("p/Sub", "", "inB")}});
    writeTestArchive(path("a.jar"), {{"p/Sub.class", markedClass("p/Sub", "", "inA")}});
    openFiles().open({path("b.jar")});
    EXPECT_TRUE(treeHolds(load(0, "p.Sub").tree, "inB"));
    openFiles().add({path("a.jar")});
    EXPECT_TRUE(treeHolds(load(1, "p.Sub").tree, "inA"));
    EXPECT_TRUE(treeHolds(load(0, "p.Sub").tree, "inB"));
}
