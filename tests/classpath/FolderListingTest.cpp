// Opening a folder of class files: what is listed, what is the class path,
// how its classes load, and which symbolic links are followed.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "CJClassRecord.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "FolderListing.hpp"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// Takes the list by value, so only contents are compared and the order of a listing does not
// matter.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Lays out four class files, one of them under a path that does not match its declared name,
// beside entries that are not listed: a text file, a class with an upper-case .CLASS suffix and an
// empty directory.
class Folder : public ClassSourcesTest {
protected:
    void SetUp() override
    {
        ClassSourcesTest::SetUp();
        m_classes = path("target/classes");
        writeFileBytes(m_classes + "/p/q/K.class", classBytes("p/q/K", "p/q/Base"));
        writeFileBytes(m_classes + "/p/q/Base.class", classBytes("p/q/Base"));
        writeFileBytes(m_classes + "/Top.class", classBytes("Top"));
        // Declares p/q/K but lies elsewhere.
        writeFileBytes(m_classes + "/wrong/Place.class", classBytes("p/q/K"));
        writeFileBytes(m_classes + "/p/notes.txt", "not a class");
        writeFileBytes(m_classes + "/p/Upper.CLASS", classBytes("p/Upper"));
        fs::create_directories(m_classes + "/empty/dir");
    }

    std::string m_classes;
};

TEST_F(Folder, ListsEveryClassFileByThePathBelowItAndIsTheClassPathRoot)
{
    // The trailing slash is dropped from the class path root, and each name is the dotted form of
    // the file's path below the root, so wrong/Place.class is listed as wrong.Place although it
    // declares p/q/K.
    EXPECT_EQ(sorted(openClassSources(m_classes + "/")),
              (std::vector<std::string>{"Top", "p.q.Base", "p.q.K", "wrong.Place"}));
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{m_classes});

    // Loading K also caches its super class Base, which is found through the folder that opening
    // made the class path root.
    CJClassRecord record;
    record.load("p.q.K");
    EXPECT_TRUE(record.syntaxTree());
    EXPECT_TRUE(isClassCached("p/q/Base"));
}

TEST_F(Folder, AClassFileUnderTheWrongPathReportsWrongPath)
{
    openClassSources(m_classes);
    RefAST tree;
    const auto lines = stderrLinesOf([&] {
        CJClassRecord record;
        record.load("wrong.Place");
        tree = record.syntaxTree();
    });
    EXPECT_FALSE(tree);
    EXPECT_EQ(lines, std::vector<std::string>{"Wrong Path!"});
    // The class is neither shown nor cached under the name its path gives.
    EXPECT_FALSE(isClassCached("wrong/Place"));
}

TEST_F(Folder, AFolderNamedLikeAnArchiveIsReadAsAFolder)
{
    const std::string unpacked = path("deploy/shop.war");
    writeFileBytes(unpacked + "/s/Shop.class", classBytes("s/Shop"));
    EXPECT_EQ(openClassSources(unpacked), std::vector<std::string>{"s.Shop"});
    CJClassRecord record;
    record.load("s.Shop");
    EXPECT_TRUE(record.syntaxTree());
}

TEST_F(Folder, LinksLeavingTheFolderAreNotFollowedAndLinksCannotLoop)
{
    writeFileBytes(path("outside/o/Out.class"), classBytes("o/Out"));
    fs::create_directory_symlink(path("outside/o"), m_classes + "/o");            // leaves: not entered
    fs::create_symlink(path("outside/o/Out.class"), m_classes + "/Out.class");    // leaves: not listed
    fs::create_directory_symlink(m_classes, m_classes + "/p/q/loop");             // back up: not entered
    fs::create_directory_symlink(m_classes + "/p", m_classes + "/alias");         // inside: listed as p
    fs::create_symlink(m_classes + "/Top.class", m_classes + "/p/Linked.class");  // inside: listed
    fs::create_symlink(m_classes + "/missing.class", m_classes + "/Dangling.class");

    // Only Linked.class appears among the link targets; alias, which leads into p, adds no alias/
    // names, so each file below p is listed once.
    EXPECT_EQ(sorted(listFolderClassFiles(m_classes)),
              (std::vector<std::string>{"Top.class", "p/Linked.class", "p/q/Base.class", "p/q/K.class",
                                        "wrong/Place.class"}));
}

TEST_F(Folder, IsWalkedInStepsOfTheGivenSize)
{
    FolderWalk walk(m_classes);
    std::size_t before = 0;
    // step returns whether entries remain, and a step of size one may visit at most one entry.
    for (bool more = true; more;) {
        more = walk.step(1);
        EXPECT_LE(walk.entriesVisited() - before, 1u);
        before = walk.entriesVisited();
    }
    EXPECT_TRUE(walk.done());
    EXPECT_EQ(walk.classFiles().size(), 4u);
    // Eleven is six files (four class files, notes.txt, Upper.CLASS) plus five directories (p,
    // p/q, wrong, empty, empty/dir); the root itself is not counted.
    EXPECT_EQ(walk.entriesVisited(), 11u); // every file and directory once
}

TEST_F(Folder, AMissingFolderOrAFileListsNothing)
{
    EXPECT_TRUE(listFolderClassFiles(path("no/such/folder")).empty());
    // A path naming a regular file is not read as a folder, even when that file is a class.
    EXPECT_TRUE(listFolderClassFiles(m_classes + "/Top.class").empty());
}

TEST(FolderNames, ClassFilePathsBecomeDottedNames)
{
    EXPECT_EQ(dottedNameOfClassFile("p/q/K.class"), "p.q.K");
    EXPECT_EQ(dottedNameOfClassFile("Top.class"), "Top");
    EXPECT_EQ(dottedNameOfClassFile("p/Outer$1.class"), "p.Outer$1");
    // Trailing slashes are stripped, but a lone "/" is kept as the root.
    EXPECT_EQ(folderRootOf("/w/classes//"), "/w/classes");
    EXPECT_EQ(folderRootOf("/"), "/");
}

} // namespace
