// What is open: one file as File > Open has always opened it, several files
// together on one class path, and each listed class's bytes read from the
// file that lists it.
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "OpenFiles.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test writes into its own temporary directory; TearDown calls resetClassSources because
// open() sets the class path roots, which these tests check through classPathRoots, and those
// roots must not reach the next test.
class OpenFilesTest : public ::testing::Test {
protected:
    void TearDown() override { resetClassSources(); }
    TemporaryDirectory m_dir;
};

} // namespace

TEST_F(OpenFilesTest, OneFileListsAsFileOpeningDoesInListOrder)
{
    const std::string jar = m_dir.file("one.jar");
    // The entries are written b before a, so matching the sorted list shows that open() lists
    // classes by name, not in archive order.
    writeArchive(jar, {{"b/B.class", simpleClass("b/B")}, {"a/A.class", simpleClass("a/A")}});
    // openClassSources is the single-file opening path; its names, sorted, are what OpenFiles must
    // list for the same jar.
    std::vector<std::string> expected = openClassSources(jar);
    std::sort(expected.begin(), expected.end());

    OpenFiles files;
    files.open({jar});
    ASSERT_EQ(files.files().size(), 1u);
    EXPECT_EQ(files.files()[0].kind, OpenFileKind::Archive);
    EXPECT_EQ(files.files()[0].classes, expected);
    // locations holds each listed class's entry path, index for index with classes.
    EXPECT_EQ(files.files()[0].locations, (std::vector<std::string>{"a/A.class", "b/B.class"}));
    EXPECT_EQ(classPathRoots(), std::vector<std::string>{jar});
}

TEST_F(OpenFilesTest, SeveralFilesOpenTogetherAndEachClassReadsFromItsOwnFile)
{
    const std::string first = m_dir.file("first.jar");
    const std::string second = m_dir.file("second.jar");
    const ByteVector sharedFirst = simpleClass("s/Shared");
    ByteVector sharedSecond = sharedFirst;
    // One extra byte makes the second copy differ, so each read below shows which file served it.
    sharedSecond.push_back(0); // the same class, other bytes
    writeArchive(first, {{"s/Shared.class", sharedFirst}});
    writeArchive(second, {{"s/Shared.class", sharedSecond}, {"t/Only.class", simpleClass("t/Only")}});
    const std::string loose = m_dir.file("classes/u/Loose.class");
    writeFile(loose, simpleClass("u/Loose"));

    OpenFiles files;
    files.open({first, second, m_dir.file("classes")});
    ASSERT_EQ(files.files().size(), 3u);
    EXPECT_EQ(files.files()[2].kind, OpenFileKind::Folder);
    // Duplicates count: one class in first.jar, two in second.jar and one in the folder give 4.
    EXPECT_EQ(files.classCount(), 4u);
    std::vector<std::string> all;
    for (const ListedClassRef& ref : files.allClasses())
        all.push_back(files.className(ref));
    // allClasses walks file by file and keeps both s.Shared entries.
    EXPECT_EQ(all, (std::vector<std::string>{"s.Shared", "s.Shared", "t.Only", "u.Loose"}));

    std::vector<unsigned char> bytes;
    // A ListedClassRef is {file index, class index}: {0,0} is first.jar's s.Shared, {1,0} is
    // second.jar's, and {2,0} is the folder's u.Loose.
    ASSERT_TRUE(files.readClassBytes(ListedClassRef{0, 0}, bytes));
    EXPECT_EQ(bytes, sharedFirst);
    ASSERT_TRUE(files.readClassBytes(ListedClassRef{1, 0}, bytes));
    EXPECT_EQ(bytes, sharedSecond);
    ASSERT_TRUE(files.readClassBytes(ListedClassRef{2, 0}, bytes));
    EXPECT_EQ(bytes, simpleClass("u/Loose"));
    // A file index past the three files, or a class index past a file's list, makes the read
    // return false.
    EXPECT_FALSE(files.readClassBytes(ListedClassRef{3, 0}, bytes));
    EXPECT_FALSE(files.readClassBytes(ListedClassRef{0, 5}, bytes));
    // One root for each opened file, the folder included.
    EXPECT_EQ(classPathRoots().size(), 3u);
}
