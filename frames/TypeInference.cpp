// Type inference by data flow (JVMS §4.10.2): the frame before each
// instruction is the merge of the frames that reach it, computed until
// nothing changes. Subroutines (jsr, ret) return to the instruction after
// each jsr that called them, with the locals the subroutine sets and the
// caller's others.
#include "Analyses.hpp"
#include "CodeFlow.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Runs a worklist over the instructions. `m_frames` holds the merged frame before each
// instruction, and `m_pending` holds the indices whose frame changed. Subroutine calls are tracked
// per subroutine offset in `m_callers` and `m_rets`, so that each ret can flow back to the
// instruction after every jsr seen so far.
class Inference {
public:
    Inference(const MethodCode& method, InstructionRules& rules, MethodAnalysis& out)
        : m_method(method), m_rules(rules), m_relations(rules.relations()), m_out(out),
          m_instructions(out.instructions)
    {
    }

    bool run()
    {
        const std::size_t count = m_instructions.size();
        // An instruction that no path reaches keeps nullopt, which is also what `record` hands on
        // for it.
        m_frames.assign(count, std::nullopt);
        Frame initial;
        if (!m_rules.initialFrame(initial, m_out.problem))
            return false;
        if (count == 0)
            return true;
        // The locals each subroutine sets must be known before any ret is followed, because
        // `returnFrom` uses them to restore the caller's other locals.
        findSubroutineLocals();
        if (!mergeInto(0, initial, 0, ""))
            return false;
        Frame after, handlerFrame;
        std::vector<std::uint32_t> targets;
        while (!m_pending.empty()) {
            // Taking the lowest pending index first means straight-line code is visited in offset
            // order.
            const std::size_t i = *m_pending.begin();
            m_pending.erase(m_pending.begin());
            const Instruction& in = m_instructions[i];
            // This is a copy, not a reference: merging into this same index (a loop to itself, or
            // a handler covering its own start) would change the frame while it is still in use.
            const Frame current = *m_frames[i];
            noteDepth(current);
            for (const HandlerEntry& handler : m_method.handlers) {
                if (in.offset < handler.start || in.offset >= handler.end)
                    continue;
                if (!m_rules.handlerFrame(current, handler.catchType, handlerFrame, m_out.problem)) {
                    // Unlike the checker, a failed handler frame is reported at the instruction
                    // the handler covers.
                    m_out.problem.bci = in.offset;
                    return false;
                }
                if (!mergeTo(handler.handler, handlerFrame, in.offset,
                             "exception handler for [" + std::to_string(handler.start) + ", " +
                                 std::to_string(handler.end) + ")"))
                    return false;
            }
            if (!m_rules.apply(in, current, after, m_out.problem))
                return false;
            noteDepth(after);
            // A jsr does not fall through: its frame after flows into the subroutine, and the
            // instruction after it is reached only through a ret.
            if (in.opcode == 0xa8 || in.opcode == 0xc9) { // jsr, jsr_w
                if (!call(i, current, after))
                    return false;
                continue;
            }
            if (in.opcode == 0xa9) { // ret
                if (!returnFrom(i, current))
                    return false;
                continue;
            }
            branchTargets(in, targets);
            for (const std::uint32_t target : targets)
                if (!mergeTo(target, after, in.offset, "branch from " + std::to_string(in.offset)))
                    return false;
            if (!endsFlow(in) && !fallThrough(i, after))
                return false;
        }
        return true;
    }

    void keepFrames()
    {
        m_out.before = std::move(m_frames);
    }

private:
    bool failAt(std::uint32_t bci, std::string headline, std::string reason, const Frame* frame)
    {
        m_out.problem.reset(bci, std::move(headline), std::move(reason), frame);
        return false;
    }

    bool fallThrough(std::size_t i, const Frame& after)
    {
        if (i + 1 >= m_instructions.size())
            return failAt(m_instructions[i].offset, "Falling off the end of the code", "", &after);
        return mergeInto(i + 1, after, m_instructions[i].offset, "");
    }

    bool mergeTo(std::uint32_t target, const Frame& frame, std::uint32_t from, const std::string& edge)
    {
        const long index = indexAt(m_instructions, target);
        if (index < 0)
            return failAt(from, "Illegal target of jump or branch", "no instruction begins at " + std::to_string(target),
                          &frame);
        return mergeInto(static_cast<std::size_t>(index), frame, from, edge);
    }

    // Merges `frame`, coming from `from`, into the frame before instruction
    // `index`, and marks it to be looked at again when that changed it.
    bool mergeInto(std::size_t index, const Frame& frame, std::uint32_t from, const std::string& edge)
    {
        std::optional<Frame>& into = m_frames[index];
        if (!into) {
            into = frame;
            m_pending.insert(index);
            return true;
        }
        Frame& old = *into;
        const std::uint32_t at = m_instructions[index].offset;
        // Stack heights must agree at a join whatever the types; the error names the source bci
        // and the edge.
        if (old.stack.size() != frame.stack.size()) {
            failAt(at, "Inconsistent stack height", std::to_string(frame.stack.size()) + " != " + std::to_string(old.stack.size()),
                   &frame);
            m_out.problem.currentBci = from;
            m_out.problem.edge = edge;
            return false;
        }
        bool changed = false;
        for (std::size_t s = 0; s < old.stack.size(); ++s) {
            VType merged;
            if (!mergeTypes(old.stack[s], frame.stack[s], merged, at, frame, from))
                return false;
            // A stack slot may not merge to Top. Two ints stay int, but an int and a String give
            // Top and fail here; a local that merges to Top is kept and is merely unusable.
            if (merged.kind == TypeKind::Top && old.stack[s].kind != TypeKind::Top) {
                failAt(at, "Mismatched stack types",
                       typeText(frame.stack[s], m_rules.names()) + " and " + typeText(old.stack[s], m_rules.names()) +
                           " at stack[" + std::to_string(s) + "]",
                       &frame);
                m_out.problem.currentBci = from;
                m_out.problem.slot = SlotRef{SlotRef::Stack, static_cast<std::uint16_t>(s)};
                m_out.problem.edge = edge;
                return false;
            }
            changed |= merged != old.stack[s];
            old.stack[s] = merged;
        }
        // Only the slots both frames have are merged; locals the old frame has beyond the new
        // one's length keep their old types.
        for (std::size_t l = 0; l < old.locals.size() && l < frame.locals.size(); ++l) {
            VType merged;
            if (!mergeTypes(old.locals[l], frame.locals[l], merged, at, frame, from))
                return false;
            changed |= merged != old.locals[l];
            old.locals[l] = merged;
        }
        // A long whose halves merged apart is no long.
        for (std::size_t l = 0; l + 1 < old.locals.size(); ++l)
            if (old.locals[l].isWide() && old.locals[l + 1].kind == TypeKind::Top && (changed = true))
                old.locals[l] = VType::top();
        // The uninitialized-`this` flag only ever turns on at a join: if any path arrives with it
        // set, the merged frame keeps it.
        if (frame.thisUninitialized && !old.thisUninitialized) {
            old.thisUninitialized = true;
            changed = true;
        }
        if (changed)
            m_pending.insert(index);
        return true;
    }

    bool mergeTypes(const VType& a, const VType& b, VType& out, std::uint32_t at, const Frame& frame, std::uint32_t from)
    {
        if (a == b) {
            out = a;
            return true;
        }
        // Return addresses and uninitialized types that are not equal cannot be merged into a
        // common type, so they become Top; on the stack, that then fails the Top check in
        // `mergeInto`.
        if (a.kind == TypeKind::ReturnAddress || b.kind == TypeKind::ReturnAddress || a.isUninitialized() ||
            b.isUninitialized()) {
            out = VType::top();
            return true;
        }
        // False from the relations means a class in the hierarchy could not be found; the problem
        // is marked Unresolved and names that class.
        if (!m_relations.merge(a, b, out)) {
            failAt(at, "Cannot decide", "class " + javaTypeName(m_relations.missingClass()) + " not found", &frame);
            m_out.problem.currentBci = from;
            m_out.problem.level = TypeProblem::Level::Unresolved;
            m_out.problem.missingClass = m_relations.missingClass();
            return false;
        }
        return true;
    }

    // ---- Subroutines ------------------------------------------------------------

    // The locals each subroutine may set, by its offset: the stores of the
    // instructions it reaches before a ret, and those of the subroutines it
    // calls.
    void findSubroutineLocals()
    {
        std::set<std::uint32_t> starts;
        for (const Instruction& in : m_instructions)
            if (in.opcode == 0xa8 || in.opcode == 0xc9)
                starts.insert(in.target);
        for (const std::uint32_t start : starts)
            m_setBy[start]; // every subroutine has its (maybe empty) set
        // A subroutine's set takes in the sets of the subroutines it calls, which may not be
        // complete when it is visited. So all sets are recomputed until none grows, for at most 64
        // rounds.
        bool grew = true;
        for (int round = 0; grew && round < 64; ++round) {
            grew = false;
            for (const std::uint32_t start : starts) {
                std::set<std::uint32_t>& locals = m_setBy[start];
                const std::size_t before = locals.size();
                collectStores(start, locals);
                grew |= locals.size() != before;
            }
        }
    }

    // Walks depth-first from the subroutine's first instruction, following branches, handlers and
    // fall-through but stopping at a ret, and adds the stores it meets to `locals`.
    void collectStores(std::uint32_t start, std::set<std::uint32_t>& locals)
    {
        std::vector<bool> seen(m_instructions.size(), false);
        std::vector<std::size_t> work;
        const long first = indexAt(m_instructions, start);
        if (first >= 0)
            work.push_back(static_cast<std::size_t>(first));
        std::vector<std::uint32_t> targets;
        while (!work.empty()) {
            const std::size_t i = work.back();
            work.pop_back();
            if (seen[i])
                continue;
            seen[i] = true;
            const Instruction& in = m_instructions[i];
            const std::uint8_t op = in.opcode;
            // Opcodes 0x36 to 0x3a store to an explicit index, and 0x3b to 0x4e are the four short
            // forms of each of the five store kinds; a long or double store sets two locals.
            // Example: 0x40 gives (0x40 - 0x3b) % 4 = 1 and is wide, so locals 1 and 2 are added.
            if ((op >= 0x36 && op <= 0x3a) || (op >= 0x3b && op <= 0x4e)) {
                const std::uint32_t local = op >= 0x3b ? (op - 0x3bu) % 4u : in.local;
                const bool wide = op == 0x37 || op == 0x39 || (op >= 0x3f && op <= 0x42) || (op >= 0x47 && op <= 0x4a);
                locals.insert(local);
                if (wide)
                    locals.insert(local + 1);
            }
            if (op == 0xa9) // ret: the subroutine ends here
                continue;
            // A nested call is not entered: its already collected set is added, and the walk
            // resumes after the jsr, as the nested ret would.
            if (op == 0xa8 || op == 0xc9) { // a nested call: its stores, then on after it
                const auto nested = m_setBy.find(in.target);
                if (nested != m_setBy.end())
                    locals.insert(nested->second.begin(), nested->second.end());
                if (i + 1 < m_instructions.size())
                    work.push_back(i + 1);
                continue;
            }
            branchTargets(in, targets);
            for (const std::uint32_t target : targets) {
                const long index = indexAt(m_instructions, target);
                if (index >= 0)
                    work.push_back(static_cast<std::size_t>(index));
            }
            for (const HandlerEntry& handler : m_method.handlers) {
                if (in.offset >= handler.start && in.offset < handler.end) {
                    const long index = indexAt(m_instructions, handler.handler);
                    if (index >= 0)
                        work.push_back(static_cast<std::size_t>(index));
                }
            }
            if (!endsFlow(in) && i + 1 < m_instructions.size())
                work.push_back(i + 1);
        }
    }

    bool call(std::size_t i, const Frame& before, const Frame& after)
    {
        const std::uint32_t subroutine = m_instructions[i].target;
        // Callers are keyed by instruction index under the subroutine's offset, so a jsr that is
        // seen again just refreshes its saved frame.
        Caller& caller = m_callers[subroutine][i];
        caller.before = before;
        if (!mergeTo(subroutine, after, m_instructions[i].offset, "jsr from " + std::to_string(m_instructions[i].offset)))
            return false;
        // The subroutine's rets, met before this caller was, return here too.
        for (const std::size_t ret : m_rets[subroutine])
            m_pending.insert(ret);
        return true;
    }

    bool returnFrom(std::size_t i, const Frame& current)
    {
        // The ret's local holds a return address whose value is taken as the subroutine's offset,
        // the same key `call` stored its callers under.
        const std::uint32_t subroutine = current.locals[m_instructions[i].local].value;
        m_rets[subroutine].insert(i);
        const std::set<std::uint32_t>& setHere = m_setBy[subroutine];
        // Every caller known so far gets a frame made of the ret's stack, the subroutine's own
        // stores, and the caller's pre-jsr types for every other local. Callers registered later
        // are served when `call` requeues this ret.
        for (auto& [callerIndex, caller] : m_callers[subroutine]) {
            // A jsr at the very end of the code has no instruction to return to.
            if (callerIndex + 1 >= m_instructions.size())
                return failAt(m_instructions[callerIndex].offset, "Falling off the end of the code", "", &current);
            Frame back = current;
            for (std::size_t l = 0; l < back.locals.size(); ++l)
                if (!setHere.count(static_cast<std::uint32_t>(l)) && l < caller.before.locals.size())
                    back.locals[l] = caller.before.locals[l];
            if (!mergeInto(callerIndex + 1, back, m_instructions[i].offset,
                           "ret from " + std::to_string(m_instructions[i].offset)))
                return false;
        }
        return true;
    }

    void noteDepth(const Frame& frame)
    {
        // maxLocals counts up to the highest slot that is not Top; for example, locals [int, Top,
        // Top] count as 1.
        m_out.maxStack = std::max<std::uint16_t>(m_out.maxStack, static_cast<std::uint16_t>(frame.stack.size()));
        for (std::size_t l = frame.locals.size(); l > 0; --l) {
            if (frame.locals[l - 1].kind != TypeKind::Top) {
                m_out.maxLocals = std::max<std::uint16_t>(m_out.maxLocals, static_cast<std::uint16_t>(l));
                break;
            }
        }
    }

    struct Caller {
        Frame before; // the frame before the jsr
    };

    const MethodCode& m_method;
    InstructionRules& m_rules;
    TypeRelations& m_relations;
    MethodAnalysis& m_out;
    const std::vector<Instruction>& m_instructions;
    std::vector<std::optional<Frame>> m_frames;
    std::set<std::size_t> m_pending; // lowest index first
    // Maps each subroutine offset to the local indices it may store to.
    std::map<std::uint32_t, std::set<std::uint32_t>> m_setBy;
    std::map<std::uint32_t, std::map<std::size_t, Caller>> m_callers;
    // Maps each subroutine offset to the indices of the rets that have returned from it so far.
    std::map<std::uint32_t, std::set<std::size_t>> m_rets;
};

} // namespace

bool inferTypes(const MethodCode& method, InstructionRules& rules, MethodAnalysis& out, bool record)
{
    Inference inference(method, rules, out);
    const bool ok = inference.run();
    // The frames are kept even when inference failed, so a caller with `record` sees how far it
    // got.
    if (record)
        inference.keepFrames();
    return ok;
}
