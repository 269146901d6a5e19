// The comparison of classes that javac compiled from two versions of one
// small source: each pair differs the way a real change does. Skipped
// without a JDK.
#include "ClassComparison.hpp"

#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Lines = std::vector<std::string>;

// Every compile writes into its own numbered subdirectory of m_dir, so the two sides of a pair
// never overwrite each other's source or class file.
class CompiledPairs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp means no test body runs and nothing is compiled.
        if (!haveJdk())
            GTEST_SKIP() << "no JDK";
    }

    // Compiles `source` (the class p.K) with `options` and parses it.
    RefAST compile(const std::string& source, const std::vector<std::string>& options = {})
    {
        // m_versions gives v0, v1, and so on, one per compile across the whole test.
        const std::string directory = m_dir.file("v" + std::to_string(m_versions++));
        const std::string file = directory + "/src/p/K.java";
        writeFile(file, ByteVector(source.begin(), source.end()));
        // An empty problem text means javac succeeded. The class is then read from out/p/K.class,
        // so every source must declare class K in package p.
        const std::string problem = compileJava({file}, directory + "/out", options);
        EXPECT_EQ(problem, "");
        const ParseOutcome outcome = parseBytes(readFileBytes(directory + "/out/p/K.class"));
        EXPECT_TRUE(outcome.ok()) << outcome.error;
        // On a failure this still returns outcome.tree. The expectations above have already failed
        // the test.
        return outcome.tree;
    }

    Lines differences(const std::string& left, const std::string& right, const ComparisonOptions& options = {},
                      const std::vector<std::string>& leftOptions = {}, const std::vector<std::string>& rightOptions = {})
    {
        Lines texts;
        // The order in which C++ evaluates the two compile calls is unspecified, but nothing
        // depends on it, since each call gets its own directory.
        for (const Difference& difference : compareClasses(compile(left, leftOptions), compile(right, rightOptions), options))
            texts.push_back(difference.text());
        return texts;
    }

    TemporaryDirectory m_dir;
    int m_versions = 0;
};

// LIMIT is a compile-time constant, which javac folds into pick's code.
// AChangedConstantShowsWhereItIsUsed relies on this.
const char* kBase = R"(package p;
public class K {
    static final int LIMIT = 7;
    private int count;
    public int size() { return count; }
    public String pick(int x) {
        String s;
        if (x > LIMIT) {
            s = "big";
        } else {
            s = "small";
        }
        return s + count;
    }
}
)";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence of `from` is replaced. When `from` is absent, the test is failed
    // with `from` as the message.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Leaves out the debug attributes. Source edits shift the line numbers of everything below them,
// and without this an added method would also show every later LineNumberTable as changed.
const ComparisonOptions kWithoutDebug = [] {
    ComparisonOptions options;
    options.ignoredAttributes = {"LineNumberTable", "LocalVariableTable", "LocalVariableTypeTable", "SourceFile"};
    return options;
}();

TEST_F(CompiledPairs, AnAddedMethodIsOneLine)
{
    const Lines found = differences(kBase, replaced(kBase, "    public int size()", "    void added() {}\n    public int size()"),
                                    kWithoutDebug);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("+ METHODS / ", 0), 0u) << found[0];
    EXPECT_NE(found[0].find("added"), std::string::npos) << found[0];
}

TEST_F(CompiledPairs, AChangedConstantShowsWhereItIsUsed)
{
    // The four lines are the removed and added ConstantValue of the field, then the removed and
    // added bipush, in that order.
    const Lines found = differences(kBase, replaced(kBase, "LIMIT = 7", "LIMIT = 9"), kWithoutDebug);
    // The field's ConstantValue and the bipush that javac folded it into.
    ASSERT_EQ(found.size(), 4u) << ::testing::PrintToString(found);
    EXPECT_NE(found[0].find("ConstantValue"), std::string::npos) << found[0];
    EXPECT_NE(found[0].find("7"), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("9"), std::string::npos) << found[1];
    EXPECT_NE(found[2].find("bipush 7"), std::string::npos) << found[2];
    EXPECT_NE(found[3].find("bipush 9"), std::string::npos) << found[3];
}

TEST_F(CompiledPairs, MethodsInAnotherOrderWithTheirPoolReorderedAreNoDifference)
{
    const std::string size = "    public int size() { return count; }\n";
    // Removes size and reinserts it before the final "}\n}\n", the end of pick and of the class,
    // so size becomes the last method.
    const std::string moved = replaced(replaced(kBase, size, ""), "}\n}\n", "}\n" + size + "}\n");
    // The pool order really differs: raw, the trees do not agree.
    ComparisonOptions raw;
    raw.raw = true;
    // Labels raw nodes by their text alone, so the pool's different order is what makes the trees
    // disagree.
    raw.rawLabel = [](int, const RefAST& node) { return node->getText(); };
    EXPECT_FALSE(differences(kBase, moved, raw).empty());
    EXPECT_EQ(differences(kBase, moved, kWithoutDebug), Lines());
}

TEST_F(CompiledPairs, CallSitesCompareByTheirBootstrapMethodNotItsPlaceInTheTable)
{
    // Swapping the methods swaps the two entries of BootstrapMethods, and
    // with them the numbers that the invokedynamic instructions carry.
    const std::string concat = "    String joined(int x) { return \"n=\" + x; }\n";
    const std::string lambda = "    Runnable task() { return () -> count++; }\n";
    const std::string head = "package p;\npublic class K {\n    int count;\n";
    // Left has concat before lambda and right the reverse. An empty result means each
    // invokedynamic is matched through its bootstrap method rather than through its index in the
    // table.
    const Lines found = differences(head + concat + lambda + "}\n", head + lambda + concat + "}\n", kWithoutDebug);
    EXPECT_EQ(found, Lines());
}

TEST_F(CompiledPairs, CodeChangedInOneBranchDiffersThereOnly)
{
    // The else branch grows by a call: the goto over it and the code after
    // it move, but point at the same instructions.
    ComparisonOptions options = kWithoutDebug;
    // Growing the else branch changes the byte offsets between frames, which would otherwise show
    // as a difference.
    options.ignoredAttributes.insert("StackMapTable"); // its frames count bytes between them
    const Lines found =
        differences(kBase, replaced(kBase, "s = \"small\";", "s = \"small\";\n            s = s.trim();"), options);
    ASSERT_EQ(found.size(), 3u) << ::testing::PrintToString(found);
    for (const std::string& line : found) {
        EXPECT_EQ(line.rfind("+ METHODS / ", 0), 0u) << line;
        EXPECT_NE(line.find("/ Code / "), std::string::npos) << line;
    }
    // The trim call is the middle one of the three added instructions.
    EXPECT_NE(found[1].find("invokevirtual Method java/lang/String.trim:()Ljava/lang/String;"), std::string::npos);
}

TEST_F(CompiledPairs, OnlyDebugAttributesDifferAfterARebuildWithoutThem)
{
    // The left side is compiled with -g and the right with -g:none. Comparing them with default
    // options must report nothing but debug attributes.
    const Lines found = differences(kBase, kBase, {}, {"-g"}, {"-g:none"});
    ASSERT_FALSE(found.empty());
    for (const std::string& line : found) {
        EXPECT_TRUE(line.find("LineNumberTable") != std::string::npos || line.find("LocalVariableTable") != std::string::npos
                    || line.find("SourceFile") != std::string::npos)
            << line;
    }
    EXPECT_EQ(differences(kBase, kBase, kWithoutDebug, {"-g"}, {"-g:none"}), Lines());
}

TEST_F(CompiledPairs, ACheckInsertedInAConstructorIsReportedAsItsInstructionsAlone)
{
    const std::string before = R"(package p;
public class K {
    private final String name;
    private int used;
    private final int limit;
    public K(String name, int limit) {
        this.name = name;
        this.used = 0;
        this.limit = limit;
    }
}
)";
    const std::string after = replaced(before, "        this.limit = limit;",
                                       "        if (limit < 0) throw new IllegalArgumentException(\"limit\");\n"
                                       "        this.limit = limit;");
    Lines code;
    // Keeps the instruction lines only. MAXSTACK and the StackMapTable frames change with the
    // inserted check too.
    for (const std::string& line : differences(before, after, kWithoutDebug))
        if (line.find("/ Code / ") != std::string::npos && line.find("MAXSTACK") == std::string::npos
            && line.find("StackMapTable") == std::string::npos)
            code.push_back(line);
    // The aload_0 of this.limit, now where the branch lands, pairs with its
    // counterpart: seven instructions added, none removed.
    const std::string prefix = "+ METHODS / public p.K(java.lang.String, int) / Code / ";
    // Offsets traced: iload_2 at 14 (1 byte), ifge at 15 (3), new at 18 (3), dup at 21 (1), ldc at
    // 22 (2), invokespecial at 24 (3), athrow at 27 (1). That brings the next instruction to 28,
    // the aload_0 that ifge targets and that pairs with the original.
    EXPECT_EQ(code, (Lines{prefix + "14: iload_2", prefix + "15: ifge 28",
                           prefix + "18: new class java/lang/IllegalArgumentException", prefix + "21: dup",
                           prefix + "22: ldc String limit",
                           prefix + "24: invokespecial Method java/lang/IllegalArgumentException.\"<init>\":(Ljava/lang/String;)V",
                           prefix + "27: athrow"}));
}

} // namespace
