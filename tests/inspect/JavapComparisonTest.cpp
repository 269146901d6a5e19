// The inspection layer against javap on classes that javac compiles here:
// every constant-pool entry javap comments and every operand comment of
// javap -c. Skipped when the build found no JDK.
#include "ConstantPoolView.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

#ifdef QUILLON_JAVA_SOURCES
const std::string kSources = QUILLON_JAVA_SOURCES;
#else
const std::string kSources;
#endif

class CompiledFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!haveJdk())
            return;
        s_classes = std::make_unique<TemporaryDirectory>();
        s_compileError = compileJava({kSources + "/org/quillon/meanings/Meanings.java"}, s_classes->path(),
                                     {"-g", "-parameters"});
        if (s_compileError.empty())
            s_javap = javapVerboseByFile(classFilesUnder(s_classes->path()));
    }
    static void TearDownTestSuite() { s_classes.reset(); }

    void SetUp() override
    {
        if (!haveJdk())
            GTEST_SKIP() << "no JDK was found when the tests were built";
        ASSERT_EQ(s_compileError, "");
        classFiles = classFilesUnder(s_classes->path());
        ASSERT_GE(classFiles.size(), 8u);
    }

    static std::unique_ptr<TemporaryDirectory> s_classes;
    static std::string s_compileError;
    static std::map<std::string, std::string> s_javap; // javap -v -p by class file
    std::vector<std::string> classFiles;
};

std::unique_ptr<TemporaryDirectory> CompiledFixture::s_classes;
std::string CompiledFixture::s_compileError;
std::map<std::string, std::string> CompiledFixture::s_javap;

TEST_F(CompiledFixture, PoolDescriptionsEqualJavapVerbose)
{
    for (const std::string& file : classFiles) {
        SCOPED_TRACE(file);
        const ParseOutcome parsed = parseBytes(readFileBytes(file));
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const ConstantPoolView pool(parsed.tree);
        const auto texts = javapPoolTexts(s_javap[file]);
        ASSERT_FALSE(texts.empty());
        for (const auto& [index, text] : texts)
            EXPECT_EQ(pool.describe(index), text) << "#" << index;
    }
}

TEST_F(CompiledFixture, OperandCommentsEqualJavapCode)
{
    std::size_t compared = 0;
    for (const std::string& file : classFiles) {
        SCOPED_TRACE(file);
        const ParseOutcome parsed = parseBytes(readFileBytes(file));
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const ConstantPoolView pool(parsed.tree);
        for (const JavapOperandComment& c : javapOperandComments(s_javap[file])) {
            EXPECT_EQ(pool.instructionComment(c.index), c.comment) << "#" << c.index;
            ++compared;
        }
    }
    EXPECT_GT(compared, 30u);
}

} // namespace
