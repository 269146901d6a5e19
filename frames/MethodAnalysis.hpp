// The frame engine's one entry point: the frames of a method's code, and
// what is wrong with them, as the JVM's verifier would find it.
//
//   - Type checking (JVMS §4.10.1) for class files of version 50 and
//     later: every instruction is checked with the frame before it, each
//     frame the StackMapTable declares replaces the computed one, and each
//     branch and exception handler must match the declared frame at its
//     target. A version-50 class whose check fails is then inferred, as
//     the JVM falls back to its older verifier.
//   - Type inference (§4.10.2) for older class files, or on request: the
//     frames are computed by data flow, merging at every join; jsr and ret
//     subroutines return to each caller with the locals they set.
//
// The class hierarchy is asked through TypeRelations; a class it cannot
// find makes the answer Unresolved, never a guess.
//
// For a tool that writes code (the assembler), `computeFrames` infers the
// frames of any method and says how deep its stack goes; the frames at the
// instructions that need a StackMapTable entry are those at
// `frameTargets`.
#ifndef QUILLON_FRAMES_METHODANALYSIS_HPP
#define QUILLON_FRAMES_METHODANALYSIS_HPP

#include "Disassembler.hpp"
#include "StackMapTable.hpp"
#include "TypeProblem.hpp"
#include "TypeRelations.hpp"

#include <optional>
#include <vector>

enum class AnalysisMode : std::uint8_t {
    AsTheJvm,  // check against the StackMapTable from version 50 (inferring a version-50 class that fails), infer before
    Check,     // check against the StackMapTable whatever the version
    Infer,     // infer whatever the version (StackMapTable ignored)
};

struct MethodAnalysis {
    bool ok = true;
    TypeProblem problem; // when !ok
    bool inferred = false; // the frames were inferred rather than checked
    std::vector<Instruction> instructions;
    // The frame before each instruction (by its index in `instructions`),
    // when asked to record them; empty where no path reaches it (inference)
    // or where checking stopped.
    std::vector<std::optional<Frame>> before;
    // The frames the StackMapTable declares (when it was read).
    std::vector<DeclaredFrame> declared;
    // The deepest stack and the highest local used, in slots.
    std::uint16_t maxStack = 0, maxLocals = 0;
};

// Analyses one method. `record` keeps the frame before each instruction;
// without it only the verdict is kept, and each frame is let go once the
// next one is made. Code that does not decode gives ok with no frames:
// that is a static problem of the code, reported by the format checks.
MethodAnalysis analyseMethod(const MethodCode& method, TypeRelations& relations, AnalysisMode mode,
                             bool record = false);

// The frames of a method as inference computes them, recorded: the
// assembler's call. The method's own max_stack and max_locals are not read;
// what the code needs comes out in `maxStack` and `maxLocals`.
MethodAnalysis computeFrames(const MethodCode& method, TypeRelations& relations);

// What a person looking at a method's frames wants beside its code: the
// JVM's verdict, the frame data flow brings to each instruction
// (inference, whatever the version), and where the StackMapTable declares
// a frame, that frame (class files of version 50 and later).
struct MethodFrames {
    MethodAnalysis verdict; // as the JVM checks the method (AnalysisMode::AsTheJvm)
    std::vector<Instruction> instructions;
    std::vector<std::optional<Frame>> computed; // by instruction; empty where no path reaches or inference stopped
    std::vector<std::optional<Frame>> declared; // by instruction; empty where the StackMapTable declares none
    bool inferenceStopped = false;              // inference met a problem of its own (computed stops there)
    TypeProblem inferenceProblem;
};
MethodFrames methodFrames(const MethodCode& method, TypeRelations& relations);

// The offsets of the instructions a StackMapTable must declare a frame
// for: branch and switch targets, exception handlers, and each instruction
// that follows an unconditional transfer (goto, return, athrow, switch).
std::vector<std::uint32_t> frameTargets(const std::vector<Instruction>& instructions,
                                        const std::vector<HandlerEntry>& handlers);

#endif
