// Archives that keep their classes under a prefix (a JDK module, a web
// archive, a Spring Boot jar) and multi-release jars, built by the tests.
#include "ClassSourcesFixture.hpp"
#include "TestArchive.hpp"

#include "ArchiveLayout.hpp"
#include "CJClassRecord.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "Text.hpp"

#include <algorithm>

namespace {

// The order openClassSources returns in is not under test, so both sides are sorted before
// comparing.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The archive's file name, the folder its classes sit under, and whether a 4-byte module header is
// put in front of the zip.
struct LayoutCase {
    const char* archive;
    const char* prefix;
    bool jmodHeader;
};

class PrefixedArchive : public ClassSourcesTest, public ::testing::WithParamInterface<LayoutCase> {};

// p/Sub extends p/Base implements p/Api, all three under the prefix; the
// other entries are what such archives hold beside their classes.
TEST_P(PrefixedArchive, ListsClassesWithoutThePrefixAndFindsSupertypesUnderIt)
{
    const LayoutCase& c = GetParam();
    const std::string prefix = c.prefix;
    const std::string archive = path(c.archive);
    // The text file under the prefix and the manifest must not be listed; only the three class
    // entries are.
    writeTestArchive(archive, {{prefix + "p/Sub.class", classBytes("p/Sub", "p/Base", {"p/Api"})},
                               {prefix + "p/Base.class", classBytes("p/Base")},
                               {prefix + "p/Api.class", classBytes("p/Api")},
                               {prefix + "p/notes.txt", "text"},
                               {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
    if (c.jmodHeader) // a JDK module: "JM", version 1.0, then the zip
        writeFileBytes(archive, std::string("JM\x01\x00", 4) + readFileBytes(archive));

    // Classes are listed by dotted name with the prefix removed.
    EXPECT_EQ(sorted(openClassSources(archive)), (std::vector<std::string>{"p.Api", "p.Base", "p.Sub"}));
    CJClassRecord record;
    // Loading p.Sub must find its super class and interface under the same prefix and leave them
    // cached under their slash names without it.
    record.load("p.Sub");
    EXPECT_TRUE(record.syntaxTree());
    EXPECT_TRUE(isClassCached("p/Base"));
    EXPECT_TRUE(isClassCached("p/Api"));
}

// plain.jar, with no prefix, checks the simplest layout; plain.jmod checks the classes/ prefix of
// a module without the header in front.
INSTANTIATE_TEST_SUITE_P(Kinds, PrefixedArchive,
                         ::testing::Values(LayoutCase{"java.app.jmod", "classes/", true},
                                           LayoutCase{"plain.jmod", "classes/", false},
                                           LayoutCase{"shop.war", "WEB-INF/classes/", false},
                                           LayoutCase{"boot.jar", "BOOT-INF/classes/", false},
                                           LayoutCase{"plain.jar", "", false}));

TEST_F(ClassSourcesTest, AModuleListsOnlyItsClassesFolderAndAWebArchiveItsTopToo)
{
    const std::string jmod = path("m.jmod");
    writeTestArchive(jmod, {{"classes/module-info.class", classBytes("module-info")},
                            {"classes/m/A.class", classBytes("m/A")},
                            {"lib/Native.class", "not a class of the module"},
                            {"bin/tool", "#!"}});
    // Only entries under classes/ are listed, so lib/Native.class is left out even though its name
    // ends in ".class"; module-info is listed like any other class.
    EXPECT_EQ(sorted(openClassSources(jmod)), (std::vector<std::string>{"m.A", "module-info"}));

    const std::string war = path("w.war");
    writeTestArchive(war, {{"WEB-INF/classes/w/Servlet.class", classBytes("w/Servlet")},
                           {"Top.class", classBytes("Top")},
                           {"WEB-INF/lib/dependency.jar", "a nested jar is not opened"}});
    // A web archive lists both WEB-INF/classes and its top level; the nested jar is not opened, so
    // nothing inside it is listed.
    EXPECT_EQ(sorted(openClassSources(war)), (std::vector<std::string>{"Top", "w.Servlet"}));
    CJClassRecord record;
    record.load("Top");
    EXPECT_TRUE(record.syntaxTree());
}

// A boot jar lists its launcher from the top level and its application from under
// BOOT-INF/classes, with the nested library left unopened.
TEST_F(ClassSourcesTest, ABootJarListsItsLauncherAndItsApplication)
{
    const std::string jar = path("app.jar");
    writeTestArchive(jar, {{"org/springframework/boot/loader/JarLauncher.class",
                            classBytes("org/springframework/boot/loader/JarLauncher")},
                           {"BOOT-INF/classes/com/shop/App.class", classBytes("com/shop/App", "com/shop/Base")},
                           {"BOOT-INF/classes/com/shop/Base.class", classBytes("com/shop/Base")},
                           {"BOOT-INF/lib/spring-core.jar", "nested"}});
    EXPECT_EQ(sorted(openClassSources(jar)),
              (std::vector<std::string>{"com.shop.App", "com.shop.Base", "org.springframework.boot.loader.JarLauncher"}));
    CJClassRecord record;
    record.load("com.shop.App");
    EXPECT_TRUE(record.syntaxTree());
    // Loading App also cached its super class Base, found under the same BOOT-INF/classes prefix.
    EXPECT_TRUE(isClassCached("com/shop/Base"));
}

TEST_F(ClassSourcesTest, AMultiReleaseJarListsEachVersionOnceAndShowsEachAsWhatItIs)
{
    const std::string jar = path("mr.jar");
    const std::string base = classBytes("a/A");
    const std::string v11 = classBytes("a/A", "", {"a/Since11"});
    const std::string v17 = classBytes("a/A", "", {"a/Since17"});
    writeTestArchive(jar, {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMulti-Release: true\n"},
                           {"a/A.class", base},
                           {"META-INF/versions/11/a/A.class", v11},
                           {"META-INF/versions/17/a/A.class", v17}});
    // Each versioned entry is listed under its full dotted path beside the base class, so the
    // three versions appear as three distinct classes.
    EXPECT_EQ(sorted(openClassSources(jar)),
              (std::vector<std::string>{"META-INF.versions.11.a.A", "META-INF.versions.17.a.A", "a.A"}));

    const std::vector<std::pair<std::string, std::string>> shown = {
        {"a.A", base}, {"META-INF.versions.11.a.A", v11}, {"META-INF.versions.17.a.A", v17}};
    // Each listed name must load exactly its own entry: the tree is the one cached under the name
    // with dots turned into slashes, and the cached bytes are the ones written for that version.
    for (const auto& [listed, bytes] : shown) {
        CJClassRecord record;
        record.load(listed);
        const RefAST tree = record.syntaxTree();
        ASSERT_TRUE(tree) << listed;
        const std::string key = replaceChar(listed, '.', '/');
        EXPECT_EQ(tree, cachedClass(key)) << listed;
        const ClassBytes read = cachedClassBytes(key);
        ASSERT_TRUE(read) << listed;
        EXPECT_EQ(std::string(read->begin(), read->end()), bytes) << listed;
    }
}

// An entry counts only as META-INF/versions/ followed by a numeric version, a slash and then
// exactly the given name; a non-numeric version, an empty version or a missing prefix are all
// rejected.
TEST(ArchiveLayout, VersionedEntriesAreRecognisedOnlyInFull)
{
    EXPECT_TRUE(isVersionedEntryOf("META-INF/versions/9/a/A", "a/A"));
    EXPECT_TRUE(isVersionedEntryOf("META-INF/versions/21/module-info", "module-info"));
    EXPECT_FALSE(isVersionedEntryOf("META-INF/versions/9/a/A", "a/B"));
    EXPECT_FALSE(isVersionedEntryOf("META-INF/versions/x/a/A", "a/A"));
    EXPECT_FALSE(isVersionedEntryOf("META-INF/versions//a/A", "a/A"));
    EXPECT_FALSE(isVersionedEntryOf("a/A", "a/A"));
}

TEST(ArchiveLayout, KindsAreToldByTheirExactSuffix)
{
    // The suffix must end the path and match its case exactly, so ".WAR" and ".jmod.txt" are not
    // archives.
    EXPECT_TRUE(isArchivePath("/m/java.base.jmod"));
    EXPECT_TRUE(isArchivePath("/w/shop.war"));
    EXPECT_FALSE(isArchivePath("/w/shop.WAR"));
    EXPECT_FALSE(isArchivePath("/m/java.base.jmod.txt"));
}

} // namespace
