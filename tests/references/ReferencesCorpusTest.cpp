// References in code against javap over real archives: for a class, a
// static method, an interface method, a field and a constructor, every
// instruction that javap -c -p shows naming the target is found, and
// nothing else but invokedynamic or ldc instructions whose bootstrap data
// names it. Prints the counts; skipped without a JDK or the archives.
#include "ClassReferences.hpp"
#include "DetachedParse.hpp"
#include "JavapReference.hpp"
#include "JavapText.hpp"
#include "OpenFiles.hpp"
#include "ReferenceQuery.hpp"
#include "ReferenceTexts.hpp"
#include "ScanAgreement.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// Candidate class files go to javap in slices of at most this many, so 650 candidates take three
// calls of 300, 300 and 50 files.
constexpr std::size_t kJavapBatch = 300;

// One lookup checked against javap. An empty name makes it a class target, and an empty descriptor
// matches every descriptor of the named member.
struct Target {
    const char* label;
    const char* owner;      // internal name
    const char* name;       // "" for a class target
    const char* descriptor; // "" for every overload
};

// The index of each entry is also its index in every per-target vector below (offsets, ours,
// bootstrapData, counts), so order and count must stay in step.
const Target kTargets[] = {
    {"class", "java/util/Objects", "", ""},
    {"static method", "java/util/Objects", "requireNonNull", ""},
    {"interface method", "java/util/Iterator", "hasNext", "()Z"},
    {"field", "java/util/concurrent/TimeUnit", "NANOSECONDS", ""},
    {"constructor", "java/util/ArrayList", "<init>", ""},
};

// A non-empty name builds a member query, passing the descriptor even when empty; otherwise the
// whole class is queried.
ReferenceQuery queryOf(const Target& target)
{
    return *target.name ? ReferenceQuery::forMember(target.owner, target.name, target.descriptor)
                        : ReferenceQuery::forClass(target.owner);
}

// Characters that may continue an internal name, used to reject partial hits such as
// java/util/Objects inside java/util/ObjectsX.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '$' || c == '_'; }

// Whether javap's comment on an instruction of class `self` names the target.
bool commentNames(const std::string& comment, const Target& target, const std::string& self)
{
    // Group 1 is the optional owner, group 2 the name, which may be quoted, and group 3 the
    // descriptor. With no owner part, the member belongs to the class being listed.
    static const std::regex member(R"(^(?:Method|InterfaceMethod|Field|MethodHandle REF_\w+) (?:(.*)\.)?("[^"]*"|[^.:"]+):(.*)$)");
    std::smatch parts;
    const bool isMember = std::regex_match(comment, parts, member);
    const std::string owner = isMember ? (parts[1].matched ? parts[1].str() : self) : std::string();
    // For a class target, any member of that class counts; failing that, any whole-name occurrence
    // of the class in the comment text counts.
    if (!*target.name) {
        if (isMember && owner == target.owner)
            return true;
        const std::string name = target.owner;
        for (std::size_t at = comment.find(name); at != std::string::npos; at = comment.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            // A preceding 'L' counts as a boundary so descriptor forms match: in
            // "(Ljava/util/Objects;)V" the name starts after 'L' and ends before ';', while
            // "java/util/ObjectsHelper" fails on 'H'.
            if ((at == 0 || !isNameChar(comment[at - 1]) || comment[at - 1] == 'L')
                && (end == comment.size() || !isNameChar(comment[end])))
                return true;
        }
        return false;
    }
    // A member target needs owner and name to match, and the descriptor too when one is given.
    return isMember && owner == target.owner && parts[2].str() == javapName(target.name)
        && (!*target.descriptor || parts[3].str() == target.descriptor);
}

// Per-target totals over one archive: instructions javap shows, instructions we find, and ours
// that javap does not show.
struct Counts {
    std::size_t javap = 0, ours = 0, bootstrapOnly = 0;
};

// The code offsets javap shows naming each target, per target.
std::vector<std::multiset<std::uint32_t>> javapOffsets(const std::string& javap, const std::string& self)
{
    // Group 1 is the code offset and group 3 the comment text after the first "// ", since the
    // lazy match stops there.
    static const std::regex instruction(R"(^\s+(\d+): ([a-z_0-9]+)\s.*?// (.*)$)");
    // Multisets, since each method's code starts at offset 0 and one class can name a target at
    // the same offset in several methods.
    std::vector<std::multiset<std::uint32_t>> offsets(std::size(kTargets));
    std::istringstream lines(javap);
    std::string line;
    std::smatch parts;
    while (std::getline(lines, line)) {
        // The cheap substring test spares the regex on lines without a comment.
        if (line.find("// ") == std::string::npos || !std::regex_match(line, parts, instruction))
            continue;
        for (std::size_t t = 0; t < std::size(kTargets); ++t)
            if (commentNames(parts[3].str(), kTargets[t], self))
                offsets[t].insert(static_cast<std::uint32_t>(std::stoul(parts[1].str())));
    }
    return offsets;
}

// Gathers every class that mentions an owner, records our code references per target, then runs
// javap over the saved copies in batches and compares offset multisets.
void compareArchive(const std::string& archive)
{
    // GTEST_SKIP and the ASSERT macros below return from this helper, which ends the calling test.
    if (!std::filesystem::exists(archive))
        GTEST_SKIP() << archive << " is absent";
    if (!haveJdk())
        GTEST_SKIP() << "no JDK";
    OpenFiles files;
    files.open({archive});
    TemporaryDirectory dir;
    struct Candidate {
        std::string file, self;
        std::vector<std::multiset<std::uint32_t>> ours;
        // The offsets of our invokedynamic and ldc instructions, which may
        // name the target through their bootstrap data alone.
        std::vector<std::multiset<std::uint32_t>> bootstrapData;
    };
    std::vector<Candidate> candidates;
    std::vector<unsigned char> bytes;
    for (const ListedClassRef& listed : files.allClasses()) {
        ASSERT_TRUE(files.readClassBytes(listed, bytes)) << files.className(listed);
        const std::string text(bytes.begin(), bytes.end());
        // A class that names none of the owners cannot refer to them.
        if (std::none_of(std::begin(kTargets), std::end(kTargets),
                         [&](const Target& t) { return text.find(t.owner) != std::string::npos; }))
            continue;
        const DetachedParse parsed = parseDetached(bytes);
        ASSERT_TRUE(parsed.tree) << files.className(listed) << ": " << parsed.error;
        Candidate candidate;
        // Names come from the candidate index, so they are unique in the directory and serve as
        // keys into javap's output map.
        candidate.file = dir.file(std::to_string(candidates.size()) + ".class");
        writeFile(candidate.file, bytes);
        candidate.ours.resize(std::size(kTargets));
        candidate.bootstrapData.resize(std::size(kTargets));
        const std::vector<ClassReference> refs = classReferences(parsed.tree);
        const ReferenceTexts texts(parsed.tree);
        // The class's own name resolves javap comments that omit the owner. It stays empty if no
        // ThisClass reference is found.
        for (const ClassReference& ref : refs) {
            if (ref.kind == ReferenceKind::Class && ref.place == ReferencePlace::ThisClass)
                candidate.self = ref.owner;
        }
        for (std::size_t t = 0; t < std::size(kTargets); ++t) {
            const ReferenceQuery query = queryOf(kTargets[t]);
            std::set<std::uint32_t> instructions;
            for (const ClassReference& ref : refs) {
                if (ref.place != ReferencePlace::Code || !query.matches(ref))
                    continue;
                // One instruction, however many of its references match;
                // offsets repeat across methods, so the member is part of it.
                const std::uint32_t key = ref.bytes.start;
                if (!instructions.insert(key).second)
                    continue;
                candidate.ours[t].insert(ref.codeOffset);
                const std::string text = texts.text(ref);
                // A prefix test, so ldc_w and ldc2_w count as ldc too.
                if (text.rfind("invokedynamic", 0) == 0 || text.rfind("ldc", 0) == 0)
                    candidate.bootstrapData[t].insert(ref.codeOffset);
            }
        }
        candidates.push_back(std::move(candidate));
    }

    std::vector<Counts> counts(std::size(kTargets));
    // Caps reported failures at 20 per archive. The counter keeps rising past the cap, so later
    // checks still run silently.
    int reported = 0;
    for (std::size_t start = 0; start < candidates.size(); start += kJavapBatch) {
        std::vector<std::string> batch;
        for (std::size_t i = start; i < std::min(candidates.size(), start + kJavapBatch); ++i)
            batch.push_back(candidates[i].file);
        const std::map<std::string, std::string> javap = javapVerboseByFile(batch);
        for (std::size_t i = start; i < std::min(candidates.size(), start + kJavapBatch); ++i) {
            const Candidate& c = candidates[i];
            const auto found = javap.find(c.file);
            // Every file handed to javap must come back in its map.
            ASSERT_NE(found, javap.end()) << c.file;
            const auto theirs = javapOffsets(found->second, c.self);
            for (std::size_t t = 0; t < std::size(kTargets); ++t) {
                counts[t].javap += theirs[t].size();
                counts[t].ours += c.ours[t].size();
                // Every instruction javap shows is ours; ours beyond it must be
                // invokedynamic or ldc, named by their bootstrap data.
                std::multiset<std::uint32_t> missing, extra;
                // On sorted multisets set_difference works by counts: if javap shows offset 8
                // twice and we find it once, one 8 lands in missing.
                std::set_difference(theirs[t].begin(), theirs[t].end(), c.ours[t].begin(), c.ours[t].end(),
                                    std::inserter(missing, missing.end()));
                std::set_difference(c.ours[t].begin(), c.ours[t].end(), theirs[t].begin(), theirs[t].end(),
                                    std::inserter(extra, extra.end()));
                if (!missing.empty() && reported++ < 20)
                    ADD_FAILURE() << c.self << ": " << kTargets[t].label << ": javap shows " << missing.size()
                                  << " more, first at " << *missing.begin();
                // Every extra is tallied here, including any reported as a failure below.
                counts[t].bootstrapOnly += extra.size();
                for (std::uint32_t offset : extra) {
                    // An extra offset fails when it occurs more often than our invokedynamic or
                    // ldc instructions there. For example, extra {12,12} against one such
                    // instruction at 12 gives 2 > 1, reported on each visit.
                    if (extra.count(offset) > c.bootstrapData[t].count(offset) && reported++ < 20)
                        ADD_FAILURE() << c.self << ": " << kTargets[t].label << ": ours only at " << offset;
                }
            }
        }
    }
    std::cout << archive << ": " << candidates.size() << " classes name an owner\n";
    for (std::size_t t = 0; t < std::size(kTargets); ++t)
        std::cout << "  " << kTargets[t].label << " " << kTargets[t].owner << (*kTargets[t].name ? "." : "")
                  << kTargets[t].name << kTargets[t].descriptor << ": javap " << counts[t].javap << ", ours "
                  << counts[t].ours << " (" << counts[t].bootstrapOnly << " through bootstrap data only)\n";
}

// Returns the first JDK under /usr/lib/jvm holding jmods/java.base.jmod, in directory iteration
// order. Otherwise it returns a path that does not exist, so callers skip it. The error_code
// overloads keep a missing directory from throwing.
std::string javaBaseModule()
{
    std::error_code error;
    for (const auto& jdk : std::filesystem::directory_iterator("/usr/lib/jvm", error)) {
        const std::filesystem::path jmod = jdk.path() / "jmods" / "java.base.jmod";
        if (std::filesystem::exists(jmod, error))
            return jmod.string();
    }
    return "/usr/lib/jvm/none/jmods/java.base.jmod";
}

} // namespace

TEST(ReferencesCorpus, GuavaAgreesWithJavap) { compareArchive("/usr/share/java/guava.jar"); }

TEST(ReferencesCorpus, JavaBaseAgreesWithJavap) { compareArchive(javaBaseModule()); }

// Runs compareScanWithTree on every readable class in every archive, reporting differences and
// counting how each class was handled.
TEST(ReferencesCorpus, BytesReadAsTheTreeOverEveryArchive)
{
    std::vector<std::string> archives;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/java", error)) {
        // Symbolic links are left out; only .jar entries that are not links are taken.
        if (entry.path().extension() == ".jar" && !std::filesystem::is_symlink(entry.path(), error))
            archives.push_back(entry.path().string());
    }
    // Sorting fixes the archive order, so reported failures come in a stable order.
    std::sort(archives.begin(), archives.end());
    const std::string javaBase = javaBaseModule();
    if (std::filesystem::exists(javaBase))
        archives.push_back(javaBase);
    if (archives.empty())
        GTEST_SKIP() << "no archives";
    std::size_t read = 0, declined = 0, failed = 0;
    int reported = 0;
    std::vector<unsigned char> bytes;
    for (const std::string& archive : archives) {
        OpenFiles files;
        files.open({archive});
        for (const ListedClassRef& listed : files.allClasses()) {
            // Unlike the javap comparison, an unreadable class is skipped here without failing or
            // being counted.
            if (!files.readClassBytes(listed, bytes))
                continue;
            const ScanAgreement agreement = compareScanWithTree(bytes);
            if (!agreement.difference.empty() && reported++ < 20)
                ADD_FAILURE() << archive << ": " << files.className(listed) << ": " << agreement.difference;
            // Each class falls into exactly one tally, even when it also reported a difference.
            if (agreement.read)
                ++read;
            else if (agreement.parsed)
                ++declined;
            else
                ++failed;
        }
    }
    std::cout << archives.size() << " archives: " << read << " classes read from their bytes, " << declined
              << " left to the parser, " << failed << " that do not parse\n";
}
