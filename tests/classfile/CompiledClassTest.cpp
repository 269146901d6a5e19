// Classes compiled by javac from tests/fixtures/java parse whole, with the
// attribute kinds a compiler writes; skipped when the build found no JDK.
#include "ClassSourceHooks.hpp"
#include "RecordingHooks.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

#ifdef QUILLON_JAVA_CLASSES
// kClasses names the directory the compiled fixture classes were written to, taken from the
// build's QUILLON_JAVA_CLASSES define; without it the string stays empty and each test skips in
// SetUp.
const std::string kClasses = QUILLON_JAVA_CLASSES;
#else
const std::string kClasses;
#endif

class CompiledClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp before the hooks are installed, so no test body runs without
        // a JDK build.
        if (kClasses.empty())
            GTEST_SKIP() << "no JDK was found when the tests were built";
        installClassSourceHooks(&hooks);
    }
    void TearDown() override { installClassSourceHooks(nullptr); }

    // Reads the whole file as raw bytes and passes the full path on, so the parser can work out
    // the package root from it; a missing file fails the EXPECT here and then parses empty bytes,
    // so the caller's ok() check fails as well.
    ParseOutcome parseFile(const std::string& relative)
    {
        const std::string path = kClasses + "/" + relative;
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in) << path;
        const ByteVector bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return parseBytes(bytes, path);
    }

    RecordingHooks hooks;
};

// Walks siblings in a loop and children by recursion, gathering every node's type name once, so a
// test can ask whether a kind occurs anywhere without knowing where.
void collectTypeNames(RefAST node, std::set<std::string>& names)
{
    for (; node; node = node->getNextSibling()) {
        names.insert(node->typeName());
        collectTypeNames(node->getFirstChild(), names);
    }
}

TEST_F(CompiledClass, SampleParsesWithEveryAttributeKindTheCompilerWrote)
{
    ParseOutcome r = parseFile("org/quillon/sample/Sample.class");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.className, "org/quillon/sample/Sample");
    // The path ends in the package directories org/quillon/sample, so what is left before them is
    // the classes directory itself.
    EXPECT_EQ(r.packageRoot, kClasses);
    // The root goes on the class path first, then the super class is loaded, then each interface
    // in the order the class lists them.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"root " + kClasses, "load java/util/ArrayList",
                                                     "load java/io/Serializable", "load java/lang/Runnable"}));

    std::set<std::string> names;
    collectTypeNames(r.tree, names);
    for (const char* kind : {"ATTR_CODE", "EXCEPTION_INFO", "ATTR_EXCEPTIONS", "ATTR_LINE_NUMBER_TABLE",
                             "ATTR_LOCAL_VARIABLE_TABLE", "ATTR_SOURCE_FILE", "ATTR_INNER_CLASSES",
                             "ATTR_SIGNATURE", "ATTR_RUNTIMEVISIBLEANNOTATIONS", "ATTR_DEPRECATED",
                             "ATTR_CONSTANT_VALUE", "CONSTANT_LONG", "CONSTANT_DOUBLE", "CONSTANT_CONTINUED",
                             "ATTR_UNKNOWN", "UNKNOWN_ATTRIBUTE_NAME", "ARRAY_VALUES"})
        EXPECT_TRUE(names.count(kind)) << kind;
}

TEST_F(CompiledClass, AnnotationTypeIsAnInterfaceWithDefaults)
{
    ParseOutcome r = parseFile("org/quillon/sample/Sample$Marker.class");
    ASSERT_TRUE(r.ok()) << r.error;
    std::set<std::string> names;
    collectTypeNames(r.tree, names);
    EXPECT_TRUE(names.count("THIS_INTERFACE"));
    EXPECT_TRUE(names.count("ANNOTATION_DEFAULT"));
    EXPECT_TRUE(names.count("ATTR_ENCLOSINGMETHOD") == 0);
}

TEST_F(CompiledClass, AnonymousClassHasItsEnclosingMethod)
{
    ParseOutcome r = parseFile("org/quillon/sample/Sample$1.class");
    ASSERT_TRUE(r.ok()) << r.error;
    std::set<std::string> names;
    collectTypeNames(r.tree, names);
    EXPECT_TRUE(names.count("ATTR_ENCLOSINGMETHOD"));
}

} // namespace
