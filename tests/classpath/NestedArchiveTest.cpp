// Archives inside archives, built by the tests: the Spring Boot and web
// layouts, stored and deflated, a super class in a sibling nested jar, the
// levels, and the bounds against a nested bomb.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "NestedArchive.hpp"
#include "OpenFiles.hpp"

#include <minizip/zip.h>

#include <map>

namespace {

class NestedArchiveTest : public ClassSourcesTest {
protected:
    void TearDown() override
    {
        openFiles().clear();
        ClassSourcesTest::TearDown();
    }

    // The listed names, and beside each whether its bytes read back as `expected` says.
    std::vector<std::string> listed() const { return openFiles().files().front().classes; }
    std::string bytesOf(std::size_t index) const
    {
        std::vector<unsigned char> bytes;
        if (!openFiles().readClassBytes(ListedClassRef{0, index}, bytes))
            return "<unread>";
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(NestedArchiveTest, SpringBootAndWebLayoutsListNestedClassesStoredOrDeflated)
{
    const std::string base = classBytes("lib/Base");
    const std::string other = classBytes("other/O");
    const std::string main = classBytes("app/Main", "lib/Base");
    writeTestArchive(path("lib.jar"), {{"lib/Base.class", base}});
    writeTestArchive(path("other.jar"), {{"other/O.class", other, true}});
    const std::string libJar = readFileBytes(path("lib.jar"));
    const std::string otherJar = readFileBytes(path("other.jar"));

    const struct {
        const char* archive;
        const char* classes;
        const char* libs;
    } layouts[] = {{"boot.jar", "BOOT-INF/classes/", "BOOT-INF/lib/"},
                   {"web.war", "WEB-INF/classes/", "WEB-INF/lib/"},
                   {"plain.zip", "", "lib/"}};
    for (const auto& layout : layouts) {
        for (const bool stored : {true, false}) {
            SCOPED_TRACE(std::string(layout.archive) + (stored ? " stored" : " deflated"));
            const std::string libs = layout.libs;
            writeTestArchive(path(layout.archive), {{std::string(layout.classes) + "app/Main.class", main},
                                                    {libs + "lib.jar", libJar, stored},
                                                    {libs + "other.jar", otherJar, stored},
                                                    {libs + "notes.txt", "not an archive"}});
            openFiles().open({path(layout.archive)});
            const std::map<std::string, std::string> expected = {
                {libs + "lib.jar!/lib.Base", base}, {libs + "other.jar!/other.O", other}, {"app.Main", main}};
            ASSERT_EQ(listed().size(), expected.size());
            for (std::size_t i = 0; i < listed().size(); ++i) {
                ASSERT_EQ(expected.count(listed()[i]), 1u) << listed()[i];
                EXPECT_EQ(bytesOf(i), expected.at(listed()[i])) << listed()[i];
            }
            EXPECT_TRUE(openFiles().files().front().disagreements.empty());

            // The super class lives in a sibling nested jar.
            CJClassSource source;
            ASSERT_NE(source.loadClass("app.Main"), nullAST);
            EXPECT_NE(cachedClass("lib/Base"), nullAST);
            resetClassSources();
        }
    }
}

// A super class is looked for first in the nested archive of the class that
// names it, though another nested archive comes first on the class path.
TEST_F(NestedArchiveTest, SuperClassComesFromTheSameNestedArchiveFirst)
{
    const std::string ownBase = classBytes("p/S", "", {"p/Own"});
    const std::string otherBase = classBytes("p/S", "", {"p/Other"});
    writeTestArchive(path("a.jar"), {{"p/S.class", otherBase}});
    writeTestArchive(path("z.jar"), {{"p/Sub.class", classBytes("p/Sub", "p/S")}, {"p/S.class", ownBase}});
    writeTestArchive(path("boot.jar"), {{"BOOT-INF/lib/a.jar", readFileBytes(path("a.jar")), true},
                                        {"BOOT-INF/lib/z.jar", readFileBytes(path("z.jar"))}});
    openFiles().open({path("boot.jar")});
    CJClassSource source;
    ASSERT_NE(source.loadClass("p.Sub"), nullAST);
    const ClassBytes loaded = cachedClassBytes("p/S");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::string(loaded->begin(), loaded->end()), ownBase);
}

// A chain of jars each holding the next (as an archive nested in itself
// through equal bytes would) is opened down to the last level allowed.
TEST_F(NestedArchiveTest, NestingStopsAtTheLastLevelWithAMessage)
{
    const std::string a = classBytes("a/A");
    std::string inner;
    for (int level = 5; level >= 0; --level) {
        const std::string file = path("level" + std::to_string(level) + ".jar");
        std::vector<TestEntry> entries = {{"a/A.class", a}};
        if (!inner.empty())
            entries.push_back({"n.jar", inner, level % 2 == 0});
        writeTestArchive(file, entries);
        inner = readFileBytes(file);
    }
    openFiles().open({path("level0.jar")});
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.A", "n.jar!/a.A", "n.jar!/n.jar!/a.A", "n.jar!/n.jar!/n.jar!/a.A"}));
    for (std::size_t i = 0; i < listed().size(); ++i)
        EXPECT_EQ(bytesOf(i), a) << listed()[i];
    EXPECT_EQ(openFiles().files().front().disagreements,
              std::vector<std::string>{"n.jar!/n.jar!/n.jar!/n.jar: nested deeper than 3 levels; not opened"});
}

// Many nested archives that inflate to more than the budget: those past it
// are named and left closed, and nothing is held past the budget.
TEST_F(NestedArchiveTest, NestedBombStopsAtTheBudget)
{
    const std::size_t innerSize = 8u << 20;
    writeTestArchive(path("zeros.jar"), {{"z.bin", std::string(innerSize, '\0'), true}, {"a/A.class", classBytes("a/A")}});
    const std::string zeros = readFileBytes(path("zeros.jar"));
    const std::size_t copies = kMaxNestedArchiveBytes / zeros.size() + 2;
    zipFile zip = zipOpen64(path("bomb.jar").c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (std::size_t i = 0; i < copies; ++i) {
        const std::string name = "lib/z" + std::to_string(i) + ".jar";
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, zeros.data(), static_cast<unsigned>(zeros.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);

    openFiles().open({path("bomb.jar")});
    const std::size_t opened = kMaxNestedArchiveBytes / zeros.size();
    EXPECT_EQ(listed().size(), opened);
    const std::vector<std::string>& refused = openFiles().files().front().disagreements;
    ASSERT_EQ(refused.size(), copies - opened);
    EXPECT_EQ(refused.front().rfind("lib/z" + std::to_string(opened) + ".jar: inflates to " + std::to_string(zeros.size())
                                        + " bytes, more than the nested archives may hold together",
                                    0),
              0u)
        << refused.front();
}

// Ten thousand nested jars, stored as Spring Boot stores them: each is
// opened and listed (they stay under the count bound), each class loads from
// its own jar, and a class missing from all of them is looked for once.
TEST_F(NestedArchiveTest, TenThousandNestedArchivesListAndLoad)
{
    constexpr std::size_t kJars = 10000;
    static_assert(kJars <= kMaxNestedArchives, "the bound would refuse some");
    writeTestArchive(path("inner.jar"), {{"a/A.class", classBytes("a/A"), true}});
    const std::string inner = readFileBytes(path("inner.jar"));
    zipFile zip = zipOpen64(path("many.jar").c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (std::size_t i = 0; i < kJars; ++i) {
        const std::string name = "BOOT-INF/lib/j" + std::to_string(i) + ".jar";
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, inner.data(), static_cast<unsigned>(inner.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);

    openFiles().open({path("many.jar")});
    ASSERT_EQ(listed().size(), kJars);
    EXPECT_TRUE(openFiles().files().front().disagreements.empty());
    EXPECT_EQ(listed().front(), "BOOT-INF/lib/j0.jar!/a.A");
    for (const std::string& name : {std::string("BOOT-INF/lib/j9999.jar!/a.A"), std::string("BOOT-INF/lib/j5000.jar!/a.A")}) {
        const std::optional<ListedClassRef> ref = openFiles().findListed(0, name);
        ASSERT_TRUE(ref) << name;
        const LoadedListedClass loaded = openFiles().loadListedClass(*ref);
        EXPECT_TRUE(loaded.tree) << name << ": " << loaded.problem;
    }
}

} // namespace
