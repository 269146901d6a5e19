// Type checking against the StackMapTable (JVMS §4.10.1): one pass over
// the instructions in order.
#include "Analyses.hpp"
#include "CodeFlow.hpp"

#include <algorithm>

// Compares a computed frame with a declared one slot by slot. It answers Yes only when every
// compared local and stack slot is assignable and the flags agree. At the first slot that is No or
// Unknown it stops and fills `slot`; for No it also writes `reason`, and for Unknown it leaves the
// message to the caller.
Answer frameAssignable(TypeRelations& relations, const Frame& from, const Frame& to, std::string& reason,
                       SlotRef& slot)
{
    // Stack heights are compared first, so the stack loop below sees equal lengths; locals may
    // differ in count, and only the shorter length is compared.
    if (from.stack.size() != to.stack.size()) {
        reason = "Current frame's stack size doesn't match stackmap.";
        return Answer::No;
    }
    auto each = [&](const std::vector<VType>& a, const std::vector<VType>& b, SlotRef::Where where) {
        const std::size_t count = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < count; ++i) {
            const Answer answer = relations.isAssignable(a[i], b[i]);
            if (answer == Answer::Yes)
                continue;
            // `slot` is filled for both No and Unknown, so an undecided check can still name the
            // slot it stopped at.
            slot = SlotRef{where, static_cast<std::uint16_t>(i)};
            if (answer == Answer::No)
                reason = "type " + typeText(a[i], relations.names()) + " (current frame, " + slot.text() +
                         ") is not assignable to " + typeText(b[i], relations.names()) + " (stack map, " +
                         slot.text() + ")";
            return answer;
        }
        return Answer::Yes;
    };
    Answer answer = each(from.locals, to.locals, SlotRef::Local);
    if (answer != Answer::Yes)
        return answer;
    answer = each(from.stack, to.stack, SlotRef::Stack);
    if (answer != Answer::Yes)
        return answer;
    // A frame whose `this` is still uninitialized cannot stand where the declared frame has it
    // initialized; the other way round is allowed.
    if (from.thisUninitialized && !to.thisUninitialized) {
        reason = "Current frame's flags are not assignable to stack map frame's.";
        return Answer::No;
    }
    return Answer::Yes;
}

namespace {

bool heightDiffers(const Frame& frame, const Frame& declared) { return frame.stack.size() != declared.stack.size(); }

// Walks the instructions once in offset order, carrying `current`, the frame before the
// instruction. Each declared frame both checks and replaces it, and each branch or handler edge
// must land on a declared frame.
class Checker {
public:
    Checker(const MethodCode& method, InstructionRules& rules, MethodAnalysis& out)
        : m_method(method), m_rules(rules), m_out(out)
    {
    }

    bool run(bool record)
    {
        const std::vector<Instruction>& instructions = m_out.instructions;
        Frame current;
        if (!m_rules.initialFrame(current, m_out.problem))
            return false;
        if (!readStackMapTable(m_method, current, m_rules, m_out.declared, m_out.problem))
            return false;
        // The declared frame of each instruction, by index.
        m_declaredAt.assign(instructions.size(), -1);
        // Maps each instruction index to the position of its declared frame, or -1 for none; each
        // declared offset is taken to begin an instruction.
        for (std::size_t f = 0; f < m_out.declared.size(); ++f)
            m_declaredAt[static_cast<std::size_t>(indexAt(instructions, m_out.declared[f].offset))] = static_cast<long>(f);
        if (record)
            m_out.before.assign(instructions.size(), std::nullopt);

        Frame after, handlerFrame;
        std::vector<std::uint32_t> targets;
        bool flowEnded = false;
        for (std::size_t i = 0; i < instructions.size(); ++i) {
            const Instruction& in = instructions[i];
            if (m_declaredAt[i] >= 0) {
                const Frame& declared = m_out.declared[static_cast<std::size_t>(m_declaredAt[i])].frame;
                // When the previous instruction can fall through, its frame must be assignable to
                // the declared one; after that, only the declared frame is carried on.
                if (!flowEnded && !matches(current, in.offset, declared, in.offset,
                                           "Instruction type does not match stack map", ""))
                    return false;
                current = declared;
            } else if (flowEnded) {
                return failAt(in.offset, "Expecting a stackmap frame at this location",
                              "no frame is declared after an unconditional branch", &current);
            }
            if (record)
                m_out.before[i] = current;
            noteDepth(current);
            for (const HandlerEntry& handler : m_method.handlers) {
                if (in.offset < handler.start || in.offset >= handler.end)
                    continue;
                // The handler's entry frame is derived from the frame before the instruction, and
                // a failure there is reported at the handler's offset.
                if (!m_rules.handlerFrame(current, handler.catchType, handlerFrame, m_out.problem)) {
                    m_out.problem.bci = handler.handler;
                    return false;
                }
                if (!toTarget(handlerFrame, in.offset, handler.handler, "Stack map does not match the one at exception handler " + std::to_string(handler.handler),
                              "exception handler for [" + std::to_string(handler.start) + ", " +
                                  std::to_string(handler.end) + ") from " + std::to_string(in.offset)))
                    return false;
            }
            if (!m_rules.apply(in, current, after, m_out.problem))
                return false;
            branchTargets(in, targets);
            // Each target must hold a declared frame that the frame after this instruction is
            // assignable to; see `toTarget`.
            for (const std::uint32_t target : targets)
                if (!toTarget(after, in.offset, target, "Inconsistent stackmap frames at branch target " + std::to_string(target),
                              "branch from " + std::to_string(in.offset)))
                    return false;
            flowEnded = endsFlow(in);
            // The swap makes `after` the next instruction's `current`; the stale frame left in
            // `after` is passed to the next `apply` as its output.
            std::swap(current, after);
        }
        // The JVM places this past the last instruction.
        if (!flowEnded && !instructions.empty())
            return failAt(static_cast<std::uint32_t>(m_method.codeLength), "Control flow falls through code end", "",
                          nullptr);
        return true;
    }

private:
    bool failAt(std::uint32_t bci, std::string headline, std::string reason, const Frame* frame)
    {
        m_out.problem.reset(bci, std::move(headline), std::move(reason), frame);
        return false;
    }

    bool unresolved(std::uint32_t bci, const Frame& frame, std::uint32_t frameBci)
    {
        // An unresolved problem keeps the relations' missing class so the caller can say which
        // class is needed; `currentBci` points at the frame's own instruction.
        failAt(bci, "Cannot decide", "class " + javaTypeName(m_rules.relations().missingClass()) + " not found", &frame);
        m_out.problem.currentBci = frameBci;
        m_out.problem.level = TypeProblem::Level::Unresolved;
        m_out.problem.missingClass = m_rules.relations().missingClass();
        return false;
    }

    // `frame` (at `fromBci`) where `declared` stands (at `atBci`).
    bool matches(const Frame& frame, std::uint32_t fromBci, const Frame& declared, std::uint32_t atBci,
                 const std::string& headline, const std::string& edge)
    {
        std::string reason;
        SlotRef slot;
        const Answer answer = frameAssignable(m_rules.relations(), frame, declared, reason, slot);
        if (answer == Answer::Yes)
            return true;
        if (answer == Answer::Unknown)
            return unresolved(atBci, frame, fromBci);
        // The JVM places a frame whose stack height differs at the
        // instruction it was checking (a branch, or the instruction that
        // has the frame), one whose types differ at the declared frame.
        const bool height = heightDiffers(frame, declared);
        // Example: a branch at 8 to a declared frame at 20, with stack height 1 where the table
        // says 0, is reported at 8; the same heights with an int where a String is declared are
        // reported at 20.
        failAt(height ? fromBci : atBci, headline, reason, &frame);
        m_out.problem.currentBci = fromBci;
        m_out.problem.slot = slot;
        m_out.problem.hasDeclared = true;
        m_out.problem.declared = declared;
        m_out.problem.edge = edge;
        return false;
    }

    bool toTarget(const Frame& frame, std::uint32_t fromBci, std::uint32_t target, const std::string& headline,
                  const std::string& edge)
    {
        const long index = indexAt(m_out.instructions, target);
        // A target that begins no instruction, or has no declared frame, fails at the source
        // instruction, and the edge is kept for the message.
        if (index < 0 || m_declaredAt[static_cast<std::size_t>(index)] < 0) {
            failAt(fromBci, "Expecting a stackmap frame at branch target " + std::to_string(target),
                   "Expected stackmap frame at this location.", &frame);
            m_out.problem.edge = edge;
            return false;
        }
        const Frame& declared = m_out.declared[static_cast<std::size_t>(m_declaredAt[static_cast<std::size_t>(index)])].frame;
        return matches(frame, fromBci, declared, target, headline, edge);
    }

    void noteDepth(const Frame& frame)
    {
        // Only frames before instructions are measured here, so `maxStack` is the deepest stack
        // seen on entry to any instruction.
        m_out.maxStack = std::max<std::uint16_t>(m_out.maxStack, static_cast<std::uint16_t>(frame.stack.size()));
    }

    const MethodCode& m_method;
    InstructionRules& m_rules;
    MethodAnalysis& m_out;
    std::vector<long> m_declaredAt;
};

} // namespace

// With `record`, `out.before` keeps the frame each instruction was checked with; instructions past
// a failed check stay nullopt.
bool checkAgainstStackMap(const MethodCode& method, InstructionRules& rules, MethodAnalysis& out, bool record)
{
    return Checker(method, rules, out).run(record);
}
