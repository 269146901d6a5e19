// The inspection layer against javap on classes that javac compiles here:
// every constant-pool entry javap comments, every operand comment of
// javap -c, every flags line of javap -v and every declaration of javap -p.
// Floats and doubles compare by value (RealNumerals.hpp). Skipped when the
// build found no JDK.
#include "AccessFlags.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ConstantPoolView.hpp"
#include "Declarations.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "RealNumerals.hpp"
#include "TestFiles.hpp"
#include "TreeBuilding.hpp"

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
    // Runs once for the whole suite. It compiles the one source file with -g and -parameters into
    // a shared temporary directory and, only if javac succeeded, runs javap -v -p once over every
    // class file produced, so each test reads cached listings instead of starting javap again.
    // Without a JDK it leaves all three statics empty and SetUp skips each test.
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
    // Removing the directory after the last test also deletes the compiled class files.
    static void TearDownTestSuite() { s_classes.reset(); }

    // Each test skips without a JDK, fails with javac's messages if the compile failed, and needs
    // at least eight class files, so a source that compiles to fewer fails here instead of passing
    // on a few comparisons.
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
    // Keyed by the path as it was passed to javap, which is the same string classFilesUnder
    // returns, so s_javap[file] finds the listing of each file.
    static std::map<std::string, std::string> s_javap; // javap -v -p by class file
    std::vector<std::string> classFiles;
};

std::unique_ptr<TemporaryDirectory> CompiledFixture::s_classes;
std::string CompiledFixture::s_compileError;
std::map<std::string, std::string> CompiledFixture::s_javap;

// Each pool entry that javap comments must get the same text from describe. Trailing blanks are
// stripped from ours because javap drops them, and reals are compared by value, so
// "1.17549435E-38f" and "1.1754944E-38f" count as equal.
TEST_F(CompiledFixture, PoolDescriptionsEqualJavapVerbose)
{
    for (const std::string& file : classFiles) {
        SCOPED_TRACE(file);
        const ParseOutcome parsed = parseBytes(readFileBytes(file));
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const ConstantPoolView pool(parsed.tree);
        const auto texts = javapPoolTexts(s_javap[file]);
        // An empty map means no pool entries were picked out of the listing, which would make the
        // loop below pass without comparing anything.
        ASSERT_FALSE(texts.empty());
        for (const auto& [index, text] : texts)
            EXPECT_EQ(withRealNumeralsByValue(withoutTrailingBlanks(pool.describe(index))), withRealNumeralsByValue(text))
                << "#" << index << ": ours " << pool.describe(index) << ", javap " << text;
    }
}

// The javap -v listing also holds the code, so javapOperandComments finds each instruction's "#n"
// operand and its comment, and instructionComment must give the same text for that pool index.
TEST_F(CompiledFixture, OperandCommentsEqualJavapCode)
{
    std::size_t compared = 0;
    for (const std::string& file : classFiles) {
        SCOPED_TRACE(file);
        const ParseOutcome parsed = parseBytes(readFileBytes(file));
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const ConstantPoolView pool(parsed.tree);
        for (const JavapOperandComment& c : javapOperandComments(s_javap[file])) {
            EXPECT_EQ(withRealNumeralsByValue(pool.instructionComment(c.index)), withRealNumeralsByValue(c.comment))
                << "#" << c.index << ": ours " << pool.instructionComment(c.index) << ", javap " << c.comment;
            ++compared;
        }
    }
    // A floor on the number of comparisons, so the test fails when the parser of the listings
    // matches nothing.
    EXPECT_GT(compared, 30u);
}

using T = ClassFileTokenTypes;

// The members of a class in file order: fields, then methods.
std::vector<RefAST> membersOf(const RefAST& root)
{
    std::vector<RefAST> members;
    // Walks the top-level siblings, and only FIELDS and METHODS nodes contribute: each child is
    // one member, in the order those nodes appear in the tree.
    for (RefAST node = root; node; node = node->getNextSibling())
        if (node->getType() == T::FIELDS || node->getType() == T::METHODS)
            for (RefAST member = node->getFirstChild(); member; member = member->getNextSibling())
                members.push_back(member);
    return members;
}

// Builds the class's flags line first and then one line per member, the order in which javap -v
// writes them. A member's first child holds its flags, and FIELD_INFO chooses the field wording.
// The vectors are compared whole, so a missing or extra line fails as well.
TEST_F(CompiledFixture, FlagsLinesEqualJavapVerbose)
{
    for (const std::string& file : classFiles) {
        SCOPED_TRACE(file);
        const ParseOutcome parsed = parseBytes(readFileBytes(file));
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        std::vector<std::string> ours;
        for (RefAST node = parsed.tree; node; node = node->getNextSibling())
            if (node->getType() == T::THIS_CLASS || node->getType() == T::THIS_INTERFACE)
                ours.push_back(flagsText(shortValueOf(node->getFirstChild()), FlagContext::Class));
        for (const RefAST& member : membersOf(parsed.tree))
            ours.push_back(flagsText(shortValueOf(member->getFirstChild()),
                                     member->getType() == T::FIELD_INFO ? FlagContext::Field : FlagContext::Method));
        EXPECT_EQ(ours, javapFlagsLines(s_javap[file]));
    }
}

TEST_F(CompiledFixture, DeclarationsEqualJavapPrivate)
{
    // One javap -p run over all files; its result is in the order given, so theirs[i] belongs to
    // classFiles[i].
    const std::vector<std::vector<std::string>> theirs = javapDeclarations(classFiles);
    ASSERT_EQ(theirs.size(), classFiles.size());
    for (std::size_t i = 0; i < classFiles.size(); ++i) {
        SCOPED_TRACE(classFiles[i]);
        const ParseOutcome parsed = parseBytes(readFileBytes(classFiles[i]));
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const ConstantPoolView pool(parsed.tree);
        std::vector<std::string> ours{classDeclaration(parsed.tree, pool)};
        // Reads the first child of the fourth top-level node as a 16-bit value and tests 0x0200,
        // the class-file format's ACC_INTERFACE bit. The tree must therefore have at least four
        // top-level nodes.
        const bool inInterface = (shortValueOf(parsed.tree->getNextSibling()->getNextSibling()->getNextSibling()
                                                   ->getFirstChild()) & 0x0200) != 0;
        for (const RefAST& member : membersOf(parsed.tree))
            ours.push_back(member->getType() == T::FIELD_INFO ? fieldDeclaration(member, pool)
                                                              : methodDeclaration(member, pool, inInterface));
        EXPECT_EQ(ours, theirs[i]);
    }
}

} // namespace
