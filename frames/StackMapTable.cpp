/*
 * Decodes a method's StackMapTable into frames at code offsets. It starts from the locals of the
 * method's initial frame and applies each compressed frame's changes to a running list of locals.
 * TableReader reads big-endian unsigned values and refuses to run past the bytes. FrameReading
 * turns verification-type entries into VTypes, resolving class entries through the method's pool
 * and requiring an uninitialized entry to name a `new` instruction. Locals are kept as items, with
 * a long or double counted once, and are widened to slots only when each frame is emitted; the
 * first error stops reading, keeping the frames already pushed.
 */
#include "StackMapTable.hpp"

namespace {

class TableReader {
public:
    explicit TableReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    bool u1(std::uint32_t& value) { return take(1, value); }
    bool u2(std::uint32_t& value) { return take(2, value); }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    bool take(std::size_t count, std::uint32_t& value)
    {
        // Compared as count > size - at; m_at never passes the size, so the subtraction cannot
        // wrap.
        if (count > m_bytes.size() - m_at)
            return false;
        value = 0;
        // Big-endian: the bytes 0x01 0x02 read as u2 give 0x0102 = 258.
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | m_bytes[m_at++];
        return true;
    }
    const std::vector<unsigned char>& m_bytes;
    std::size_t m_at = 0;
};

class FrameReading {
public:
    FrameReading(const MethodCode& method, InstructionRules& rules, TableReader& in, TypeProblem& problem)
        : m_method(method), m_rules(rules), m_names(rules.names()), m_in(in), m_problem(problem)
    {
    }

    bool formatError(const std::string& what)
    {
        // Replaces any earlier problem outright and marks it Format, a level that analyseMethod
        // does not let fall back to inference.
        m_problem = TypeProblem{};
        m_problem.level = TypeProblem::Level::Format;
        m_problem.headline = "StackMapTable format error";
        m_problem.reason = what;
        return false;
    }

    bool type(VType& out)
    {
        std::uint32_t tag = 0, value = 0;
        if (!m_in.u1(tag))
            return formatError("access beyond the end of attribute");
        // Tags 0 to 8 follow the class-file verification_type_info tags, with 3 as double before 4
        // as long.
        switch (tag) {
        case 0: out = VType::top(); return true;
        case 1: out = VType::integer(); return true;
        case 2: out = VType::floating(); return true;
        case 3: out = VType::doubleType(); return true;
        case 4: out = VType::longType(); return true;
        case 5: out = VType::null(); return true;
        case 6: out = VType::uninitializedThis(); return true;
        case 7: {
            if (!m_in.u2(value))
                return formatError("access beyond the end of attribute");
            const CodePoolEntry entry = m_method.pool->entry(value);
            // The index must resolve to a Class entry; a missing or other entry is a format error,
            // not an unresolved type.
            if (entry.kind != PoolKind::Class)
                return formatError("bad class index #" + std::to_string(value));
            out = m_names.reference(entry.className);
            return true;
        }
        case 8: {
            if (!m_in.u2(value))
                return formatError("access beyond the end of attribute");
            // The offset must be the start of a decoded instruction, and that instruction must be
            // a `new`.
            const Instruction* made = m_rules.instructionAt(value);
            if (!made || made->opcode != 0xbb)
                return formatError("bad offset " + std::to_string(value) + " for Uninitialized");
            out = VType::uninitialized(value);
            return true;
        }
        default:
            return formatError("bad verification type " + std::to_string(tag));
        }
    }

    bool types(std::uint32_t count, std::vector<VType>& into)
    {
        // Appends rather than replaces: append frames rely on this to add locals after the ones
        // carried over from the frame before.
        for (std::uint32_t i = 0; i < count; ++i) {
            VType each;
            if (!type(each))
                return false;
            into.push_back(each);
        }
        return true;
    }

    // Items (a long as one) to slots (a long as two); false past `limit`.
    static bool expand(const std::vector<VType>& items, std::size_t limit, std::vector<VType>& slots)
    {
        // For example, the items int and long give the slots int, long and Long2nd: three slots,
        // measured against max_locals or max_stack.
        slots.clear();
        for (const VType& item : items) {
            slots.push_back(item);
            if (item.isWide())
                slots.push_back(VType{item.kind == TypeKind::Long ? TypeKind::Long2nd : TypeKind::Double2nd, 0});
        }
        return slots.size() <= limit;
    }

private:
    const MethodCode& m_method;
    InstructionRules& m_rules;
    TypeNames& m_names;
    TableReader& m_in;
    TypeProblem& m_problem;
};

// The locals of a frame as items: a long or double once, trailing tops
// left out (what the initial frame declares).
std::vector<VType> localItems(const Frame& frame)
{
    // Trailing tops are dropped so the table's first chop or append counts from the last real
    // local, and a wide local's second slot is skipped. For example, int, long, Long2nd, top gives
    // the items int and long.
    std::vector<VType> items;
    std::size_t used = frame.locals.size();
    while (used > 0 && frame.locals[used - 1].kind == TypeKind::Top)
        --used;
    for (std::size_t i = 0; i < used; ++i) {
        items.push_back(frame.locals[i]);
        if (frame.locals[i].isWide())
            ++i;
    }
    return items;
}

} // namespace

bool readStackMapTable(const MethodCode& method, const Frame& initial, InstructionRules& rules,
                       std::vector<DeclaredFrame>& frames, TypeProblem& problem)
{
    frames.clear();
    if (!method.stackMapTable)
        return true;
    TableReader in(*method.stackMapTable);
    FrameReading reading(method, rules, in, problem);
    std::uint32_t count = 0;
    if (!in.u2(count))
        return reading.formatError("access beyond the end of attribute");
    std::vector<VType> locals = localItems(initial);
    // Signed and 64-bit so the -1 start and the sum below cannot wrap.
    std::int64_t previous = -1;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint32_t frameType = 0, delta = 0, extra = 0;
        if (!in.u1(frameType))
            return reading.formatError("access beyond the end of attribute");
        std::vector<VType> stack;
        // Types 0 to 63 carry the delta in the type with no stack; types 64 to 127 add one stack
        // item with delta type - 64; types 128 to 246 are reserved.
        if (frameType < 64) {
            delta = frameType;
        } else if (frameType < 128) {
            delta = frameType - 64;
            if (!reading.types(1, stack))
                return false;
        } else if (frameType < 247) {
            return reading.formatError("reserved frame type " + std::to_string(frameType));
        } else {
            // From 247 on, the delta is an explicit u2.
            if (!in.u2(delta))
                return reading.formatError("access beyond the end of attribute");
            if (frameType == 247) {
                if (!reading.types(1, stack))
                    return false;
            } else if (frameType < 251) {
                // Types 248 to 250 drop 3 to 1 items from the end, so 249 drops two; a long counts
                // as one item.
                const std::uint32_t chopped = 251 - frameType;
                if (chopped > locals.size())
                    return reading.formatError("chop frame removes more locals than there are");
                locals.resize(locals.size() - chopped);
            } else if (frameType == 251) {
            } else if (frameType < 255) {
                // Type 251 keeps the locals with an empty stack; 252 to 254 append 1 to 3 items.
                if (!reading.types(frameType - 251, locals))
                    return false;
            } else {
                // A full frame gives locals and stack outright, each after its own u2 count, and
                // `extra` is reused for both counts.
                locals.clear();
                if (!in.u2(extra))
                    return reading.formatError("access beyond the end of attribute");
                if (!reading.types(extra, locals))
                    return false;
                if (!in.u2(extra))
                    return reading.formatError("access beyond the end of attribute");
                if (!reading.types(extra, stack))
                    return false;
            }
        }
        DeclaredFrame declared;
        // The first frame stands at its delta, each other one past the one before.
        declared.offset = static_cast<std::uint32_t>(previous + delta + 1);
        // Sizes are checked in slots against the method's own max_locals and max_stack, so two
        // longs need four locals.
        if (!FrameReading::expand(locals, method.maxLocals, declared.frame.locals) ||
            !FrameReading::expand(stack, method.maxStack, declared.frame.stack))
            return reading.formatError("bad type array size");
        // Padded with top to max_locals so every declared frame has the same width.
        declared.frame.locals.resize(method.maxLocals, VType::top());
        // The frame is marked with this uninitialized when uninitializedThis appears in any local;
        // the stack is not examined.
        for (const VType& local : declared.frame.locals)
            if (local.kind == TypeKind::UninitializedThis)
                declared.frame.thisUninitialized = true;
        previous = declared.offset;
        // A frame must sit on an instruction start inside the code. This problem is not marked
        // Format, and it carries the declared frame as the current one, at bci 0.
        if (declared.offset >= method.codeLength || !rules.instructionAt(declared.offset)) {
            problem = TypeProblem{};
            problem.headline = "StackMapTable error: bad offset";
            problem.reason = "no instruction begins at " + std::to_string(declared.offset);
            problem.bci = 0;
            problem.hasCurrent = true;
            problem.current = declared.frame;
            problem.currentBci = declared.offset;
            return false;
        }
        frames.push_back(std::move(declared));
    }
    // Bytes left after the last counted frame mean the attribute's size is wrong.
    if (!in.atEnd())
        return reading.formatError("wrong attribute size");
    return true;
}
