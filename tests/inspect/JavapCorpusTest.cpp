// Every class of real jars against javap: each constant-pool entry that
// javap -v comments (and each number it writes, floats and doubles by
// value), each flags line of the class and its members, and each
// declaration of javap -p. Prints the counts; skipped without a JDK or jars.
#include "AccessFlags.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ConstantPoolView.hpp"
#include "CorpusArchive.hpp"
#include "Declarations.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "RealNumerals.hpp"
#include "TestFiles.hpp"
#include "TreeBuilding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

// Jars that are not on this machine are reported and skipped one by one.
const char* const kJars[] = {"/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar"};
// With 1000 class files, javap runs three times: over files 0–399, 400–799 and 800–999.
constexpr std::size_t kJavapBatch = 400; // class files per javap run

// Counts for one jar. reported caps the failure messages at 20 over all three comparisons, while
// the equal and total counts go on for every entry.
struct Tally {
    std::size_t poolEqual = 0, poolTotal = 0, flagsEqual = 0, flagsTotal = 0;
    std::size_t declarationsEqual = 0, declarationsTotal = 0;
    int reported = 0;
};

// Ours, in the same order: class, fields, methods.
std::vector<std::string> ourFlagsLines(const RefAST& root)
{
    using T = ClassFileTokenTypes;
    // One pass over the top-level nodes. The class's line comes from a THIS_CLASS or
    // THIS_INTERFACE node, and member lines come from the children of FIELDS and METHODS nodes, so
    // the order follows the tree's node order. That order is compared index by index with javap's
    // class, fields and methods.
    std::vector<std::string> lines;
    for (RefAST node = root; node; node = node->getNextSibling()) {
        const int type = node->getType();
        if (type == T::THIS_CLASS || type == T::THIS_INTERFACE)
            lines.push_back(flagsText(shortValueOf(node->getFirstChild()), FlagContext::Class));
        if (type == T::FIELDS || type == T::METHODS)
            for (RefAST member = node->getFirstChild(); member; member = member->getNextSibling())
                lines.push_back(flagsText(shortValueOf(member->getFirstChild()),
                                          type == T::FIELDS ? FlagContext::Field : FlagContext::Method));
    }
    return lines;
}

// Ours, in javap -p's order: the class, then fields and methods.
std::vector<std::string> ourDeclarations(const RefAST& root, const ConstantPoolView& pool)
{
    using T = ClassFileTokenTypes;
    std::vector<std::string> lines{classDeclaration(root, pool)};
    // Becomes true at the first THIS_INTERFACE node and stays true, so only members under FIELDS
    // or METHODS nodes that come after that node are declared as interface methods.
    bool inInterface = false;
    for (RefAST node = root; node; node = node->getNextSibling()) {
        const int type = node->getType();
        inInterface = inInterface || type == T::THIS_INTERFACE;
        if (type == T::FIELDS || type == T::METHODS)
            for (RefAST member = node->getFirstChild(); member; member = member->getNextSibling())
                lines.push_back(type == T::FIELDS ? fieldDeclaration(member, pool)
                                                  : methodDeclaration(member, pool, inInterface));
    }
    return lines;
}

// Compares one class file with its javap -v text and its javap -p declarations, adding to the
// tally instead of failing per entry. A class that does not parse is one failure and is otherwise
// skipped.
void compareClass(const std::string& file, const std::string& javap, const std::vector<std::string>& declarations,
                  Tally& tally)
{
    const ParseOutcome parsed = parseBytes(readFileBytes(file));
    if (!parsed.ok()) {
        ADD_FAILURE() << file << ": does not parse: " << parsed.error;
        return;
    }
    const ConstantPoolView pool(parsed.tree);
    for (const auto& [index, text] : javapPoolTexts(javap)) {
        ++tally.poolTotal;
        const std::string ours = withoutTrailingBlanks(pool.describe(index));
        if (withRealNumeralsByValue(ours) == withRealNumeralsByValue(text))
            ++tally.poolEqual;
        else if (tally.reported++ < 20)
            ADD_FAILURE() << file << " #" << index << ": ours \"" << ours << "\", javap \"" << text << "\"";
    }
    const std::vector<std::string> ourLines = ourDeclarations(parsed.tree, pool);
    // The total counts javap's declarations. If ours are fewer, each missing one counts as unequal
    // and shows as ""; extra lines of ours are neither counted nor reported.
    tally.declarationsTotal += declarations.size();
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        if (i < ourLines.size() && ourLines[i] == declarations[i])
            ++tally.declarationsEqual;
        else if (tally.reported++ < 20)
            ADD_FAILURE() << file << " declaration " << i << ": ours \"" << (i < ourLines.size() ? ourLines[i] : "")
                          << "\", javap \"" << declarations[i] << "\"";
    }
    const std::vector<std::string> theirs = javapFlagsLines(javap);
    const std::vector<std::string> ours = ourFlagsLines(parsed.tree);
    // As with declarations, javap's lines set the total, and a line of ours beyond them is not
    // compared.
    tally.flagsTotal += theirs.size();
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (i < ours.size() && ours[i] == theirs[i])
            ++tally.flagsEqual;
        else if (tally.reported++ < 20)
            ADD_FAILURE() << file << " flags line " << i << ": ours \"" << (i < ours.size() ? ours[i] : "")
                          << "\", javap \"" << theirs[i] << "\"";
    }
}

TEST(JavapCorpus, PoolCommentsAndFlagsOfRealJarsEqualJavap)
{
    if (!haveJdk())
        GTEST_SKIP() << "no JDK was found when the tests were built";
    int jars = 0;
    for (const char* jar : kJars) {
        if (!std::filesystem::exists(jar)) {
            std::cout << jar << ": absent, skipped\n";
            continue;
        }
        ++jars;
        TemporaryDirectory directory;
        std::vector<std::string> files;
        // Each entry is written as c0.class, c1.class, … by its position, so every path is flat
        // and unique whatever the entry's own name.
        forEachClassEntry(jar, [&](const std::string& name, const ByteVector& bytes) {
            const std::string path = directory.file("c" + std::to_string(files.size()) + ".class");
            writeFile(path, bytes);
            files.push_back(path);
            (void)name;
        });
        Tally tally;
        for (std::size_t start = 0; start < files.size(); start += kJavapBatch) {
            // Slices [start, min(size, start + 400)) out of the file list; the casts fit the
            // iterator's signed difference type.
            const std::vector<std::string> batch(files.begin() + static_cast<long>(start),
                                                 files.begin() + static_cast<long>(std::min(files.size(), start + kJavapBatch)));
            const auto verbose = javapVerboseByFile(batch);
            const auto declarations = javapDeclarations(batch);
            // javapDeclarations yields one vector per class it sees open; a different count would
            // pair declarations with the wrong files, so the jar stops here.
            ASSERT_EQ(declarations.size(), batch.size());
            for (std::size_t i = 0; i < batch.size(); ++i) {
                // javapVerboseByFile keys its map by the path after "Classfile ", which here is
                // the path written above.
                const auto found = verbose.find(batch[i]);
                if (found == verbose.end())
                    ADD_FAILURE() << batch[i] << ": javap wrote nothing for it";
                else
                    compareClass(batch[i], found->second, declarations[i], tally);
            }
        }
        std::cout << jar << ": " << files.size() << " classes; constant-pool texts equal to javap -v: "
                  << tally.poolEqual << " of " << tally.poolTotal << "; flags lines equal: " << tally.flagsEqual
                  << " of " << tally.flagsTotal << "; declarations equal to javap -p: " << tally.declarationsEqual
                  << " of " << tally.declarationsTotal << "\n";
        // These expectations come after the printed summary, so the counts appear even when they
        // fail.
        EXPECT_EQ(tally.poolEqual, tally.poolTotal) << jar;
        EXPECT_EQ(tally.flagsEqual, tally.flagsTotal) << jar;
        EXPECT_EQ(tally.declarationsEqual, tally.declarationsTotal) << jar;
    }
    // The test skips only when neither jar exists; otherwise the expectations above decide.
    if (jars == 0)
        GTEST_SKIP() << "none of the jars is on this machine";
}

} // namespace
