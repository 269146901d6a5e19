// Real classes pass the type checks: no code problem in the classes of the
// jars of /usr/share/java and of java.base. The class hierarchy is every
// archive of the corpus (the first that holds a name) and then the JDK of
// the tests. A sample spread over the archives, drawn from a fixed seed,
// is checked; QUILLON_FULL_CORPUS=1 checks every class (for a Release
// build: the whole corpus takes long under the sanitizers). A class that
// reports a problem fails the test unless the JVM refuses it too.
#include "JvmVerdicts.hpp"
#include "ParseBytes.hpp"
#include "ZipClasses.hpp"

#include "ArchiveReader.hpp"
#include "JdkClasses.hpp"
#include "TypeChecks.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

namespace {

constexpr std::size_t kSampledClasses = 2500;

bool fullCorpus()
{
    const char* full = std::getenv("QUILLON_FULL_CORPUS");
    return full && std::string(full) == "1";
}

// The internal name an archive entry holds: less ".class", and a jmod's
// "classes/".
std::string nameOfEntry(const std::string& entry)
{
    std::string name = entry.substr(0, entry.size() - 6);
    if (name.compare(0, 8, "classes/") == 0)
        name.erase(0, 8);
    return name;
}

TEST(TypeCorpusTest, RealClassesPassTheTypeChecks)
{
    const std::vector<std::string> archives = corpusArchives();
    if (archives.empty())
        GTEST_SKIP() << "no jars under /usr/share/java and no java.base module";
    const std::string home = haveJvm() ? jvmHome() : "/usr/lib/jvm/default-java";
    JdkClasses jdk(home);
    if (!jdk.problem().empty())
        GTEST_SKIP() << "the JDK's classes cannot be read: " << jdk.problem();

    // Where each name is: the first archive that holds it.
    std::map<std::string, std::pair<std::string, std::string>> where; // name -> (archive, entry)
    std::size_t total = 0;
    for (const std::string& archive : archives) {
        std::vector<std::string> entries;
        listArchiveClasses(archive, entries);
        for (const std::string& entry : entries) {
            where.emplace(nameOfEntry(entry), std::make_pair(archive, entry));
            ++total;
        }
    }
    ClassBytesHierarchy corpus([&](const std::string& name, std::vector<unsigned char>& bytes) {
        const auto found = where.find(name);
        return found != where.end() && readArchiveEntryBytes(found->second.first, found->second.second, bytes);
    });
    ClassBytesHierarchy platform([&](const std::string& name, std::vector<unsigned char>& bytes) {
        return jdk.readClassBytes(name, bytes);
    });
    FirstFoundHierarchy hierarchy(corpus, platform);

    const bool full = fullCorpus();
    std::mt19937 random(20260201);
    std::uniform_int_distribution<std::size_t> draw(0, total - 1);
    struct Reported {
        std::string archive, name, first;
        ByteVector bytes;
    };
    std::vector<Reported> reported;
    std::size_t checked = 0, unresolved = 0, archivesUsed = 0;
    for (const std::string& archive : archives) {
        std::size_t before = checked;
        forEachZipClass(archive, [&](const std::string& entry, const ByteVector& bytes) {
            if (entry.find("module-info.class") != std::string::npos)
                return;
            if (!full && draw(random) >= kSampledClasses)
                return;
            const ParseOutcome parsed = parseBytes(bytes);
            if (!parsed.ok())
                return; // the parser's corpus tests' business
            ++checked;
            bool code = false, undecided = false;
            std::string first;
            for (const Problem& problem : checkClassAndTypes(parsed.tree, hierarchy)) {
                if (problem.rule->level == ProblemLevel::Unresolved) {
                    undecided = true;
                } else if (!code) {
                    code = true;
                    first = problem.item + ": " + problem.text();
                }
            }
            unresolved += undecided;
            if (code)
                reported.push_back({archive, entry, first, bytes});
        });
        archivesUsed += checked > before;
    }
    std::vector<JvmVerdict> verdicts;
    if (!reported.empty() && haveJvm()) {
        std::vector<ByteVector> bytes;
        for (const Reported& each : reported)
            bytes.push_back(each.bytes);
        std::vector<std::string> jars;
        for (const std::string& archive : archives)
            if (archive.size() > 4 && archive.compare(archive.size() - 4, 4, ".jar") == 0)
                jars.push_back(archive);
        std::string error;
        verdicts = askJvm(bytes, jars, error);
    }
    for (std::size_t i = 0; i < reported.size(); ++i) {
        const bool refused = i < verdicts.size() && (verdicts[i].kind == JvmVerdict::Format ||
                                                     verdicts[i].kind == JvmVerdict::Verify ||
                                                     verdicts[i].kind == JvmVerdict::LinkFormat);
        if (!refused)
            ADD_FAILURE() << reported[i].archive << ": " << reported[i].name << ": " << reported[i].first
                          << (i < verdicts.size() ? "\n  JVM: " + std::string(verdictName(verdicts[i].kind)) + " " +
                                                         verdicts[i].text.substr(0, 300)
                                                   : std::string());
    }
    std::cout << (full ? "every class: " : "a sample (QUILLON_FULL_CORPUS=1 for every class): ") << checked
              << " classes of " << archivesUsed << " of " << archives.size() << " archives checked, " << reported.size()
              << " reported a problem, " << unresolved << " could not be decided (a class not installed)\n";
}

} // namespace
