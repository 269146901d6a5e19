// The JVM as the judge of the type checks: classes of real jars changed in
// their code so that the file stays well formed (a load, store or return
// of another type, an instruction made nop, a checkcast or ldc naming
// another constant, a StackMapTable entry naming another class), and the
// same on the classes taken back to version 49 without their
// StackMapTables (which the JVM then checks by inference). One JVM process
// defines and links them all; a code problem must be reported exactly
// when it throws VerifyError, in its method and (where it says) at its bci.
#include "JvmVerdicts.hpp"
#include "ParseBytes.hpp"
#include "ZipClasses.hpp"

#include "ClassEdit.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Disassembler.hpp"
#include "MethodCode.hpp"
#include "TypeChecks.hpp"
#include "VerifyErrorText.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

using T = ClassFileTokenTypes;

namespace {

// Only the jars that exist are used, and the test is skipped when neither does.
const char* const kJars[] = {"/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar"};
// Upper bound on the classes chosen from each jar; the choice is random, so fewer may be taken.
constexpr std::size_t kClassesPerJar = 40;
// Mutants wanted per kind for each class variant; each kind gets at most four times as many tries.
constexpr int kMutantsPerKind = 6;

// Count marks the baseline (unchanged) mutants and bounds the kind loops; it has no name below.
enum class Kind { Load, Store, Return, Nop, Checkcast, Ldc, StackMap, Count };
// Gives the label of a kind for the summary and failure lines, and old picks the labels of the
// version 49 variants. kind must be below Count, since each array holds seven names.
const char* kindName(Kind kind, bool old)
{
    static const char* const names[] = {"load", "store", "return", "nop", "checkcast", "ldc", "stackmap"};
    static const char* const oldNames[] = {"49 load", "49 store", "49 return", "49 nop", "49 checkcast", "49 ldc", "49 stackmap"};
    return (old ? oldNames : names)[static_cast<int>(kind)];
}

// One class sent to the JVM and checked by us; its position in the mutants vector is also its
// position in the JVM's verdicts.
struct Mutant {
    std::string className;
    Kind kind = Kind::Count;
    bool old = false;       // taken back to version 49 without StackMapTables
    bool original = false;  // not changed: the baseline of its class
    // A printable account of the edit, such as the bci and both opcodes; "none" for a baseline.
    std::string change;
    // The whole class file, edited in place in a copy of its baseline.
    ByteVector bytes;
};

// Reads a big-endian u2 at a class-file offset; at + 1 must lie inside bytes.
std::uint32_t u2(const ByteVector& bytes, std::uint32_t at) { return bytes[at] << 8 | bytes[at + 1]; }

// Writes the low 16 bits of value big-endian, the order in which class files store u2 items.
void setU2(ByteVector& bytes, std::uint32_t at, std::uint32_t value)
{
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
}

// Where a class's code can be changed.
struct CodeSites {
    struct At {
        // Offsets are absolute, so mutate can write straight into a copy of the class bytes.
        std::uint32_t offset; // in the class file
        Instruction in;
    };
    // all holds every non-wide instruction, for the nop kind; the other lists are the subsets that
    // each kind edits.
    std::vector<At> loads, stores, returns, all, checkcasts, ldcs;
    std::vector<std::uint32_t> stackMapClasses; // offsets of the u2 class index of Object entries
    // classEntries are the pool indexes a checkcast or StackMapTable entry may be pointed at.
    // oneSlotConstants are those an ldc or ldc_w may load (class, string, int, float).
    std::vector<std::uint32_t> classEntries, oneSlotConstants; // pool indexes
};

// Walks the frames of one StackMapTable body and records, for each Object type (tag 7), the
// class-file offset of its u2 pool index. base is the class-file offset of raw[0].
void collectStackMapClasses(const std::vector<unsigned char>& raw, std::uint32_t base, std::vector<std::uint32_t>& into)
{
    std::size_t at = 0;
    // Past the end this yields -1, which no branch below matches, so a truncated table ends
    // without reading out of bounds.
    auto u1 = [&]() -> int { return at < raw.size() ? raw[at++] : -1; };
    auto skip2 = [&] { at += 2; };
    // Reads one verification_type_info: tags 7 (Object) and 8 (Uninitialized) carry a u2 after the
    // tag, the others carry nothing. The offset recorded is that of the u2, just after the tag.
    auto type = [&] {
        const int tag = u1();
        if (tag == 7 && at + 2 <= raw.size())
            into.push_back(base + static_cast<std::uint32_t>(at));
        if (tag == 7 || tag == 8)
            skip2();
    };
    if (raw.size() < 2)
        return;
    const std::uint32_t frames = raw[0] << 8 | raw[1];
    at = 2;
    // Frame types 0 to 63 carry nothing after their type byte, so they fall through every branch.
    for (std::uint32_t f = 0; f < frames && at < raw.size(); ++f) {
        const int frameType = u1();
        // same_locals_1_stack_item: one stack type and no offset delta.
        if (frameType >= 64 && frameType < 128) {
            type();
        } else if (frameType == 247) {
            skip2();
            type();
        } else if (frameType >= 248 && frameType <= 251) {
            skip2();
        } else if (frameType >= 252 && frameType <= 254) {
            skip2();
            for (int i = 0; i < frameType - 251; ++i)
                type();
        } else if (frameType == 255) {
            skip2();
            const std::uint32_t locals = at + 2 <= raw.size() ? (raw[at] << 8 | raw[at + 1]) : 0;
            skip2();
            for (std::uint32_t i = 0; i < locals; ++i)
                type();
            const std::uint32_t stack = at + 2 <= raw.size() ? (raw[at] << 8 | raw[at + 1]) : 0;
            skip2();
            for (std::uint32_t i = 0; i < stack; ++i)
                type();
        }
    }
}

// Gathers the editable places of a parsed class: pool indexes from the constant pool, instruction
// offsets from each method's code, and Object entries from each Code attribute's StackMapTable.
CodeSites codeSites(const ParseOutcome& parsed)
{
    CodeSites sites;
    // Index 0 of the pool is unused; empty slots give type 0 and match nothing.
    for (std::size_t index = 1; index < parsed.constantPool.size(); ++index) {
        const RefAST& entry = parsed.constantPool[index];
        const int type = entry ? entry->getType() : 0;
        if (type == T::CONSTANT_CLASS)
            sites.classEntries.push_back(static_cast<std::uint32_t>(index));
        if (type == T::CONSTANT_CLASS || type == T::CONSTANT_STRING || type == T::CONSTANT_INTEGER ||
            type == T::CONSTANT_FLOAT)
            sites.oneSlotConstants.push_back(static_cast<std::uint32_t>(index));
    }
    const TreeCodePool pool(parsed.tree);
    for (const ClassMethod& method : methodsWithCode(parsed.tree, pool)) {
        // The class-file offset of the method's first code byte; adding an instruction's bci gives
        // its offset in the file.
        const std::uint32_t base = static_cast<const ValueAST*>(method.codeBytes.get())->byteRange().start;
        const Disassembly code = disassemble(method.code.code, method.code.codeLength);
        for (const Instruction& in : code.instructions) {
            const CodeSites::At at{base + in.offset, in};
            const std::uint8_t op = in.opcode;
            // Wide instructions are left out of every list, so no kind edits them.
            if (in.wide)
                continue;
            sites.all.push_back(at);
            // iload to aload_3: the loads, both with and without an index byte.
            if ((op >= 0x15 && op <= 0x2d))
                sites.loads.push_back(at);
            else if (op >= 0x36 && op <= 0x4e)
                sites.stores.push_back(at);
            else if (op >= 0xac && op <= 0xb1)
                sites.returns.push_back(at);
            else if (op == 0xc0)
                sites.checkcasts.push_back(at);
            else if (op == 0x12 || op == 0x13)
                sites.ldcs.push_back(at);
        }
        // The StackMapTable is found among the attributes of each method's Code attribute and is
        // read from its raw bytes.
        for (const AttributeNode& attribute :
             attributesUnder(childOfType(method.info, T::METHOD_ATTRIBUTES))) {
            if (!attribute.kind || attribute.kind->getType() != T::ATTR_CODE)
                continue;
            for (const AttributeNode& inner : attributesUnder(childOfType(attribute.kind, T::DEBUG_ATTRIBUTES)))
                if (inner.raw && inner.unknownName == "StackMapTable")
                    collectStackMapClasses(*inner.raw, static_cast<const ValueAST*>(inner.kind.get())->byteRange().start,
                                           sites.stackMapClasses);
        }
    }
    return sites;
}

// Draws every random choice of the test from one mt19937 with a fixed seed, so each run chooses
// the same classes and makes the same edits.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}
    // Returns a number in [0, bound), or 0 when bound is 0.
    std::uint32_t below(std::size_t bound)
    {
        return bound ? static_cast<std::uint32_t>(m_random() % bound) : 0;
    }
    // from must not be empty, because below(0) gives 0 and from[0] would then be out of range;
    // every caller checks first.
    template <class T>
    const T& pick(const std::vector<T>& from)
    {
        return from[below(from.size())];
    }

    // An opcode of the same family (load, store, return) for another type:
    // the same local (the _N forms keep their N).
    std::uint8_t otherType(std::uint8_t op)
    {
        // Splits op into a type slot k and a remainder rest, draws another slot from the count - 1
        // slots that are not k, and rebuilds the opcode. Example: 0x1c (iload_2) among the _N
        // loads gives k 0 and rest 2; a draw of 0 becomes 1, giving 0x1a + 4 + 2 = 0x20 (lload_2).
        auto within = [&](std::uint8_t first, std::uint8_t count, std::uint8_t stride) {
            const std::uint8_t k = static_cast<std::uint8_t>((op - first) / stride), rest = static_cast<std::uint8_t>((op - first) % stride);
            std::uint8_t other = static_cast<std::uint8_t>(below(count - 1));
            if (other >= k)
                ++other;
            return static_cast<std::uint8_t>(first + other * stride + rest);
        };
        // Index forms: one opcode per type, so the stride is 1.
        if (op >= 0x15 && op <= 0x19) return within(0x15, 5, 1);
        // _N forms: four opcodes per type, so the stride is 4 and rest keeps N.
        if (op >= 0x1a && op <= 0x2d) return within(0x1a, 5, 4);
        if (op >= 0x36 && op <= 0x3a) return within(0x36, 5, 1);
        if (op >= 0x3b && op <= 0x4e) return within(0x3b, 5, 4);
        // Any other op is taken as a return: 0xac to 0xb1, six of them including the void return.
        return within(0xac, 6, 1); // the returns
    }

    // Applies one random edit of the given kind to bytes and describes it in change. On false,
    // bytes and change are untouched and the caller may try again. That happens when the class has
    // no site for the kind or when the draw would change nothing.
    bool mutate(Kind kind, const CodeSites& sites, ByteVector& bytes, std::string& change)
    {
        // snprintf cuts a longer description to fit the buffer.
        char text[96];
        switch (kind) {
        case Kind::Load:
        case Kind::Store:
        case Kind::Return: {
            const auto& from = kind == Kind::Load ? sites.loads : kind == Kind::Store ? sites.stores : sites.returns;
            if (from.empty())
                return false;
            const CodeSites::At& at = pick(from);
            const std::uint8_t op = otherType(at.in.opcode);
            std::snprintf(text, sizeof text, "bci %u: opcode 0x%02x -> 0x%02x", at.in.offset, at.in.opcode, op);
            // Only the opcode byte changes, so the operand (a local index, or none) and the length
            // stay as they were.
            bytes[at.offset] = op;
            break;
        }
        case Kind::Nop: {
            if (sites.all.empty())
                return false;
            const CodeSites::At& at = pick(sites.all);
            std::snprintf(text, sizeof text, "bci %u: %s made nop", at.in.offset, at.in.mnemonic().c_str());
            // Every byte of the instruction, operands included, becomes 0x00 (nop), so the code
            // keeps its length and the later bcis stay where they were.
            for (std::uint32_t i = 0; i < at.in.length; ++i)
                bytes[at.offset + i] = 0;
            break;
        }
        case Kind::Checkcast:
        case Kind::Ldc: {
            const auto& from = kind == Kind::Checkcast ? sites.checkcasts : sites.ldcs;
            const auto& values = kind == Kind::Checkcast ? sites.classEntries : sites.oneSlotConstants;
            // At least two values are needed for a different one to exist.
            if (from.empty() || values.size() < 2)
                return false;
            const CodeSites::At& at = pick(from);
            const std::uint32_t value = pick(values);
            // A draw equal to the current index changes nothing, and ldc has a one-byte index, so
            // it can only name entries up to 255.
            if (value == at.in.poolIndex || (at.in.opcode == 0x12 && value > 255))
                return false;
            std::snprintf(text, sizeof text, "bci %u: %s #%u -> #%u", at.in.offset, at.in.mnemonic().c_str(),
                          at.in.poolIndex, value);
            // ldc gets one byte; ldc_w and checkcast get a u2.
            if (at.in.opcode == 0x12)
                bytes[at.offset + 1] = static_cast<unsigned char>(value);
            else
                setU2(bytes, at.offset + 1, value);
            break;
        }
        case Kind::StackMap: {
            if (sites.stackMapClasses.empty() || sites.classEntries.size() < 2)
                return false;
            const std::uint32_t at = pick(sites.stackMapClasses);
            const std::uint32_t value = pick(sites.classEntries);
            // The same class index would leave the entry unchanged.
            if (value == u2(bytes, at))
                return false;
            std::snprintf(text, sizeof text, "StackMapTable u2 at %u: #%u -> #%u", at, u2(bytes, at), value);
            setU2(bytes, at, value);
            break;
        }
        // Count has no edit.
        case Kind::Count:
            return false;
        }
        change = text;
        return true;
    }

private:
    std::mt19937 m_random;
};

// Our checks' verdict on one class, grouped by problem level.
struct Ours {
    bool format = false, code = false, unresolved = false;
    // These point into problems, so problems must not be changed once they are filled in.
    std::vector<const Problem*> codeProblems;
    std::vector<Problem> problems;
    // The text of the first problem, or of the parse error, for messages.
    std::string first;
    // Problem::method indexes this list, so our method can be compared with the one the JVM names.
    std::vector<std::string> methods; // "name(descriptor)" by method number
};

// Parses the bytes and runs checkClassAndTypes against hierarchy; a parse failure counts as a
// format problem and ends the check there.
Ours ourVerdict(const ByteVector& bytes, ClassHierarchy& hierarchy)
{
    Ours ours;
    const ParseOutcome parsed = parseBytes(bytes);
    if (!parsed.ok()) {
        ours.format = true;
        ours.first = "parse: " + parsed.error;
        return ours;
    }
    ours.problems = checkClassAndTypes(parsed.tree, hierarchy);
    for (const Problem& problem : ours.problems) {
        // Only the first problem, of any level, fills first.
        if (ours.first.empty())
            ours.first = problem.item + ": " + problem.text();
        ours.format |= problem.rule->level == ProblemLevel::Format;
        ours.unresolved |= problem.rule->level == ProblemLevel::Unresolved;
        if (problem.rule->level == ProblemLevel::Code) {
            ours.code = true;
            ours.codeProblems.push_back(&problem);
        }
    }
    const TreeCodePool pool(parsed.tree);
    const ClassNodes nodes(parsed.tree);
    // Method names are read in method_info order, so position n holds method number n.
    for (const RefAST& info : childrenOfType(nodes.methods, T::METHOD_INFO)) {
        const MemberNodes member(info);
        std::string name, descriptor;
        pool.view().utf8At(member.nameIndex, name);
        pool.view().utf8At(member.descriptorIndex, descriptor);
        ours.methods.push_back(name + descriptor);
    }
    return ours;
}

// Totals for one (kind, version) row of the summary table.
struct KindCount {
    int mutants = 0, verifyErrors = 0, agreed = 0, located = 0, falseAlarms = 0, missed = 0, unresolved = 0, leftOut = 0;
};

// Builds mutants from random classes of the jars, gets the JVM's verdict on each in one run, and
// compares ours with it. A JVM format error needs a format problem of ours, a VerifyError needs a
// code problem, and a class the JVM defines needs neither.
TEST(JvmTypeCheckTest, CodeProblemsAreExactlyTheClassesTheJvmRefusesToVerify)
{
    if (!haveJvm())
        GTEST_SKIP() << "no JDK was found when the tests were configured";
    std::vector<std::string> jars;
    for (const char* jar : kJars)
        if (std::filesystem::exists(jar))
            jars.push_back(jar);
    if (jars.empty())
        GTEST_SKIP() << "neither commons-lang3.jar nor guava.jar under /usr/share/java";
    std::map<std::string, ByteVector> classes;
    std::map<std::string, std::vector<std::string>> byJar;
    for (const std::string& jar : jars)
        forEachZipClass(jar, [&](const std::string& entry, const ByteVector& bytes) {
            // Zip entry names end in ".class" (6 characters); the rest is the internal name used
            // as the key.
            const std::string name = entry.substr(0, entry.size() - 6);
            // A class found in both jars stays with the first jar that has it.
            if (classes.emplace(name, bytes).second)
                byJar[jar].push_back(name);
        });
    // Resolves classes against the jar classes and the JDK of the tests.
    JarsAndJdkHierarchy hierarchy(classes, jvmHome());
    if (!hierarchy.jdkProblem().empty())
        GTEST_SKIP() << "the JDK of the tests cannot be read: " << hierarchy.jdkProblem();

    // The fixed seed keeps the chosen classes and edits the same from run to run.
    Mutator mutator(20260131);
    std::vector<Mutant> mutants;
    for (const std::string& jar : jars) {
        std::vector<std::string> chosen;
        for (const std::string& name : byJar[jar])
            if (chosen.size() < kClassesPerJar && name.find("module-info") == std::string::npos &&
                classes[name].size() < 40000 && mutator.below(10) == 0)
                chosen.push_back(name);
        for (const std::string& name : chosen) {
            // Each class is tried as it is and also taken back to version 49.
            for (const bool old : {false, true}) {
                ByteVector bytes = classes[name];
                if (old) {
                    // At version 49 and without StackMapTables, the JVM infers types instead of
                    // checking frames; a class that cannot be edited this way has no old variant.
                    const EditOutcome stripped = removeAttributesNamed(bytes, "StackMapTable");
                    const EditOutcome taken = stripped.done ? setClassVersion(stripped.bytes, 49, 0) : stripped;
                    if (!taken.done)
                        continue;
                    bytes = taken.bytes;
                }
                const ParseOutcome parsed = parseBytes(bytes);
                ASSERT_TRUE(parsed.ok()) << name << ": " << parsed.error;
                const CodeSites sites = codeSites(parsed);
                // The baseline goes in first, and its verdict decides below whether the class's
                // mutants count.
                mutants.push_back(Mutant{name, Kind::Count, old, true, "none", bytes});
                for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
                    // Old classes have no StackMapTable left to edit.
                    if (old && static_cast<Kind>(k) == Kind::StackMap)
                        continue;
                    // Up to six mutants of the kind within 24 tries; a class with no site for the
                    // kind gets none.
                    for (int n = 0, tries = 0; n < kMutantsPerKind && tries < 4 * kMutantsPerKind; ++tries) {
                        // Each mutant edits its own copy of the bytes.
                        Mutant mutant{name, static_cast<Kind>(k), old, false, "", bytes};
                        if (mutator.mutate(mutant.kind, sites, mutant.bytes, mutant.change)) {
                            mutants.push_back(std::move(mutant));
                            ++n;
                        }
                    }
                }
            }
        }
    }

    std::vector<ByteVector> all;
    for (const Mutant& mutant : mutants)
        all.push_back(mutant.bytes);
    std::string error;
    // One JVM process gets every class, in the order of mutants, with the jars as the path for
    // their references.
    const std::vector<JvmVerdict> verdicts = askJvm(all, jars, error);
    // askJvm returns either one verdict per class or none, with error set.
    ASSERT_FALSE(verdicts.empty()) << error;

    // A class whose original (at its version) the JVM does not define and
    // link says nothing about its mutants; nor does one we do not pass.
    std::set<std::pair<std::string, bool>> usable;
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        if (!mutants[i].original || verdicts[i].kind != JvmVerdict::Defined)
            continue;
        const Ours ours = ourVerdict(mutants[i].bytes, hierarchy);
        // A baseline the JVM accepts must pass our checks too; the class is recorded as usable
        // either way.
        EXPECT_TRUE(!ours.format && !ours.code && !ours.unresolved)
            << mutants[i].className << (mutants[i].old ? " (49)" : "") << " reports a problem as it is: " << ours.first;
        usable.insert({mutants[i].className, mutants[i].old});
    }

    // Keyed by kind and version, so the table has one row for each pair.
    std::map<std::pair<int, bool>, KindCount> counts;
    int disagreements = 0;
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        const Mutant& mutant = mutants[i];
        // Baselines are not counted, and neither are mutants of a class whose baseline the JVM did
        // not define.
        if (mutant.original || !usable.count({mutant.className, mutant.old}))
            continue;
        const JvmVerdict& jvm = verdicts[i];
        KindCount& count = counts[{static_cast<int>(mutant.kind), mutant.old}];
        ++count.mutants;
        // Verdicts that are none of acceptance, a format error or a VerifyError are counted but
        // not compared.
        if (jvm.kind == JvmVerdict::Other || jvm.kind == JvmVerdict::LinkedOther || jvm.kind == JvmVerdict::Missing) {
            ++count.leftOut;
            continue;
        }
        const Ours ours = ourVerdict(mutant.bytes, hierarchy);
        const bool jvmVerify = jvm.kind == JvmVerdict::Verify;
        const bool jvmFormat = jvm.kind == JvmVerdict::Format || jvm.kind == JvmVerdict::LinkFormat;
        count.verifyErrors += jvmVerify;
        bool agrees = false;
        // An unresolved reference on its own decides nothing, but agrees stays false, so the
        // mutant is still reported as a disagreement below.
        if (ours.unresolved && !ours.format && !ours.code) {
            ++count.unresolved;
        } else if (jvmFormat) {
            // Any format error of ours agrees with the JVM's, whether or not we also found code
            // problems.
            agrees = ours.format;
        } else if (jvmVerify) {
            // missed counts only when we saw no problem at all; a format problem here is a plain
            // disagreement instead.
            agrees = ours.code && !ours.format;
            if (!agrees && !ours.format)
                ++count.missed;
        } else {
            // Here the JVM defined and linked the class.
            agrees = !ours.format && !ours.code;
            if (ours.code)
                ++count.falseAlarms;
        }
        std::string where;
        if (agrees && jvmVerify) {
            // In the JVM's method, at its bci when it says one.
            const VerifyErrorReport report = parseVerifyErrorText(jvm.text);
            // Compared with the "name(descriptor)" strings in ours.methods.
            const std::string method = report.methodName + report.descriptor;
            bool located = false;
            for (const Problem* problem : ours.codeProblems) {
                const bool sameMethod = problem->method >= 0 &&
                                        static_cast<std::size_t>(problem->method) < ours.methods.size() &&
                                        ours.methods[static_cast<std::size_t>(problem->method)] == method;
                located |= sameMethod && (report.bci < 0 || problem->bci == report.bci);
            }
            count.located += located;
            // An agreement that is not located is printed, not failed.
            if (!located)
                where = "  (agreed, not located at " + method + " @" + std::to_string(report.bci) + ")";
        }
        if (agrees) {
            ++count.agreed;
            if (!where.empty())
                std::cout << mutant.className << " [" << kindName(mutant.kind, mutant.old) << "] " << mutant.change << where
                          << "\n  JVM: " << jvm.text.substr(0, 300) << "\n  Quillon: " << ours.first << "\n";
            continue;
        }
        ++disagreements;
        // The JVM text is cut to 400 characters; our side shows the first level set, in the order
        // format, code, unresolved.
        ADD_FAILURE() << mutant.className << " [" << kindName(mutant.kind, mutant.old) << "] " << mutant.change
                      << "\n  JVM: " << verdictName(jvm.kind) << " " << jvm.text.substr(0, 400) << "\n  Quillon: "
                      << (ours.format ? "format" : ours.code ? "code" : ours.unresolved ? "unresolved" : "no problem")
                      << " " << ours.first;
    }

    // The summary is written whether or not anything disagreed.
    std::cout << "kind          mutants  VerifyErrors  agreed  located  false-alarms  missed  unresolved  left-out\n";
    KindCount total;
    for (const auto& [key, count] : counts) {
        // counts is ordered by (kind, old), so rows come kind by kind, with each version 49 row
        // after the current one.
        std::printf("%-12s  %7d  %12d  %6d  %7d  %12d  %6d  %10d  %8d\n", kindName(static_cast<Kind>(key.first), key.second),
                    count.mutants, count.verifyErrors, count.agreed, count.located, count.falseAlarms, count.missed,
                    count.unresolved, count.leftOut);
        total.mutants += count.mutants;
        total.verifyErrors += count.verifyErrors;
        total.agreed += count.agreed;
        total.located += count.located;
        total.falseAlarms += count.falseAlarms;
        total.missed += count.missed;
        total.unresolved += count.unresolved;
        total.leftOut += count.leftOut;
    }
    std::printf("%-12s  %7d  %12d  %6d  %7d  %12d  %6d  %10d  %8d\n", "all", total.mutants, total.verifyErrors,
                total.agreed, total.located, total.falseAlarms, total.missed, total.unresolved, total.leftOut);
    std::cout << usable.size() << " classes used; " << disagreements << " disagreements\n";
    // Requires more than 100 VerifyErrors among the compared mutants, so that agreement is
    // measured on enough refusals.
    EXPECT_GT(total.verifyErrors, 100);
}

// Subroutines, which javac no longer writes: jsr and ret in hand-made
// classes of version 49, inferred by us and by the JVM's older verifier.
TEST(JvmTypeCheckTest, SubroutinesAreInferredAsTheJvmInfersThem)
{
    if (!haveJvm())
        GTEST_SKIP() << "no JDK was found when the tests were configured";
    // No jar classes are given; the hand-made classes reference only java/lang/Object.
    JarsAndJdkHierarchy hierarchy({}, jvmHome());
    if (!hierarchy.jdkProblem().empty())
        GTEST_SKIP() << "the JDK of the tests cannot be read: " << hierarchy.jdkProblem();
    // Each code is the body of one method, and shows names the case in messages.
    const struct {
        const char* shows;
        Bytes code; // of static int m(int), max_stack 2, max_locals 4
    } cases[] = {
        // jsr 6; iload_1; ireturn; nop; 6: astore_2; iconst_1; istore_1; ret 2
        {"a subroutine sets the local its caller reads", Bytes{0xa8, 0x00, 0x06, 0x1b, 0xac, 0x00, 0x4d, 0x04, 0x3c, 0xa9, 0x02}},
        {"a subroutine that does not set it", Bytes{0xa8, 0x00, 0x06, 0x1b, 0xac, 0x00, 0x4d, 0x00, 0x00, 0xa9, 0x02}},
        // local 1 an int at one call and null at the other; the subroutine
        // touches local 2 only, so each caller gets its own local 1 back
        {"each caller keeps the locals the subroutine leaves alone",
         Bytes{0x03, 0x3c, 0xa8, 0x00, 0x12, 0x1b, 0x57, 0x01, 0x4c, 0xa8, 0x00, 0x0b, 0x2b, 0x57, 0x03, 0xac, 0x00, 0x00,
               0x00, 0x00, 0x4d, 0xa9, 0x02}},
        // the same, the int read after the second call
        {"a local of the other caller read after the return",
         Bytes{0x03, 0x3c, 0xa8, 0x00, 0x12, 0x1b, 0x57, 0x01, 0x4c, 0xa8, 0x00, 0x0b, 0x1b, 0x57, 0x03, 0xac, 0x00, 0x00,
               0x00, 0x00, 0x4d, 0xa9, 0x02}},
        // iconst_0; istore_2; ret 2
        {"ret of an int", Bytes{0x03, 0x3d, 0xa9, 0x02}},
        // jsr 4; (3:) ireturn would need a value: iload_0; ireturn after the call
        {"a subroutine called twice in a row",
         Bytes{0xa8, 0x00, 0x09, 0xa8, 0x00, 0x06, 0x1a, 0xac, 0x00, 0x4d, 0xa9, 0x02}},
    };
    std::vector<ByteVector> classes;
    for (const auto& each : cases) {
        ClassFileBuilder b;
        // Version 49.0 has no StackMapTable, so both we and the JVM infer types, jsr and ret
        // included.
        b.version(0, 49).thisClass("s/S").superClass("java/lang/Object");
        Bytes info;
        // The Code attribute body: max_stack 2, max_locals 4, the code length and bytes, an empty
        // exception table and no attributes.
        info.u2(2).u2(4).u4(static_cast<std::uint32_t>(each.code.size())).raw(each.code).u2(0).u2(0);
        // 0x0009 is public static, matching static int m(int).
        b.addMethod(0x0009, "m", "(I)I", {b.attribute("Code", info)});
        classes.push_back(b.build());
    }
    std::string error;
    // No archives are passed, since the classes need nothing outside the JDK.
    const std::vector<JvmVerdict> verdicts = askJvm(classes, {}, error);
    ASSERT_EQ(verdicts.size(), classes.size()) << error;
    int refused = 0;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const Ours ours = ourVerdict(classes[i], hierarchy);
        const JvmVerdict& jvm = verdicts[i];
        // Any other verdict would show nothing about inference, so the test stops.
        ASSERT_TRUE(jvm.kind == JvmVerdict::Defined || jvm.kind == JvmVerdict::Verify)
            << cases[i].shows << ": " << verdictName(jvm.kind) << " " << jvm.text;
        refused += jvm.kind == JvmVerdict::Verify;
        // Our code problem must appear exactly when the JVM throws VerifyError.
        EXPECT_EQ(ours.code, jvm.kind == JvmVerdict::Verify)
            << cases[i].shows << "\n  JVM: " << verdictName(jvm.kind) << " " << jvm.text << "\n  Quillon: " << ours.first;
        EXPECT_FALSE(ours.format) << cases[i].shows << ": " << ours.first;
    }
    // At least one case must be refused, or the comparison tests only one side.
    EXPECT_GT(refused, 0);
}

} // namespace
