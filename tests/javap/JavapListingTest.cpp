// quillon-cli code's listing against javap -c -p (JDK 17): byte for byte
// but for the digits of floats and doubles, which compare by value, for
// every class of the module compiled in the set-up (lambdas, switches,
// try/catch/finally, records, sealed types, a module-info) and for a
// sample of the classes of real jars under /usr/share/java.
#include "CompiledModule.hpp"
#include "JavapClassListing.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "RealNumerals.hpp"

#include "ArchiveReader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

std::string ourListing(const ByteVector& bytes, const std::string& what)
{
    const ParseOutcome parsed = parseBytes(bytes);
    EXPECT_TRUE(parsed.ok()) << what << ": " << parsed.error;
    std::ostringstream out;
    writeJavapClass(out, parsed.tree);
    return out.str();
}

TEST_F(CompiledModule, EveryClassListsAsJavapListsIt)
{
    const std::vector<std::string> files = classFilesUnder(classesDirectory());
    std::vector<std::string> args{"-c", "-p"};
    args.insert(args.end(), files.begin(), files.end());
    const std::vector<std::string> javap = javapListingsPerClass(runJavap(args));
    ASSERT_EQ(files.size(), javap.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(withRealNumeralsByValue(javap[i]), withRealNumeralsByValue(ourListing(readFileBytes(files[i]), files[i])))
            << files[i];
}

TEST(RealClasses, ASampleOfJarsListsAsJavapListsIt)
{
    if (!haveJdk())
        GTEST_SKIP() << "no JDK was found when the tests were built";
    const std::size_t kPerJar = 12;
    std::size_t compared = 0;
    for (const char* jar : {"/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar",
                            "/usr/share/java/commons-io.jar", "/usr/share/java/antlr.jar"}) {
        std::vector<std::string> entries;
        if (!std::filesystem::exists(jar) || listArchiveClasses(jar, entries) == 0)
            continue;
        // Spread over the jar: every k-th class.
        std::vector<std::string> sample, names;
        for (std::size_t i = 0; i < entries.size(); i += std::max<std::size_t>(1, entries.size() / kPerJar)) {
            const std::string& entry = entries[i];
            if (entry.find('-') != std::string::npos) // module-info, package-info, versioned entries
                continue;
            sample.push_back(entry);
            std::string name = entry.substr(0, entry.size() - 6); // without .class
            std::replace(name.begin(), name.end(), '/', '.');
            names.push_back(name);
        }
        std::vector<std::string> args{"-c", "-p", "-cp", jar};
        args.insert(args.end(), names.begin(), names.end());
        const std::vector<std::string> javap = javapListingsPerClass(runJavap(args));
        ASSERT_EQ(sample.size(), javap.size()) << jar;
        for (std::size_t i = 0; i < sample.size(); ++i) {
            ByteVector bytes;
            ASSERT_TRUE(readArchiveEntryBytes(jar, sample[i], bytes)) << jar << " " << sample[i];
            EXPECT_EQ(withRealNumeralsByValue(javap[i]), withRealNumeralsByValue(ourListing(bytes, sample[i])))
                << jar << " " << sample[i];
            ++compared;
        }
    }
    if (compared == 0)
        GTEST_SKIP() << "none of the sample jars is on this machine";
}

} // namespace
