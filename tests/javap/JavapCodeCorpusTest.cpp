// quillon-cli code's listing against javap -c -p (JDK 17) for every class
// of real archives: the JDK's java.base module and the jars the README
// names. Floats and doubles compare with javap's by value (JDK 17 writes
// some with other digits), and their text with Float.toString and
// Double.toString of a JVM of JDK 19 or later, when one was found. Prints
// the counts; skipped without a JDK or the archives. Slow: javap runs over
// thousands of classes.
#include "CorpusArchive.hpp"
#include "JavapClassListing.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "RealNumerals.hpp"
#include "RealTextReference.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// javap runs once per batch of this many class files rather than once per class, and each run's
// output is split back into one listing per file.
constexpr std::size_t kJavapBatch = 400; // class files per javap run

// The first line where two listings part, for the failure message.
std::string firstDifference(const std::string& ours, const std::string& theirs)
{
    std::istringstream a(ours), b(theirs);
    std::string left, right;
    for (int line = 1;; ++line) {
        const bool moreLeft = static_cast<bool>(std::getline(a, left));
        const bool moreRight = static_cast<bool>(std::getline(b, right));
        if (!moreLeft && !moreRight)
            return "no difference";
        if (!moreLeft || !moreRight || left != right)
            return "line " + std::to_string(line) + ": ours \"" + (moreLeft ? left : "(end)") + "\", javap \""
                   + (moreRight ? right : "(end)") + "\"";
    }
}

// The two jars when they exist, then java.base.jmod of the first directory under /usr/lib/jvm that
// has one, in the order the directory lists them; an empty result makes the test skip.
std::vector<std::string> corpusArchives()
{
    std::vector<std::string> archives;
    for (const char* jar : {"/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar"})
        if (std::filesystem::exists(jar))
            archives.emplace_back(jar);
    // With the error_code overload, a missing /usr/lib/jvm ends the loop at once instead of
    // throwing.
    std::error_code error;
    for (const auto& jdk : std::filesystem::directory_iterator("/usr/lib/jvm", error)) {
        const std::filesystem::path jmod = jdk.path() / "jmods" / "java.base.jmod";
        if (std::filesystem::exists(jmod)) {
            archives.push_back(jmod.string());
            break;
        }
    }
    return archives;
}

// The numerals of our listings, each value once, with the text we wrote.
using NumeralTexts = std::map<std::pair<bool, std::uint64_t>, std::string>;

void collectNumerals(const std::string& listing, NumeralTexts& numerals)
{
    // The key is the value's kind and bits, so each distinct value is kept once, with the text of
    // its first appearance; later numerals of the same value are not checked against the JVM.
    for (const RealNumeral& numeral : realNumerals(listing))
        numerals.emplace(std::make_pair(numeral.isFloat, numeral.bits), listing.substr(numeral.at, numeral.length - 1));
}

// Our numerals against the reference JVM's Float.toString and
// Double.toString; false when there is no reference.
bool compareWithReferenceJvm(const std::string& archive, const NumeralTexts& numerals)
{
    // The map's order fixes the order of the values sent to the JVM, and the texts come back in
    // that order, so i below pairs each value with its reference text.
    std::vector<RealValue> values;
    for (const auto& [value, text] : numerals)
        values.push_back({value.first, value.second});
    const ReferenceRealTexts reference = referenceRealTexts(values);
    // A missing or too old JVM is reported on standard output and returns false, which the test
    // turns into a skip once its listings have been compared.
    if (!reference.unavailable.empty()) {
        std::cout << archive << ": numerals not compared with a JVM's text: " << reference.unavailable << "\n";
        return false;
    }
    std::size_t equal = 0, i = 0;
    for (const auto& [value, text] : numerals) {
        if (text == reference.texts[i])
            ++equal;
        else
            ADD_FAILURE() << archive << ": " << (value.first ? "float" : "double") << " ours " << text << ", JDK "
                          << reference.jdk << "'s " << reference.texts[i];
        ++i;
    }
    std::cout << archive << ": " << equal << " of " << numerals.size() << " distinct float and double values written as JDK "
              << reference.jdk << "'s Float.toString and Double.toString write them\n";
    return true;
}

TEST(JavapCodeCorpus, EveryClassOfRealArchivesListsAsJavapListsIt)
{
    if (!haveJdk())
        GTEST_SKIP() << "no JDK was found when the tests were built";
    const std::vector<std::string> archives = corpusArchives();
    if (archives.empty())
        GTEST_SKIP() << "neither the jars nor a java.base module is on this machine";
    int reported = 0;
    bool comparedWithJvm = true;
    for (const std::string& archive : archives) {
        // Each archive's classes are written to a fresh temporary directory as c0.class, c1.class
        // and so on: javap reads those files, while names keeps each entry's name for the failure
        // messages.
        TemporaryDirectory directory;
        std::vector<std::string> files, names;
        forEachClassEntry(archive, [&](const std::string& name, const ByteVector& bytes) {
            const std::string path = directory.file("c" + std::to_string(files.size()) + ".class");
            writeFile(path, bytes);
            files.push_back(path);
            names.push_back(name);
        });
        std::size_t equal = 0, equalByValue = 0, numerals = 0, otherDigits = 0;
        NumeralTexts distinct;
        for (std::size_t start = 0; start < files.size(); start += kJavapBatch) {
            const std::size_t end = std::min(files.size(), start + kJavapBatch);
            std::vector<std::string> args{"-c", "-p"};
            args.insert(args.end(), files.begin() + static_cast<long>(start), files.begin() + static_cast<long>(end));
            const std::vector<std::string> javap = javapListingsPerClass(runJavap(args));
            // Listings are paired with files by position, so a batch whose listing count differs
            // stops the test.
            ASSERT_EQ(javap.size(), end - start) << archive << ": javap listed another number of classes";
            for (std::size_t i = start; i < end; ++i) {
                const ParseOutcome parsed = parseBytes(readFileBytes(files[i]));
                std::ostringstream ours;
                // A class that fails to parse leaves our listing empty, so it matches only if
                // javap also wrote nothing; otherwise it is reported with the parse error.
                if (parsed.ok())
                    writeJavapClass(ours, parsed.tree);
                const std::string& theirs = javap[i - start];
                collectNumerals(ours.str(), distinct);
                numerals += realNumerals(ours.str()).size();
                // Byte-for-byte equal listings count as equal. Listings that are equal once
                // numerals compare by value are counted apart, along with their numerals written
                // in other digits. Anything else is a failure, reported with its first differing
                // line for at most 20 classes over all archives.
                if (ours.str() == theirs) {
                    ++equal;
                } else if (parsed.ok() && withRealNumeralsByValue(ours.str()) == withRealNumeralsByValue(theirs)) {
                    ++equalByValue;
                    otherDigits += realNumeralsWrittenOtherwise(ours.str(), theirs);
                } else if (reported++ < 20) {
                    ADD_FAILURE() << archive << " " << names[i] << ": "
                                  << (parsed.ok() ? firstDifference(ours.str(), theirs) : parsed.error);
                }
            }
        }
        std::cout << archive << ": " << equal + equalByValue << " of " << files.size()
                  << " classes list as javap -c -p lists them (" << equalByValue
                  << " with floats or doubles written in other digits of the same value); " << numerals
                  << " float and double numerals, " << otherDigits << " of them in other digits than javap's\n";
        // Every class must end in one of the two equal outcomes; the printed counts show how many
        // went each way.
        EXPECT_EQ(equal + equalByValue, files.size()) << archive;
        // The comparison comes first in the expression, so every archive's numerals are checked
        // even after an earlier archive found no JVM.
        comparedWithJvm = compareWithReferenceJvm(archive, distinct) && comparedWithJvm;
    }
    // The skip comes only after every archive has been listed and compared.
    if (!comparedWithJvm)
        GTEST_SKIP() << "the listings equal javap's, but their floats and doubles were not compared with a JVM's "
                        "text (see above)";
}

} // namespace
