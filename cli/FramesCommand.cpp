/*
 * Prints, for a chosen class, each method with code as javap -c lists it, with the frame the
 * inference computes before each instruction and the StackMapTable's frame where one is declared,
 * then the verifier's verdict. runFrames takes --jdk out of the arguments, loads the class, and
 * builds a type hierarchy from the open files and the JDK with the class itself added. It then
 * hands each matching method to writeMethod, which calls methodFrames. All methods share one
 * TypeRelations and one TypeNames. The exit code is success only when every listed method
 * verifies.
 */
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "LabelEscaping.hpp"
#include "OpenClassHierarchy.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Declarations.hpp"
#include "JavapClassListing.hpp"
#include "JavapCode.hpp"
#include "MethodAnalysis.hpp"
#include "OpenFiles.hpp"

#include <iostream>

using T = ClassFileTokenTypes;

namespace {

// This is the message for a missing CLASS as well as for a wrong count of words.
const char* const kUsage = "frames takes [--jdk JAVA_HOME] FILE... CLASS [METHOD]";

// The frame line before an instruction: what the data flow brings there.
void writeFrame(std::ostream& out, const char* label, const Frame& frame, const TypeNames& names)
{
    // The marker shows a frame in which this is still uninitialized, as it is in a constructor
    // before its super or this call.
    out << "           " << label << (frame.thisUninitialized ? " (flagThisUninit)" : "") << ": locals "
        << localsText(frame, names) << " stack " << stackText(frame, names) << "\n";
}

// One method: each instruction as javap -c lists it, after the frame
// inference computes before it and, where the StackMapTable declares one,
// the declared frame; then the JVM's verdict.
bool writeMethod(std::ostream& out, const ClassMethod& method, const TreeCodePool& pool, TypeRelations& relations)
{
    const MethodFrames frames = methodFrames(method.code, relations);
    const TypeNames& names = relations.names();
    const MethodAnalysis& verdict = frames.verdict;
    out << "    Code: " << (verdict.inferred ? "types inferred" : "checked against the StackMapTable") << "\n";
    const PoolComment comment = [&pool](std::uint32_t index) { return pool.view().instructionComment(index); };
    // The declared and computed frames are looked up by the same index as instructions, so entry i
    // of each belongs to instruction i.
    for (std::size_t i = 0; i < frames.instructions.size(); ++i) {
        if (frames.declared[i])
            writeFrame(out, "stack map", *frames.declared[i], names);
        // A missing computed frame has two causes: the inference stopped at an earlier
        // instruction, or no path reaches this one.
        if (frames.computed[i])
            writeFrame(out, "frame", *frames.computed[i], names);
        else
            out << "           frame: " << (frames.inferenceStopped ? "(inference stopped before)" : "(not reached)")
                << "\n";
        out << escapeLabel(javapInstruction(frames.instructions[i], comment, 4)) << "\n";
    }
    // No instructions from code of nonzero length means the bytes did not decode, so the lines
    // above say nothing about them.
    if (frames.instructions.empty() && method.code.codeLength > 0)
        out << "      (the code does not decode; see quillon-cli verify)\n";
    // An Unresolved problem, such as a type the hierarchy cannot settle, is reported as undecided
    // rather than refused.
    if (verdict.ok)
        out << "    verified\n";
    else
        out << "    " << (verdict.problem.level == TypeProblem::Level::Unresolved ? "undecided" : "refused") << " at "
            << verdict.problem.bci << ": " << escapeLabel(verdict.problem.text(names)) << "\n";
    return verdict.ok;
}

} // namespace

// Prints the code of CLASS's methods (or of METHOD) with the frame before
// each instruction.
int runFrames(const Arguments& args)
{
    std::string jdk;
    Arguments rest;
    // --jdk and its value are taken out wherever they stand, so FILE, CLASS and METHOD are split
    // from what remains.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--jdk") {
            if (i + 1 >= args.size())
                throw UsageError{"--jdk needs a value"};
            jdk = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    const FilesAndRest split = splitFilesAndRest(rest, 2, kUsage);
    if (split.rest.empty())
        throw UsageError{kUsage};
    const ListedClassRef ref = chooseOpenClass(split.files, split.rest.front());
    const LoadOutcome loaded = loadOpenClass(ref);
    if (!loaded.tree) {
        std::cerr << "quillon-cli frames: " << shownClassName(ref) << ": " << failureText(loaded) << "\n";
        return kExitFailures;
    }
    OpenClassHierarchies hierarchies(jdk);
    // A JDK that cannot be used is only reported, and the listing goes on without its classes.
    if (!hierarchies.jdkProblem().empty())
        std::cerr << "quillon-cli frames: " << hierarchies.jdkProblem() << "\n";
    // The loaded class is added over the open files' hierarchy, so its own supertypes and flags
    // are known even when they differ from the listed copy.
    HierarchyClass self;
    hierarchyClassOfTree(loaded.tree, self);
    HierarchyWithClass hierarchy(hierarchies.forClass(ref), self);
    TypeNames names;
    TypeRelations relations(hierarchy, names);
    const TreeCodePool pool(loaded.tree);
    // With no METHOD given, the selector is built from an empty string.
    const MethodSelector selector(split.rest.size() == 2 ? split.rest.back() : std::string());
    const bool isInterface = self.isInterface();

    std::cout << shownClassName(ref) << "\n";
    std::size_t listed = 0;
    bool allVerified = true;
    for (const ClassMethod& method : methodsWithCode(loaded.tree, pool)) {
        if (!selector.matches(method.code.name, method.code.descriptor))
            continue;
        // A blank line goes between methods, never before the first.
        if (listed++)
            std::cout << "\n";
        std::cout << "  " << escapeLabel(methodDeclaration(method.info, pool.view(), isInterface)) << ";\n";
        // Each method is printed even after one fails, and once any fails the result stays false.
        allVerified &= writeMethod(std::cout, method, pool, relations);
    }
    if (listed == 0) {
        std::cerr << "quillon-cli frames: " << shownClassName(ref) << " has no method with code"
                  << (selector.all() ? "" : " called " + split.rest.back()) << "\n";
        return kExitFailures;
    }
    return allVerified ? kExitOk : kExitFailures;
}
