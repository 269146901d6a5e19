// The JVM as the judge of the format checks: classes of real jars, changed
// at one place each (flags, a pool index, a name, a descriptor, an
// attribute's length, a byte of code) with a fixed seed, are given to one
// JVM process. A format problem must be reported exactly for the classes
// the JVM refuses with ClassFormatError (when it defines them, or from its
// verifier when it links them); a code problem exactly for the classes its
// verifier refuses (VerifyError), the types checked over the jars and the
// JDK. Classes the JVM refuses for another reason say nothing about either
// and are left out.
#include "JvmVerdicts.hpp"
#include "ParseBytes.hpp"
#include "ZipClasses.hpp"

#include "ClassChecks.hpp"
#include "TypeChecks.hpp"
#include "ClassFileTokenTypes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

using T = ClassFileTokenTypes;

namespace {

// Only the jars that exist are used; the test skips when neither is present.
const char* const kJars[] = {"/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar"};
// At most this many classes per jar are changed. Each gets up to kMutantsPerKind changes of each
// kind.
constexpr std::size_t kClassesPerJar = 30;
constexpr int kMutantsPerKind = 16;

// Count ends the six kinds in loops and also tags the unchanged originals. Originals are never
// counted, so kindName only ever sees the six kinds.
enum class Kind { Flags, Index, Name, Descriptor, Length, Code, Count };
const char* kindName(Kind kind)
{
    static const char* const names[] = {"flags", "index", "name", "descriptor", "length", "code"};
    return names[static_cast<int>(kind)];
}

// A node that is not a ValueAST gets an empty range.
ByteRange rangeOf(const RefAST& node)
{
    const auto* value = dynamic_cast<const ValueAST*>(node.get());
    return value ? value->byteRange() : ByteRange{};
}

// Where a class can be changed, found in its parsed tree.
struct Sites {
    // Offsets refer to the original bytes. Every change keeps the length, so one Sites serves all
    // mutants of a class.
    std::vector<std::uint32_t> flags;       // offsets of u2 access flags
    std::vector<std::uint32_t> indexes;     // offsets of u2 pool indexes
    std::vector<ByteRange> names;           // the bytes of Utf8 entries used as names
    std::vector<ByteRange> descriptors;     // ... used as descriptors
    std::vector<std::uint32_t> lengths;     // offsets of u4 attribute and code lengths
    std::vector<ByteRange> code;            // code arrays
    // The size of the parsed pool vector; Index changes draw values up to one past it.
    std::uint16_t poolCount = 0;
};

class SiteCollector {
public:
    // Walks the root and its siblings depth first. The pool is held by reference, so it must
    // outlive the collector.
    SiteCollector(const RefAST& root, const std::vector<RefAST>& pool, Sites& sites) : m_pool(pool), m_sites(sites)
    {
        m_sites.poolCount = static_cast<std::uint16_t>(pool.size());
        for (RefAST node = root; node; node = node->getNextSibling())
            visit(node, 0);
    }

private:
    void visit(const RefAST& node, int parentType)
    {
        const int type = node->getType();
        const ByteRange range = rangeOf(node);
        const auto* shortNode = dynamic_cast<const ShortAST*>(node.get());
        switch (type) {
        case T::ACCESS_FLAGS:
        case T::INNER_ACCESS_FLAGS:
            m_sites.flags.push_back(range.start);
            break;
        case T::CONSTANT_CLASS:
        case T::CONSTANT_METHODTYPE:
            // +1 skips the entry's tag byte to reach its u2 index. Class entries name classes;
            // MethodType entries name descriptors.
            m_sites.indexes.push_back(range.start + 1);
            utf8Use(shortNode ? shortNode->getValue() : 0, type == T::CONSTANT_CLASS ? m_sites.names : m_sites.descriptors);
            break;
        case T::NAME:
            m_sites.indexes.push_back(range.start);
            // A NAME under a VALUE_PAIR or VALUE node is changed as an index, but its Utf8 is not
            // taken as a name.
            if (parentType != T::VALUE_PAIR && parentType != T::VALUE)
                utf8Use(shortNode ? shortNode->getValue() : 0, m_sites.names);
            break;
        case T::TYPE:
        case T::SIGNATURE:
            m_sites.indexes.push_back(range.start);
            if (parentType != T::ANNOTATION && parentType != T::VALUE)
                utf8Use(shortNode ? shortNode->getValue() : 0, m_sites.descriptors);
            break;
        case T::CLASS_INDEX:
        case T::NAME_AND_TYPE_INDEX:
        case T::STRING_INDEX:
        case T::CLASS_INFO:
        case T::SIGNATURE_INDEX:
        case T::CATCH_TYPE:
        case T::EXCEPTION_CLASS:
        case T::ATTR_CONSTANT_VALUE:
        case T::ATTR_SOURCE_FILE:
        case T::REFERENCE_INDEX:
        case T::INNER_CLASS_INFO:
        case T::OUTER_CLASS_INFO:
        case T::INNER_CLASS_NAME:
            // Only nodes two bytes long hold a u2 pool index; others of these types are passed
            // over.
            if (range.size() == 2)
                m_sites.indexes.push_back(range.start);
            break;
        case T::ATTRIBUTE_INFO_LENGTH:
            // The u4 recorded is the one that starts two bytes past the node's start.
            m_sites.lengths.push_back(range.start + 2);
            break;
        case T::CODE_BYTES:
            m_sites.code.push_back(range);
            // code_length is the u4 just before the code array. The guard keeps start - 4 from
            // wrapping.
            if (range.start >= 4)
                m_sites.lengths.push_back(range.start - 4);
            break;
        default:
            break;
        }
        for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling())
            visit(child, type);
    }

    void utf8Use(std::uint32_t index, std::vector<ByteRange>& into)
    {
        // Index 0, indexes past the pool, empty slots and entries that are not Utf8 give no text
        // to change.
        if (index == 0 || index >= m_pool.size() || !m_pool[index] || m_pool[index]->getType() != T::CONSTANT_UTF8)
            return;
        const ByteRange range = rangeOf(m_pool[index]);
        // A Utf8 entry has a tag and a u2 length before its text, so the range skips 3 bytes and
        // needs at least one text byte. m_seen records each entry once, so an entry used both as a
        // name and as a descriptor lands in whichever list reaches it first.
        if (range.size() > 3 && m_seen.insert(range.start).second)
            into.push_back(ByteRange{range.start + 3, range.end});
    }

    const std::vector<RefAST>& m_pool;
    Sites& m_sites;
    std::set<std::uint32_t> m_seen;
};

// A class's entry name, the kind and text of its change, and its bytes. `original` marks the
// unchanged copy whose JVM verdict decides whether the class's mutants count.
struct Mutant {
    std::string className;
    Kind kind;
    std::string change; // "u2 at 123: 0x0021 -> 0x0031"
    ByteVector bytes;
    bool original = false;
};

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}

    // A bound of 0 gives 0 without drawing from the generator.
    std::uint32_t below(std::uint32_t bound) { return bound ? static_cast<std::uint32_t>(m_random() % bound) : 0; }

    // One change of `kind`, or false when the class has no site for it.
    bool mutate(Kind kind, const Sites& sites, ByteVector& bytes, std::string& change)
    {
        // Every change draws from one generator, so a run repeats only when the same calls come in
        // the same order.
        switch (kind) {
        case Kind::Flags: {
            if (sites.flags.empty())
                return false;
            const std::uint32_t at = sites.flags[below(static_cast<std::uint32_t>(sites.flags.size()))];
            // Flips one of the 16 bits, for example 0x0021 with bit 4 becomes 0x0031.
            return setU2(bytes, at, u2(bytes, at) ^ (1u << below(16)), change);
        }
        case Kind::Index: {
            if (sites.indexes.empty())
                return false;
            const std::uint32_t at = sites.indexes[below(static_cast<std::uint32_t>(sites.indexes.size()))];
            // One time in four the index becomes 0, 1 or 2. Otherwise it is anything up to
            // poolCount + 1, which covers slots of the wrong kind and one past the pool.
            const std::uint32_t value = below(4) == 0 ? below(3) : below(sites.poolCount + 2u);
            return setU2(bytes, at, value, change);
        }
        case Kind::Name:
        case Kind::Descriptor: {
            const std::vector<ByteRange>& texts = kind == Kind::Name ? sites.names : sites.descriptors;
            if (texts.empty())
                return false;
            static const std::string nameBytes = ".;[/<>(a$-0";
            static const std::string descriptorBytes = "VZBCSIFJDL[;()/x";
            const std::string& choices = kind == Kind::Name ? nameBytes : descriptorBytes;
            const ByteRange text = texts[below(static_cast<std::uint32_t>(texts.size()))];
            // One byte of the text is replaced with a character that has meaning in names or
            // descriptors.
            const std::uint32_t at = text.start + below(text.size());
            const unsigned char value = static_cast<unsigned char>(choices[below(static_cast<std::uint32_t>(choices.size()))]);
            change = "byte at " + std::to_string(at) + ": '" + std::string(1, static_cast<char>(bytes[at])) + "' -> '" +
                     std::string(1, static_cast<char>(value)) + "'";
            // The change text is set first, so a try that is turned down still describes its draw.
            // An unchanged byte is no mutant.
            if (bytes[at] == value)
                return false;
            bytes[at] = value;
            return true;
        }
        case Kind::Length: {
            if (sites.lengths.empty())
                return false;
            const std::uint32_t at = sites.lengths[below(static_cast<std::uint32_t>(sites.lengths.size()))];
            // Reads the big-endian u4 as two u2s.
            const std::uint32_t old = u2(bytes, at) << 16 | u2(bytes, at + 2);
            static const int deltas[] = {-2, -1, 1, 2, 4};
            // One time in six the length becomes 0. Otherwise it moves by a delta, for example 13
            // with -2 becomes 11. Only an old 0 drawn as 0 stays the same.
            const std::uint32_t value = below(6) == 0 ? 0 : old + static_cast<std::uint32_t>(deltas[below(5)]);
            change = "u4 at " + std::to_string(at) + ": " + std::to_string(old) + " -> " + std::to_string(value);
            if (value == old)
                return false;
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
            return true;
        }
        case Kind::Code: {
            if (sites.code.empty())
                return false;
            const ByteRange code = sites.code[below(static_cast<std::uint32_t>(sites.code.size()))];
            if (code.size() == 0)
                return false;
            // Any byte of the code, opcode or operand, gets a value from 0 to 255.
            const std::uint32_t at = code.start + below(code.size());
            const unsigned char value = static_cast<unsigned char>(below(256));
            change = "code byte at " + std::to_string(at) + " (offset " + std::to_string(at - code.start) + "): " +
                     std::to_string(bytes[at]) + " -> " + std::to_string(value);
            if (bytes[at] == value)
                return false;
            bytes[at] = value;
            return true;
        }
        case Kind::Count:
            break;
        }
        return false;
    }

private:
    static std::uint32_t u2(const ByteVector& bytes, std::uint32_t at) { return bytes[at] << 8 | bytes[at + 1]; }
    static bool setU2(ByteVector& bytes, std::uint32_t at, std::uint32_t value, std::string& change)
    {
        char text[64];
        // The value is masked to 16 bits for both the text and the comparison below.
        std::snprintf(text, sizeof text, "u2 at %u: %u -> %u", at, u2(bytes, at), value & 0xffff);
        change = text;
        if (u2(bytes, at) == (value & 0xffff))
            return false;
        bytes[at] = static_cast<unsigned char>(value >> 8);
        bytes[at + 1] = static_cast<unsigned char>(value);
        return true;
    }

    std::mt19937 m_random;
};

struct Verdict {
    bool parsed = false;
    bool format = false;
    bool code = false;
    // Once a format problem is seen, first holds the earliest one; until then it holds the first
    // code problem.
    std::string first; // the first problem or the parse error
};

// A class that does not parse counts as a format problem. Otherwise the class is checked against
// the hierarchy, including its types.
Verdict quillonVerdict(const ByteVector& bytes, ClassHierarchy& hierarchy)
{
    Verdict verdict;
    const ParseOutcome parsed = parseBytes(bytes);
    if (!parsed.ok()) {
        verdict.format = true;
        verdict.first = "parse: " + parsed.error;
        return verdict;
    }
    verdict.parsed = true;
    for (const Problem& problem : checkClassAndTypes(parsed.tree, hierarchy)) {
        // Unresolved problems judge neither format nor code, so they are skipped.
        if (problem.rule->level == ProblemLevel::Unresolved)
            continue;
        bool& seen = problem.rule->level == ProblemLevel::Format ? verdict.format : verdict.code;
        // Trace: a code problem sets first, then a format problem replaces it while format is
        // still false. After that, nothing replaces it.
        if (!verdict.format && !seen)
            verdict.first = problem.item + ": " + problem.text();
        seen = true;
    }
    return verdict;
}

struct KindCount {
    // Per kind: usable mutants, JVM format refusals, agreements, left-out mutants, code reports,
    // and verifier refusals that got no code problem.
    int mutants = 0, jvmFormat = 0, agreed = 0, leftOut = 0, verifierOnly = 0, codeReported = 0;
};

TEST(JvmReferenceTest, FormatProblemsAreExactlyTheClassesTheJvmRefusesToDefine)
{
    if (!haveJvm())
        GTEST_SKIP() << "no JDK was found when the tests were configured";
    std::vector<std::string> jars;
    for (const char* jar : kJars) {
        if (std::filesystem::exists(jar))
            jars.push_back(jar);
    }
    if (jars.empty())
        GTEST_SKIP() << "neither commons-lang3.jar nor guava.jar under /usr/share/java";

    // The same seeded generator also picks the classes, so changing the selection shifts every
    // change after it.
    Mutator mutator(20261214);
    std::vector<Mutant> mutants;
    std::map<std::string, ByteVector> all; // the jars' classes, for the hierarchy of the type checks
    for (const std::string& jar : jars) {
        std::vector<std::pair<std::string, ByteVector>> chosen;
        forEachZipClass(jar, [&](const std::string& name, const ByteVector& bytes) {
            // The entry name without its 6-byte ".class" suffix keys the hierarchy; every class is
            // kept, chosen or not.
            all.emplace(name.substr(0, name.size() - 6), bytes);
            // Picks about one class in twelve, up to kClassesPerJar, leaving out module-info and
            // classes of 40000 bytes or more.
            if (chosen.size() < kClassesPerJar && name.find("module-info") == std::string::npos && bytes.size() < 40000 &&
                mutator.below(12) == 0)
                chosen.emplace_back(name, bytes);
        });
        for (const auto& [name, bytes] : chosen) {
            const ParseOutcome parsed = parseBytes(bytes);
            ASSERT_TRUE(parsed.ok()) << name << ": " << parsed.error;
            // An unchanged class must report nothing, or its mutants would prove nothing.
            EXPECT_TRUE(checkClass(parsed.tree).empty()) << name << " reports a problem as it is";
            Sites sites;
            SiteCollector(parsed.tree, parsed.constantPool, sites);
            // The original goes in just before its mutants so the JVM's verdict on it decides
            // whether they count.
            mutants.push_back(Mutant{name, Kind::Count, "none", bytes, true});
            for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
                // Up to 4 × 16 = 64 tries for 16 changes, since a try fails when there is no site
                // or the bytes do not change.
                for (int n = 0, tries = 0; n < kMutantsPerKind && tries < 4 * kMutantsPerKind; ++tries) {
                    Mutant mutant{name, static_cast<Kind>(k), "", bytes, false};
                    if (mutator.mutate(mutant.kind, sites, mutant.bytes, mutant.change)) {
                        mutants.push_back(std::move(mutant));
                        ++n;
                    }
                }
            }
        }
    }

    std::vector<ByteVector> classes;
    for (const Mutant& mutant : mutants)
        classes.push_back(mutant.bytes);
    std::string error;
    // One JVM process judges every class, with the jars available to it. The verdicts are read
    // index for index against mutants.
    const std::vector<JvmVerdict> verdicts = askJvm(classes, jars, error);
    JarsAndJdkHierarchy hierarchy(all, jvmHome());
    ASSERT_FALSE(verdicts.empty()) << error;

    // A class whose original the JVM does not define and link (a super
    // class outside the jars) says nothing about its mutants.
    std::set<std::string> usable;
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        if (mutants[i].original && verdicts[i].kind == JvmVerdict::Defined)
            usable.insert(mutants[i].className);
    }

    std::map<Kind, KindCount> counts;
    int mismatches = 0;
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        const Mutant& mutant = mutants[i];
        // Originals, and mutants of classes the JVM would not define, count nowhere.
        if (mutant.original || !usable.count(mutant.className))
            continue;
        const JvmVerdict& jvm = verdicts[i];
        KindCount& count = counts[mutant.kind];
        ++count.mutants;
        // Refusals for other reasons, and missing verdicts, are left out but still counted as
        // mutants.
        if (jvm.kind == JvmVerdict::Other || jvm.kind == JvmVerdict::Missing) {
            ++count.leftOut;
            continue;
        }
        const Verdict ours = quillonVerdict(mutant.bytes, hierarchy);
        // ClassFormatError when it defines the class, or from the verifier
        // when it links it (an exception table it cannot read).
        const bool jvmFormat = jvm.kind == JvmVerdict::Format || jvm.kind == JvmVerdict::LinkFormat;
        count.jvmFormat += jvmFormat;
        bool agrees = ours.format == jvmFormat;
        // If neither side sees a format fault and a code problem is reported, a JVM refusal for
        // another reason at link time leaves the mutant out. Otherwise only a verifier refusal
        // agrees.
        if (agrees && !ours.format && ours.code) {
            ++count.codeReported;
            if (jvm.kind == JvmVerdict::LinkedOther) {
                ++count.leftOut;
                continue;
            }
            agrees = jvm.kind == JvmVerdict::Verify;
        }
        // Every class the verifier refuses must show a code problem too.
        if (agrees && jvm.kind == JvmVerdict::Verify && !ours.code) {
            ++count.verifierOnly;
            agrees = false;
        }
        if (agrees) {
            ++count.agreed;
            continue;
        }
        ++mismatches;
        ADD_FAILURE() << mutant.className << " [" << kindName(mutant.kind) << "] " << mutant.change << "\n  JVM: "
                      << verdictName(jvm.kind) << " " << jvm.text << "\n  Quillon: "
                      << (ours.format ? "format" : ours.code ? "code" : "no problem") << " " << ours.first;
    }

    std::cout << "kind        mutants  JVM-format  agreed  left-out  code-reported  verifier-only\n";
    KindCount total;
    for (const auto& [kind, count] : counts) {
        std::printf("%-11s %7d  %10d  %6d  %8d  %13d  %13d\n", kindName(kind), count.mutants, count.jvmFormat,
                    count.agreed, count.leftOut, count.codeReported, count.verifierOnly);
        total.mutants += count.mutants;
        total.jvmFormat += count.jvmFormat;
        total.agreed += count.agreed;
        total.leftOut += count.leftOut;
        total.codeReported += count.codeReported;
        total.verifierOnly += count.verifierOnly;
    }
    std::printf("%-11s %7d  %10d  %6d  %8d  %13d  %13d\n", "all", total.mutants, total.jvmFormat, total.agreed,
                total.leftOut, total.codeReported, total.verifierOnly);
    std::cout << usable.size() << " classes used; " << mismatches << " disagreements\n";
    // Two jars of 30 classes, 6 kinds and 16 changes give up to 5760 mutants. The count includes
    // left-out ones, and 1000 or fewer means too little was judged.
    EXPECT_GT(total.mutants, 1000);
}

} // namespace

namespace {

// Every class of the machine's jars and of java.base reports no problem. A
// class that does report one fails the test unless the JVM refuses it too
// (asked when a JDK is present); module-info defines no class.
TEST(FormatCorpusTest, RealClassesReportNoProblem)
{
    // The archives come from the jars under /usr/share/java and the java.base module, as the skip
    // message says.
    const std::vector<std::string> archives = corpusArchives();
    if (archives.empty())
        GTEST_SKIP() << "no jars under /usr/share/java and no java.base module";
    struct Reported {
        std::string archive, name, first;
        ByteVector bytes;
    };
    std::vector<Reported> reported;
    std::size_t classes = 0;
    for (const std::string& archive : archives) {
        forEachZipClass(archive, [&](const std::string& name, const ByteVector& bytes) {
            if (name.find("module-info.class") != std::string::npos)
                return;
            const ParseOutcome parsed = parseBytes(bytes);
            if (!parsed.ok())
                return; // what does not parse is the parser's corpus tests' business
            ++classes;
            // Only the first problem of each class is kept, for the failure message.
            const std::vector<Problem> problems = checkClass(parsed.tree);
            if (!problems.empty())
                reported.push_back({archive, name, problems[0].item + ": " + problems[0].text(), bytes});
        });
    }
    std::vector<JvmVerdict> verdicts;
    // The JVM is asked only when something was reported. Without a JVM, every reported class
    // fails.
    if (!reported.empty() && haveJvm()) {
        std::vector<ByteVector> bytes;
        for (const Reported& each : reported)
            bytes.push_back(each.bytes);
        std::string error;
        // No extra class path is given, so each class is judged on its own.
        verdicts = askJvm(bytes, {}, error);
    }
    for (std::size_t i = 0; i < reported.size(); ++i) {
        // Only a Format or Verify verdict excuses a reported class; any other verdict, or none,
        // fails the test.
        const bool refused = i < verdicts.size() &&
                             (verdicts[i].kind == JvmVerdict::Format || verdicts[i].kind == JvmVerdict::Verify);
        if (!refused)
            ADD_FAILURE() << reported[i].archive << ": " << reported[i].name << ": " << reported[i].first;
    }
    std::cout << classes << " classes of " << archives.size() << " archives checked, " << reported.size()
              << " reported a problem\n";
}

} // namespace
