// quillon-cli code's listing against javap -c -p (JDK 17) for every class
// of real archives: the JDK's java.base module and the jars the README
// names. Prints the counts; skipped without a JDK or the archives. Slow:
// javap runs over thousands of classes.
#include "CorpusArchive.hpp"
#include "JavapClassListing.hpp"
#include "JavapReference.hpp"
#include "ParseBytes.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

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

std::vector<std::string> corpusArchives()
{
    std::vector<std::string> archives;
    for (const char* jar : {"/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar"})
        if (std::filesystem::exists(jar))
            archives.emplace_back(jar);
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

TEST(JavapCodeCorpus, EveryClassOfRealArchivesListsAsJavapListsIt)
{
    if (!haveJdk())
        GTEST_SKIP() << "no JDK was found when the tests were built";
    const std::vector<std::string> archives = corpusArchives();
    if (archives.empty())
        GTEST_SKIP() << "neither the jars nor a java.base module is on this machine";
    int reported = 0;
    for (const std::string& archive : archives) {
        TemporaryDirectory directory;
        std::vector<std::string> files, names;
        forEachClassEntry(archive, [&](const std::string& name, const ByteVector& bytes) {
            const std::string path = directory.file("c" + std::to_string(files.size()) + ".class");
            writeFile(path, bytes);
            files.push_back(path);
            names.push_back(name);
        });
        std::size_t equal = 0;
        for (std::size_t start = 0; start < files.size(); start += kJavapBatch) {
            const std::size_t end = std::min(files.size(), start + kJavapBatch);
            std::vector<std::string> args{"-c", "-p"};
            args.insert(args.end(), files.begin() + static_cast<long>(start), files.begin() + static_cast<long>(end));
            const std::vector<std::string> javap = javapListingsPerClass(runJavap(args));
            ASSERT_EQ(javap.size(), end - start) << archive << ": javap listed another number of classes";
            for (std::size_t i = start; i < end; ++i) {
                const ParseOutcome parsed = parseBytes(readFileBytes(files[i]));
                std::ostringstream ours;
                if (parsed.ok())
                    writeJavapClass(ours, parsed.tree);
                if (ours.str() == javap[i - start])
                    ++equal;
                else if (reported++ < 20)
                    ADD_FAILURE() << archive << " " << names[i] << ": "
                                  << (parsed.ok() ? firstDifference(ours.str(), javap[i - start]) : parsed.error);
            }
        }
        std::cout << archive << ": " << equal << " of " << files.size() << " classes list as javap -c -p lists them\n";
        EXPECT_EQ(equal, files.size()) << archive;
    }
}

} // namespace
