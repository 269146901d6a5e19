// The class path: its order, and the walk of findClass over it.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"

using Roots = std::vector<std::string>;

namespace {

using ClassPathTest = ClassSourcesTest;

TEST_F(ClassPathTest, RootsAreDistinctAndInByteOrder)
{
    for (const char* root : {"b", "B", "a/x", "a", "", "\xC3\xA9", "z", "a", "C:\\a.jar", "c:\\a.jar"})
        addToClassPath(root);
    EXPECT_EQ(classPathRoots(), (Roots{"B", "C:\\a.jar", "a", "a/x", "b", "c:\\a.jar", "z", "\xC3\xA9"}));
}

TEST_F(ClassPathTest, ResetEmptiesClassPathAndCache)
{
    writeFileBytes(path("src/p/Q.class"), classBytes("p/Q"));
    addToClassPath(path("src"));
    CJClassSource source;
    ASSERT_TRUE(source.loadClass("p.Q"));
    ASSERT_EQ(cachedClassCount(), 1u);

    resetClassSources();
    EXPECT_TRUE(classPathRoots().empty());
    EXPECT_EQ(cachedClassCount(), 0u);
    EXPECT_FALSE(CJClassSource().loadClass("p.Q"));
}

TEST_F(ClassPathTest, EmptyClassPathFindsNothing)
{
    CJClassSource source;
    EXPECT_EQ(drain(source.findClass("java/lang/Object")), "<null>");
}

TEST_F(ClassPathTest, FirstRootInByteOrderWins)
{
    // "s" sorts before "z": the directory wins over the archive.
    writeFileBytes(path("s/p/Q.class"), classBytes("p/Q", "from/Directory"));
    writeTestArchive(path("z.jar"), {{"p/Q.class", classBytes("p/Q", "from/Archive")}});
    addToClassPath(path("z.jar"));
    addToClassPath(path("s"));
    CJClassSource source;
    EXPECT_EQ(drain(source.findClass("p/Q")), classBytes("p/Q", "from/Directory"));
}

TEST_F(ClassPathTest, ArchiveSuffixIsCaseSensitive)
{
    // A root ending in ".JAR" is a directory: an archive of that name yields
    // nothing, a directory of that name is searched.
    writeTestArchive(path("x.JAR"), {{"p/Q.class", classBytes("p/Q")}});
    addToClassPath(path("x.JAR"));
    CJClassSource source;
    EXPECT_EQ(drain(source.findClass("p/Q")), "<null>");

    writeFileBytes(path("rt.JAR/p/Q.class"), classBytes("p/Q"));
    addToClassPath(path("rt.JAR"));
    EXPECT_EQ(drain(source.findClass("p/Q")), classBytes("p/Q"));
}

TEST_F(ClassPathTest, DirectoryNamedLikeAnArchiveYieldsNothing)
{
    writeFileBytes(path("d.jar/p/Q.class"), classBytes("p/Q"));
    addToClassPath(path("d.jar"));
    CJClassSource source;
    EXPECT_EQ(drain(source.findClass("p/Q")), "<null>");
}

TEST_F(ClassPathTest, RootAddedDuringTheWalkIsVisitedByTheSameWalk)
{
    // The upper-case spelling does not name the file here, but reading from
    // it puts the lower-case spelling on the class path, which sorts later and
    // is reached by the same walk.
    writeTestArchive(path("up/a.jar"), {{"p/Q.class", classBytes("p/Q")}});
    addToClassPath(path("UP/A.jar"));
    CJClassSource source;
    EXPECT_EQ(drain(source.findClass("p/Q")), classBytes("p/Q"));
    EXPECT_EQ(classPathRoots(), (Roots{path("UP/A.jar"), path("up/a.jar")}));
}

TEST_F(ClassPathTest, ClassesOfAnArchiveOpenedBeforeTheResetAreGone)
{
    writeTestArchive(path("one.jar"), {{"p/Q.class", classBytes("p/Q")}});
    writeTestArchive(path("two.jar"), {{"p/R.class", classBytes("p/R")}});
    addToClassPath(path("one.jar"));
    ASSERT_TRUE(CJClassSource().loadClass("p.Q"));

    resetClassSources();
    addToClassPath(path("two.jar"));
    EXPECT_FALSE(CJClassSource().loadClass("p.Q"));
    EXPECT_TRUE(CJClassSource().loadClass("p.R"));
}

TEST_F(ClassPathTest, DirectoryLookupUsesThePackagePath)
{
    writeFileBytes(path("src/a/b/C.class"), classBytes("a/b/C"));
    addToClassPath(path("src"));
    CJClassSource source;
    EXPECT_EQ(drain(source.findClass("a/b/C")), classBytes("a/b/C"));
    EXPECT_EQ(drain(source.findClass("a/b/D")), "<null>");
}

} // namespace
