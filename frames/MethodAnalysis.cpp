/*
 * Runs the frame engine on one method: it decodes the code once, then either checks the code
 * against its StackMapTable or infers its frames, and a failed check of a version-50 class drops
 * into inference. computeFrames sizes a copy of the method so inference alone can run on it.
 * methodFrames runs the JVM-style verdict and a recorded inference side by side, then places the
 * declared frames beside them by instruction index. Each analysis builds its own InstructionRules
 * over the decoded instruction vector, which must stay in place while the rules live; the last
 * constructor argument says whether jsr and ret are accepted.
 */
#include "MethodAnalysis.hpp"

#include "Analyses.hpp"
#include "CodeFlow.hpp"
#include "MethodDescriptor.hpp"

#include <algorithm>
#include <set>

namespace {

constexpr std::uint16_t kFirstTypeCheckedVersion = 50; // Java 6: StackMapTable
constexpr std::uint16_t kLastFailoverVersion = 50;     // the JVM infers a version-50 class that fails its check

} // namespace

MethodAnalysis analyseMethod(const MethodCode& method, TypeRelations& relations, AnalysisMode mode, bool record)
{
    MethodAnalysis out;
    Disassembly decoded = disassemble(method.code, method.codeLength);
    // Without a pool, no instruction that names a constant can be resolved, so the method is left
    // with ok still true and no frames.
    if (decoded.faulted || !method.pool)
        return out; // a static problem of the code, reported by the format checks
    // Moved into `out` before any rules are built, because both InstructionRules below keep a
    // reference to this vector.
    out.instructions = std::move(decoded.instructions);

    // Check mode checks every version, and AsTheJvm checks only from version 50, so a version-49
    // class goes straight to inference; Infer never checks.
    const bool check = mode == AnalysisMode::Check ||
                       (mode == AnalysisMode::AsTheJvm && method.major >= kFirstTypeCheckedVersion);
    if (check) {
        InstructionRules rules(method, relations, out.instructions, false);
        out.ok = checkAgainstStackMap(method, rules, out, record);
        // Only a Verify-level problem falls back. A Format problem, such as a malformed
        // StackMapTable, stays the verdict even at version 50, and Check mode never falls back.
        const bool failover = !out.ok && mode == AnalysisMode::AsTheJvm && method.major <= kLastFailoverVersion &&
                              out.problem.level == TypeProblem::Level::Verify;
        if (!failover)
            return out;
        // The failed check's frames and sizes are dropped so inference starts empty; its problem
        // stays in `out` unless inference succeeds.
        out.before.clear();
        out.maxStack = out.maxLocals = 0;
    }
    InstructionRules rules(method, relations, out.instructions, true);
    out.inferred = true;
    out.ok = inferTypes(method, rules, out, record);
    // On success the failed check leaves no trace in the result.
    if (out.ok)
        out.problem = TypeProblem{};
    return out;
}

MethodAnalysis computeFrames(const MethodCode& method, TypeRelations& relations)
{
    // The frames are as wide as the locals the code and the parameters use.
    MethodCode sized = method;
    // Slot 0 holds this for an instance method. For example, an instance method (JD)V needs 1 + 2
    // + 2 = 5 locals before any instruction is looked at; a descriptor that does not parse counts
    // only this.
    std::uint32_t locals = method.isStatic() ? 0 : 1;
    MethodDescriptor descriptor;
    if (parseMethodDescriptorTypes(method.descriptor, descriptor))
        for (const std::string& parameter : descriptor.parameters)
            locals += parameter == "J" || parameter == "D" ? 2 : 1;
    const Disassembly decoded = disassemble(method.code, method.codeLength);
    for (const Instruction& in : decoded.instructions) {
        const std::uint8_t op = in.opcode;
        std::uint32_t used = 0;
        // An instruction with an explicit local operand uses its index plus its width, and the
        // four opcodes listed take two slots. In the two ranges after it, the local is in the
        // opcode itself: the index is the offset into the range modulo 4, and the marked runs add
        // 2. For example, 0x1d gives (0x1d - 0x1a) % 4 + 1 = 4 slots.
        if (in.info->layout == OperandLayout::Local || in.info->layout == OperandLayout::LocalIncrement)
            used = in.local + ((op == 0x16 || op == 0x18 || op == 0x37 || op == 0x39) ? 2 : 1);
        else if (op >= 0x1a && op <= 0x2d)
            used = (op - 0x1au) % 4u + ((op >= 0x1e && op <= 0x21) || (op >= 0x26 && op <= 0x29) ? 2 : 1);
        else if (op >= 0x3b && op <= 0x4e)
            used = (op - 0x3bu) % 4u + ((op >= 0x3f && op <= 0x42) || (op >= 0x47 && op <= 0x4a) ? 2 : 1);
        locals = std::max(locals, used);
    }
    // Clamped to the 16-bit field. max_stack is set to its ceiling so the method's own value does
    // not limit inference, and the StackMapTable is cleared because Infer mode does not read it.
    sized.maxLocals = static_cast<std::uint16_t>(std::min<std::uint32_t>(locals, 65535));
    sized.maxStack = 65535;
    sized.stackMapTable = nullptr;
    MethodAnalysis out = analyseMethod(sized, relations, AnalysisMode::Infer, true);
    // The result carries the width the frames were built with, in place of what the analysis set.
    out.maxLocals = sized.maxLocals;
    return out;
}

std::vector<std::uint32_t> frameTargets(const std::vector<Instruction>& instructions,
                                        const std::vector<HandlerEntry>& handlers)
{
    // A set, so a target reached from several branches, or that is also a handler, appears once,
    // and the result comes out in ascending offset order.
    std::set<std::uint32_t> offsets;
    std::vector<std::uint32_t> targets;
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        branchTargets(instructions[i], targets);
        offsets.insert(targets.begin(), targets.end());
        // The instruction after an unconditional transfer needs a frame even when nothing branches
        // to it; the last instruction has no successor to add.
        if (endsFlow(instructions[i]) && i + 1 < instructions.size())
            offsets.insert(instructions[i + 1].offset);
    }
    for (const HandlerEntry& handler : handlers)
        offsets.insert(handler.handler);
    return {offsets.begin(), offsets.end()};
}

MethodFrames methodFrames(const MethodCode& method, TypeRelations& relations)
{
    MethodFrames frames;
    frames.verdict = analyseMethod(method, relations, AnalysisMode::AsTheJvm);
    // Inference runs apart from the verdict so that computed frames exist for every version,
    // including where the verdict came from a check.
    MethodAnalysis inferred = analyseMethod(method, relations, AnalysisMode::Infer, true);
    frames.instructions = std::move(inferred.instructions);
    frames.computed = std::move(inferred.before);
    // Resized so that instructions, computed and declared all hold one entry per instruction, even
    // when inference stopped early.
    frames.computed.resize(frames.instructions.size());
    frames.inferenceStopped = !inferred.ok;
    frames.inferenceProblem = inferred.problem;
    frames.declared.assign(frames.instructions.size(), std::nullopt);
    if (method.major >= kFirstTypeCheckedVersion && method.stackMapTable) {
        InstructionRules rules(method, relations, frames.instructions, false);
        Frame initial;
        // Problems met here are not reported. Frames read before a failing entry are still placed,
        // because readStackMapTable keeps them.
        TypeProblem ignored;
        std::vector<DeclaredFrame> declared;
        if (rules.initialFrame(initial, ignored))
            readStackMapTable(method, initial, rules, declared, ignored);
        for (DeclaredFrame& each : declared) {
            // An offset that is no instruction start gives a negative index and is skipped.
            const long index = indexAt(frames.instructions, each.offset);
            if (index >= 0)
                frames.declared[static_cast<std::size_t>(index)] = std::move(each.frame);
        }
    }
    return frames;
}
