/*
 * Applies the JVM's type rules for one instruction to a frame. apply copies `before` into `after`
 * and sends each opcode to helpers that pop, push, load and store slots, asking TypeRelations
 * about assignability and membership. Any failure fills `problem` with a headline and reason
 * worded like the JVM's messages and returns false. In that case `after` may already be partly
 * changed. An Unknown answer, meaning a class could not be found, becomes an Unresolved problem
 * naming the class. The `inference` flag permits jsr, ret and storing return addresses, which are
 * refused when a method is checked against its StackMapTable.
 */
#include "InstructionRules.hpp"

#include "MethodDescriptor.hpp"

#include <algorithm>
#include <array>

namespace {

// The instructions whose effect is to pop and push values of fixed types,
// written as the letters of their descriptors (I int, J long, F float, D
// double), what they take in stack order (bottom first) and what they leave.
struct FixedEffect {
    // A non-null `pops` is what apply tests to send an opcode to `simple`. The empty string means
    // the instruction pops nothing, as with nop and goto.
    const char* pops = nullptr; // null: not a fixed-effect instruction
    const char* pushes = "";
};

const std::array<FixedEffect, 256>& fixedEffects()
{
    // The lambda fills the table once, on first use. Every opcode it does not set keeps a null
    // `pops`.
    static const std::array<FixedEffect, 256> table = [] {
        std::array<FixedEffect, 256> t{};
        auto set = [&](int op, const char* pops, const char* pushes) { t[op] = FixedEffect{pops, pushes}; };
        set(0x00, "", "");                              // nop
        for (int op = 0x02; op <= 0x08; ++op)           // iconst_m1 ... iconst_5
            set(op, "", "I");
        set(0x09, "", "J"); set(0x0a, "", "J");         // lconst_0, lconst_1
        set(0x0b, "", "F"); set(0x0c, "", "F"); set(0x0d, "", "F");
        set(0x0e, "", "D"); set(0x0f, "", "D");
        set(0x10, "", "I"); set(0x11, "", "I");         // bipush, sipush
        // iadd ... drem: four of each, int, long, float, double
        static const char* const binary[4][2] = {{"II", "I"}, {"JJ", "J"}, {"FF", "F"}, {"DD", "D"}};
        // The twenty opcodes from iadd to drem cycle through int, long, float and double. For
        // example, 0x6d gives (0x6d - 0x60) % 4 = 1, which is "JJ" to "J", the long form.
        for (int op = 0x60; op <= 0x73; ++op)
            set(op, binary[(op - 0x60) % 4][0], binary[(op - 0x60) % 4][1]);
        static const char* const unary[4] = {"I", "J", "F", "D"};
        for (int op = 0x74; op <= 0x77; ++op)           // ineg ... dneg
            set(op, unary[op - 0x74], unary[op - 0x74]);
        // Odd offsets are the long shifts. They take a long and an int shift count and leave a
        // long, so 0x79 gives "JI" to "J".
        for (int op = 0x78; op <= 0x7d; ++op)           // ishl, lshl, ishr, lshr, iushr, lushr
            set(op, (op - 0x78) % 2 ? "JI" : "II", (op - 0x78) % 2 ? "J" : "I");
        for (int op = 0x7e; op <= 0x83; ++op)           // iand, land, ior, lor, ixor, lxor
            set(op, (op - 0x7e) % 2 ? "JJ" : "II", (op - 0x7e) % 2 ? "J" : "I");
        // The fifteen conversions run in opcode order. The last three, from 0x91 on, take an int
        // and leave an int.
        static const char* const conversions[][2] = {
            {"I", "J"}, {"I", "F"}, {"I", "D"}, {"J", "I"}, {"J", "F"}, {"J", "D"}, {"F", "I"}, {"F", "J"},
            {"F", "D"}, {"D", "I"}, {"D", "J"}, {"D", "F"}, {"I", "I"}, {"I", "I"}, {"I", "I"}};
        for (int op = 0x85; op <= 0x93; ++op)           // i2l ... i2s
            set(op, conversions[op - 0x85][0], conversions[op - 0x85][1]);
        set(0x94, "JJ", "I");                           // lcmp
        set(0x95, "FF", "I"); set(0x96, "FF", "I");     // fcmpl, fcmpg
        set(0x97, "DD", "I"); set(0x98, "DD", "I");     // dcmpl, dcmpg
        // Conditional branches only pop their operands here. Where they go is answered by
        // branchTargets.
        for (int op = 0x99; op <= 0x9e; ++op)           // ifeq ... ifle
            set(op, "I", "");
        for (int op = 0x9f; op <= 0xa4; ++op)           // if_icmpeq ... if_icmple
            set(op, "II", "");
        set(0xa7, "", "");                              // goto
        set(0xc8, "", "");                              // goto_w
        set(0xaa, "I", ""); set(0xab, "I", "");         // tableswitch, lookupswitch
        return t;
    }();
    return table;
}

// The arrays that iaload ... saload read and iastore ... sastore write, in
// opcode order: their element descriptors (null: any array of references)
// and the type of an element on the stack.
struct ArrayKind {
    // `arrays` holds the element descriptor letters an instruction accepts. `element` is the stack
    // type it reads or writes, and the null entry stands for aaload and aastore.
    const char* arrays;
    VType element;
};
const std::array<ArrayKind, 8>& arrayKinds()
{
    // The order is iaload, laload, faload, daload, aaload, baload, caload and saload, so the index
    // is the opcode minus 0x2e for loads or 0x4f for stores. "BZ" lets baload and bastore serve
    // both byte and boolean arrays. Byte, char, short and boolean elements sit on the stack as
    // int.
    static const std::array<ArrayKind, 8> kinds = {{{"I", VType::integer()},
                                                    {"J", VType::longType()},
                                                    {"F", VType::floating()},
                                                    {"D", VType::doubleType()},
                                                    {nullptr, VType::null()},
                                                    {"BZ", VType::integer()},
                                                    {"C", VType::integer()},
                                                    {"S", VType::integer()}}};
    return kinds;
}

VType typeOfLetter(char letter)
{
    switch (letter) {
    case 'I': return VType::integer();
    case 'J': return VType::longType();
    case 'F': return VType::floating();
    // Any letter other than I, J or F gives double. The fixed-effect table only ever uses these
    // four letters.
    default: return VType::doubleType();
    }
}

VType secondHalf(const VType& type)
{
    // Only meaningful for a long or double. Any other kind gets the double's second half.
    return VType{type.kind == TypeKind::Long ? TypeKind::Long2nd : TypeKind::Double2nd, 0};
}

bool isSecondHalf(const VType& type) { return type.kind == TypeKind::Long2nd || type.kind == TypeKind::Double2nd; }

// The local variable an instruction loads or stores: its operand, or the
// number in its opcode (iload_2).
std::uint32_t localOf(const Instruction& in)
{
    // The _0 to _3 forms come in groups of four per type, so the local number is the offset modulo
    // 4. For example, lload_3 is 0x21, and (0x21 - 0x1a) % 4 gives 3.
    const std::uint8_t op = in.opcode;
    if (op >= 0x1a && op <= 0x2d)
        return (op - 0x1a) % 4u;
    if (op >= 0x3b && op <= 0x4e)
        return (op - 0x3b) % 4u;
    return in.local;
}

bool samePackage(const std::string& a, const std::string& b)
{
    // The package is the text before the last slash, and a name with no slash is in the unnamed
    // package. So "a/b/C" and "a/b/D" match, but "C" and "a/C" do not.
    const std::size_t slashA = a.rfind('/'), slashB = b.rfind('/');
    const std::string packageA = slashA == std::string::npos ? "" : a.substr(0, slashA);
    const std::string packageB = slashB == std::string::npos ? "" : b.substr(0, slashB);
    return packageA == packageB;
}

// ACC_PROTECTED in the member access flags.
constexpr std::uint16_t kProtected = 0x0004;

} // namespace

// Bundles the references for one apply call. `before` is the untouched frame that a problem report
// shows, and `after` is the frame being built. A Step must not outlive that call.
struct InstructionRules::Step {
    const Instruction& in;
    const Frame& before;
    Frame& after;
    TypeProblem& problem;
};

// m_thisType is built through m_names, so m_names must already be set when m_thisType is
// initialised.
InstructionRules::InstructionRules(const MethodCode& method, TypeRelations& relations,
                                   const std::vector<Instruction>& instructions, bool inference)
    : m_method(method), m_relations(relations), m_names(relations.names()), m_instructions(instructions),
      m_inference(inference), m_thisType(m_names.reference(method.className))
{
}

const Instruction* InstructionRules::instructionAt(std::uint32_t offset) const
{
    // The same binary search as indexAt. The returned pointer points into m_instructions and stays
    // valid only while that vector is unchanged.
    const auto found = std::lower_bound(m_instructions.begin(), m_instructions.end(), offset,
                                        [](const Instruction& in, std::uint32_t at) { return in.offset < at; });
    return found != m_instructions.end() && found->offset == offset ? &*found : nullptr;
}

bool InstructionRules::typeOf(const std::string& descriptor, VType& type)
{
    return typeOfDescriptor(descriptor, m_names, type);
}

bool InstructionRules::initialFrame(Frame& frame, TypeProblem& problem)
{
    // Every local starts as top, and the receiver and parameters are then written from slot 0 up.
    // For example, an instance method (JD)V with max_locals 3 puts this at 0 and the long at 1 and
    // 2. The double would need slots 3 and 4, so it fails with "Arguments can't fit into locals".
    frame.locals.assign(m_method.maxLocals, VType::top());
    frame.stack.clear();
    frame.thisUninitialized = false;
    std::size_t slot = 0;
    auto put = [&](const VType& type) {
        if (slot + (type.isWide() ? 2 : 1) > frame.locals.size())
            return false;
        frame.locals[slot++] = type;
        if (type.isWide())
            frame.locals[slot++] = secondHalf(type);
        return true;
    };
    bool fits = true;
    if (!m_method.isStatic()) {
        // Object's constructor has no super class constructor to call, so its `this` starts out
        // initialised. Every other constructor starts with uninitializedThis and the flag set.
        if (m_method.name == "<init>" && m_method.className != "java/lang/Object") {
            fits = put(VType::uninitializedThis());
            frame.thisUninitialized = true;
        } else {
            fits = put(m_thisType);
        }
    }
    MethodDescriptor descriptor;
    if (!parseMethodDescriptorTypes(m_method.descriptor, descriptor)) {
        problem = TypeProblem{};
        problem.headline = "Bad method descriptor";
        problem.reason = "\"" + m_method.descriptor + "\"";
        return false;
    }
    for (const std::string& parameter : descriptor.parameters) {
        VType type;
        // Once the receiver has failed to fit, the parameters are not tried.
        if (!fits || !typeOf(parameter, type) || !put(type)) {
            fits = false;
            break;
        }
    }
    if (!fits) {
        problem = TypeProblem{};
        problem.headline = "Arguments can't fit into locals";
        problem.reason = "max_locals " + std::to_string(m_method.maxLocals);
        return false;
    }
    return true;
}

// ---- Reporting ------------------------------------------------------------------

bool InstructionRules::fail(Step& step, std::string headline, std::string reason, SlotRef slot)
{
    // Always returns false, so a caller can write `return fail(...)`. The frame recorded is
    // `before`, which shows the state the instruction was checked against.
    step.problem.reset(step.in.offset, std::move(headline), std::move(reason), &step.before);
    step.problem.slot = slot;
    return false;
}

bool InstructionRules::unresolved(Step& step)
{
    // Reads the class that TypeRelations last failed to find. This must follow the Unknown answer
    // directly, before any other question replaces it.
    const std::string missing = m_relations.missingClass();
    fail(step, "Cannot decide", "class " + javaTypeName(missing) + " not found");
    step.problem.level = TypeProblem::Level::Unresolved;
    step.problem.missingClass = missing;
    return false;
}

bool InstructionRules::assignableOrFail(Step& step, const VType& from, const VType& to, SlotRef slot,
                                        const char* headline)
{
    switch (m_relations.isAssignable(from, to)) {
    case Answer::Yes:
        return true;
    case Answer::Unknown:
        return unresolved(step);
    case Answer::No:
        break;
    }
    // No is the only way to reach this point. The message names the slot so a report can point to
    // the exact entry.
    return fail(step, headline, "type " + text(from) + " (" + slot.text() + ") is not assignable to " + text(to), slot);
}

// ---- The operand stack and the locals ------------------------------------------------

bool InstructionRules::pop(Step& step, const VType& expected)
{
    std::vector<VType>& stack = step.after.stack;
    // A long or double must match exactly in both halves, with no assignability involved. A narrow
    // value only needs to be assignable to `expected`.
    const std::size_t slots = expected.isWide() ? 2 : 1;
    if (stack.size() < slots)
        return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
    const std::size_t at = stack.size() - slots;
    const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(at)};
    const VType found = stack[at];
    // When the upper slot is a second half, the message names its lower half, and otherwise it
    // names the upper slot. For example, with {int, long, long_2nd} and a double expected, the
    // long is named.
    if (expected.isWide() && (found != expected || stack[at + 1] != secondHalf(expected)))
        return fail(step, "Bad type on operand stack",
                    "type " + text(isSecondHalf(stack[at + 1]) ? found : stack[at + 1]) + " (" + slot.text() +
                        ") is not assignable to " + text(expected),
                    slot);
    if (!expected.isWide() && !assignableOrFail(step, found, expected, slot, "Bad type on operand stack"))
        return false;
    // Cutting the stack at `at` drops exactly the popped slots.
    stack.resize(at);
    return true;
}

bool InstructionRules::popReference(Step& step, VType* popped)
{
    std::vector<VType>& stack = step.after.stack;
    if (stack.empty())
        return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
    const VType found = stack.back();
    const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.size() - 1)};
    // Accepts whatever isReferenceLike accepts. The found type is handed back through `popped`
    // before the slot is removed.
    if (!found.isReferenceLike())
        return fail(step, "Bad type on operand stack",
                    "type " + text(found) + " (" + slot.text() + ") is not assignable to reference type", slot);
    if (popped)
        *popped = found;
    stack.pop_back();
    return true;
}

bool InstructionRules::push(Step& step, const VType& type)
{
    std::vector<VType>& stack = step.after.stack;
    const std::size_t slots = type.isWide() ? 2 : 1;
    // Both halves of a wide value count against max_stack. For example, with max_stack 3 and two
    // slots in use, pushing a long needs 4 and fails.
    if (stack.size() + slots > m_method.maxStack)
        return fail(step, "Operand stack overflow", "Exceeded max stack size.");
    stack.push_back(type);
    if (type.isWide())
        stack.push_back(secondHalf(type));
    return true;
}

bool InstructionRules::load(Step& step, std::uint32_t index, const VType& expected)
{
    const std::vector<VType>& locals = step.after.locals;
    const std::size_t slots = expected.isWide() ? 2 : 1;
    const SlotRef slot{SlotRef::Local, static_cast<std::uint16_t>(index)};
    // For example, lload 4 with five locals needs slots 4 and 5, and 4 + 2 > 5 fails.
    if (index + slots > locals.size())
        return fail(step, "Illegal local variable number", "local " + std::to_string(index), slot);
    const VType found = locals[index];
    if (expected.isWide()) {
        if (found != expected || locals[index + 1] != secondHalf(expected))
            return fail(step, "Bad local variable type",
                        "type " + text(found) + " (" + slot.text() + ") is not assignable to " + text(expected), slot);
    } else if (!assignableOrFail(step, found, expected, slot, "Bad local variable type")) {
        return false;
    }
    // Pushes the instruction's own type, so iload leaves int. Only when a reference is expected is
    // the local's actual type passed on.
    return push(step, expected.kind == TypeKind::Reference ? found : expected);
}

bool InstructionRules::loadReference(Step& step, std::uint32_t index)
{
    const std::vector<VType>& locals = step.after.locals;
    const SlotRef slot{SlotRef::Local, static_cast<std::uint16_t>(index)};
    if (index >= locals.size())
        return fail(step, "Illegal local variable number", "local " + std::to_string(index), slot);
    // aload pushes the local's own type, so null, uninitialized and other reference-like values
    // keep what they are.
    const VType found = locals[index];
    if (!found.isReferenceLike())
        return fail(step, "Bad local variable type",
                    "type " + text(found) + " (" + slot.text() + ") is not assignable to reference type", slot);
    return push(step, found);
}

bool InstructionRules::store(Step& step, std::uint32_t index, const VType& type)
{
    std::vector<VType>& locals = step.after.locals;
    const std::size_t slots = type.isWide() ? 2 : 1;
    // The bounds check comes first, so the neighbour checks below never read outside the locals.
    if (index + slots > locals.size())
        return fail(step, "Illegal local variable number", "local " + std::to_string(index),
                    SlotRef{SlotRef::Local, static_cast<std::uint16_t>(index)});
    // A long or double that this store cuts in two is gone as a whole.
    if (index > 0 && locals[index - 1].isWide())
        locals[index - 1] = VType::top();
    // The slot just above the store may hold the second half of a long or double whose first half
    // is being overwritten. For example, storing a long at slot 1 of {int, int, long, long_2nd}
    // turns slot 3 into top.
    if (index + slots < locals.size() && isSecondHalf(locals[index + slots]))
        locals[index + slots] = VType::top();
    locals[index] = type;
    if (type.isWide())
        locals[index + 1] = secondHalf(type);
    return true;
}

// The values of the top `slots` stack entries, which must not split a
// long or double at their lower end.
bool InstructionRules::popCategory(Step& step, int slots, std::vector<VType>& values)
{
    std::vector<VType>& stack = step.after.stack;
    if (stack.size() < static_cast<std::size_t>(slots))
        return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
    const std::size_t at = stack.size() - static_cast<std::size_t>(slots);
    // Only the lower end needs checking, because the stack top is always a whole value or a second
    // half. For example, pop2 on {int, long, long_2nd} takes the long, but pop on the same stack
    // finds long_2nd and fails.
    if (isSecondHalf(stack[at]))
        return fail(step, "Bad type on operand stack",
                    "type " + text(stack[at]) + " (stack[" + std::to_string(at) + "]) is half of a long or double",
                    SlotRef{SlotRef::Stack, static_cast<std::uint16_t>(at)});
    // The popped slots go in front of anything already in `values`, keeping bottom-first order.
    values.insert(values.begin(), stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
    stack.resize(at);
    return true;
}

// pop, pop2, dup ... dup2_x2 and swap: each takes blocks of one or two
// slots from the top and puts them back in another order; no block may cut
// a long or double in two.
bool InstructionRules::stackShuffle(Step& step)
{
    std::vector<VType> top, below, further;
    std::vector<VType>& stack = step.after.stack;
    // Checks the total against max_stack before anything is put back, so an overflow leaves the
    // stack with the blocks removed.
    auto putBack = [&](std::initializer_list<const std::vector<VType>*> blocks) {
        std::size_t size = stack.size();
        for (const std::vector<VType>* block : blocks)
            size += block->size();
        if (size > m_method.maxStack)
            return fail(step, "Operand stack overflow", "Exceeded max stack size.");
        for (const std::vector<VType>* block : blocks)
            stack.insert(stack.end(), block->begin(), block->end());
        return true;
    };
    switch (step.in.opcode) {
    case 0x57: return popCategory(step, 1, top);                                           // pop
    case 0x58: return popCategory(step, 2, top);                                           // pop2
    // `top` is listed twice to make the copy, and the original comes first. For example, dup on
    // {a} gives {a, a}.
    case 0x59: return popCategory(step, 1, top) && putBack({&top, &top});                  // dup
    case 0x5a: // dup_x1
        return popCategory(step, 1, top) && popCategory(step, 1, below) && putBack({&top, &below, &top});
    case 0x5b: // dup_x2
        // `below` takes two slots, either two narrow values or one long or double. This is the
        // second form of dup_x2.
        return popCategory(step, 1, top) && popCategory(step, 2, below) && putBack({&top, &below, &top});
    case 0x5c: return popCategory(step, 2, top) && putBack({&top, &top});                  // dup2
    case 0x5d: // dup2_x1
        return popCategory(step, 2, top) && popCategory(step, 1, below) && putBack({&top, &below, &top});
    case 0x5e: // dup2_x2
        return popCategory(step, 2, top) && popCategory(step, 2, below) && putBack({&top, &below, &top});
    case 0x5f: // swap
        // With {a, b}, `top` is {b} and `below` is {a}, and putting back top then below gives {b,
        // a}.
        return popCategory(step, 1, top) && popCategory(step, 1, below) && putBack({&top, &below});
    default:
        return false;
    }
}

// ---- Methods and fields ------------------------------------------------------------

bool InstructionRules::popArguments(Step& step, const std::string& descriptor)
{
    MethodDescriptor types;
    if (!parseMethodDescriptorTypes(descriptor, types))
        return fail(step, "Bad method descriptor", "\"" + descriptor + "\"");
    // The last parameter is on top, so parameters are popped from last to first. For example,
    // (IJ)V pops the long and then the int.
    for (auto parameter = types.parameters.rbegin(); parameter != types.parameters.rend(); ++parameter) {
        VType type;
        if (!typeOf(*parameter, type) || !pop(step, type))
            return false;
    }
    return true;
}

bool InstructionRules::pushReturn(Step& step, const std::string& descriptor)
{
    // A class name may hold ')': the result is what the parameters leave.
    MethodDescriptor types;
    if (!parseMethodDescriptorTypes(descriptor, types))
        return fail(step, "Bad method descriptor", "\"" + descriptor + "\"");
    const std::string& result = types.result;
    // A void result pushes nothing.
    if (result == "V")
        return true;
    VType type;
    if (!typeOf(result, type))
        return fail(step, "Bad method descriptor", "\"" + descriptor + "\"");
    return push(step, type);
}

bool InstructionRules::protectedCheck(Step& step, const CodePoolEntry& member, bool field, const VType& receiver,
                                      SlotRef slot)
{
    // Only a protected member of a super class in another run-time package
    // asks more of the object than the member's class.
    if (member.className == m_method.className || m_method.superName.empty())
        return true;
    // The member's class must be a super class of the current class. Otherwise protected access
    // asks nothing more of the object.
    const Answer isSuper = m_relations.isSubclassOf(m_method.superName, member.className);
    if (isSuper == Answer::Unknown)
        return unresolved(step);
    if (isSuper == Answer::No)
        return true;
    const HierarchyMember* declared = nullptr;
    std::string declaring;
    const Answer found = m_relations.findMember(member.className, member.name, member.descriptor, field, declared,
                                                declaring);
    if (found == Answer::Unknown)
        return unresolved(step);
    // The rule applies only to a member that is declared protected in a class of another package.
    // A member that cannot be found, or that is package-shared, passes.
    if (found == Answer::No || !(declared->flags & kProtected) || samePackage(declaring, m_method.className))
        return true;
    // clone called on an array receiver is exempt, even though Object.clone is protected.
    if (receiver.kind == TypeKind::Reference && !field && member.name == "clone" &&
        m_names.name(receiver.value)[0] == '[')
        return true;
    // The object used must be of the current class or one of its subclasses.
    switch (m_relations.isAssignable(receiver, m_thisType)) {
    case Answer::Yes: return true;
    case Answer::Unknown: return unresolved(step);
    case Answer::No: break;
    }
    return fail(step, "Bad access to protected data",
                "type " + text(receiver) + " (" + slot.text() + ") is not assignable to " + text(m_thisType), slot);
}

bool InstructionRules::fieldInstruction(Step& step)
{
    const CodePoolEntry field = m_method.pool->entry(step.in.poolIndex);
    VType type;
    if (field.kind != PoolKind::Fieldref || !typeOf(field.descriptor, type))
        return fail(step, "Bad instruction", "#" + std::to_string(step.in.poolIndex) + " is no field");
    // `owner` is the class named in the field reference, which is what the receiver must be
    // assignable to.
    const VType owner = m_names.reference(field.className);
    std::vector<VType>& stack = step.after.stack;
    switch (step.in.opcode) {
    case 0xb2: // getstatic
        return push(step, type);
    case 0xb3: // putstatic
        return pop(step, type);
    case 0xb4: { // getfield
        if (stack.empty())
            return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
        // The receiver is read before pop removes it, so protectedCheck can name its type and
        // slot.
        const VType receiver = stack.back();
        const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.size() - 1)};
        return pop(step, owner) && protectedCheck(step, field, true, receiver, slot) && push(step, type);
    }
    default: { // putfield
        // The value to store is on top, above the receiver.
        if (!pop(step, type))
            return false;
        if (stack.empty())
            return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
        const VType receiver = stack.back();
        const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.size() - 1)};
        // Before super() a constructor may set the fields its own class declares.
        if (receiver.kind == TypeKind::UninitializedThis && field.className == m_method.className) {
            // The field must be declared by this class itself, as found in the hierarchy, and not
            // just named with this class as its owner.
            const HierarchyClass* self = m_relations.hierarchy().find(m_method.className);
            const bool declared = self && std::any_of(self->fields.begin(), self->fields.end(), [&](const auto& each) {
                                      return each.name == field.name && each.descriptor == field.descriptor;
                                  });
            if (declared) {
                // An uninitialised `this` could not pass the assignability check in pop, so it is
                // removed directly.
                stack.pop_back();
                return true;
            }
        }
        return pop(step, owner) && protectedCheck(step, field, true, receiver, slot);
    }
    }
}

void InstructionRules::replaceEverywhere(Frame& frame, const VType& from, const VType& to)
{
    // Each copy of an uninitialised value refers to the same object, so all of them become
    // initialised together. For example, after new, dup and invokespecial <init>, a copy stored in
    // a local also becomes the class type.
    std::replace(frame.locals.begin(), frame.locals.end(), from, to);
    std::replace(frame.stack.begin(), frame.stack.end(), from, to);
}

bool InstructionRules::initCall(Step& step, const CodePoolEntry& method)
{
    // The arguments sit above the receiver and are removed first.
    if (!popArguments(step, method.descriptor))
        return false;
    std::vector<VType>& stack = step.after.stack;
    if (stack.empty())
        return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
    const VType receiver = stack.back();
    const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.size() - 1)};
    stack.pop_back();
    if (receiver.kind == TypeKind::UninitializedThis) {
        // super() or this() must name this class or its direct super class.
        if (method.className != m_method.className && method.className != m_method.superName)
            return fail(step, "Bad <init> method call",
                        javaTypeName(method.className) + ".<init> is of neither this class nor its super class", slot);
        replaceEverywhere(step.after, receiver, m_thisType);
        // Clearing the flag is what later lets a plain return in the constructor pass.
        step.after.thisUninitialized = false;
        return true;
    }
    if (receiver.kind == TypeKind::Uninitialized) {
        // The value of an uninitialized type is the offset of the new that made it. Only a new
        // (0xbb) instruction at that offset supplies a pool entry to check.
        const Instruction* made = instructionAt(receiver.value);
        const CodePoolEntry created = made && made->opcode == 0xbb ? m_method.pool->entry(made->poolIndex) : CodePoolEntry{};
        if (created.kind != PoolKind::Class)
            return fail(step, "Bad operand type when invoking <init>",
                        "no new at " + std::to_string(receiver.value), slot);
        if (created.className != method.className)
            return fail(step, "Call to wrong <init> method",
                        "new " + javaTypeName(created.className) + " initialised by " +
                            javaTypeName(method.className) + ".<init>",
                        slot);
        // Only the copies of this one object are replaced, and the constructor's own flag stays as
        // it is.
        replaceEverywhere(step.after, receiver, m_names.reference(created.className));
        return true;
    }
    return fail(step, "Bad operand type when invoking <init>",
                "type " + text(receiver) + " (" + slot.text() + ") is initialised already", slot);
}

bool InstructionRules::invoke(Step& step)
{
    const std::uint8_t op = step.in.opcode;
    const CodePoolEntry method = m_method.pool->entry(step.in.poolIndex);
    if (op == 0xba) { // invokedynamic
        if (method.kind != PoolKind::InvokeDynamic)
            return fail(step, "Bad instruction", "#" + std::to_string(step.in.poolIndex) + " is no call site");
        // invokedynamic has no receiver. Its call site's descriptor alone gives what is popped and
        // pushed.
        return popArguments(step, method.descriptor) && pushReturn(step, method.descriptor);
    }
    if (method.kind != PoolKind::Methodref && method.kind != PoolKind::InterfaceMethodref)
        return fail(step, "Bad instruction", "#" + std::to_string(step.in.poolIndex) + " is no method");
    if (op == 0xb8) // invokestatic
        return popArguments(step, method.descriptor) && pushReturn(step, method.descriptor);
    if (op == 0xb7 && method.name == "<init>")
        return initCall(step, method);

    VType owner = m_names.reference(method.className);
    // A non-constructor invokespecial must name the current class, one of its super classes, or
    // one of its direct superinterfaces. The receiver must then be of the current class, not just
    // of the named one.
    if (op == 0xb7) { // invokespecial of a method other than <init>
        if (method.className != m_method.className) {
            if (method.kind == PoolKind::InterfaceMethodref) {
                const HierarchyClass* self = m_relations.hierarchy().find(m_method.className);
                const bool direct = self && std::find(self->interfaces.begin(), self->interfaces.end(),
                                                      method.className) != self->interfaces.end();
                if (!direct)
                    return fail(step, "Bad invokespecial instruction",
                                "interface method reference is in an indirect superinterface");
            } else {
                const Answer isSuper = m_relations.isSubclassOf(m_method.className, method.className);
                if (isSuper == Answer::Unknown)
                    return unresolved(step);
                if (isSuper == Answer::No)
                    return fail(step, "Bad invokespecial instruction",
                                "current class isn't assignable to reference class");
            }
        }
        owner = m_thisType;
    }
    if (!popArguments(step, method.descriptor))
        return false;
    std::vector<VType>& stack = step.after.stack;
    if (stack.empty())
        return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
    // The receiver is read before the pop, so protectedCheck can name it. Only invokevirtual,
    // opcode 0xb6, gets that check.
    const VType receiver = stack.back();
    const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.size() - 1)};
    if (!pop(step, owner))
        return false;
    if (op == 0xb6 && !protectedCheck(step, method, false, receiver, slot))
        return false;
    return pushReturn(step, method.descriptor);
}

// ---- Returns, constants and arrays ---------------------------------------------------

bool InstructionRules::returnInstruction(Step& step)
{
    const std::uint8_t op = step.in.opcode;
    MethodDescriptor types;
    if (!parseMethodDescriptorTypes(m_method.descriptor, types))
        return fail(step, "Bad method descriptor", "\"" + m_method.descriptor + "\"");
    const std::string& result = types.result;
    if (op == 0xb1) { // return
        if (result != "V")
            return fail(step, "Method expects a return value", "");
        // A constructor whose `this` is still uninitialised must not return. initCall is what
        // clears the flag.
        if (step.after.thisUninitialized && m_method.name == "<init>")
            return fail(step, "Constructor must call super() or this() before return", "");
        return true;
    }
    // The value first, as the instruction takes it; then the method's type.
    static const TypeKind kinds[] = {TypeKind::Integer, TypeKind::Long, TypeKind::Float, TypeKind::Double,
                                     TypeKind::Reference};
    // The opcodes ireturn to areturn, 0xac to 0xb0, index int, long, float, double and reference
    // in that order.
    const TypeKind kind = kinds[op - 0xac];
    std::vector<VType>& stack = step.after.stack;
    VType value;
    // The value is popped before the method's result type is looked at. A stack problem is
    // therefore reported ahead of a mismatch with the descriptor.
    if (kind == TypeKind::Reference) {
        if (!popReference(step, &value))
            return false;
    } else if (!pop(step, VType{kind, 0})) {
        return false;
    }
    if (result == "V")
        return fail(step, "Method does not expect a return value", "");
    VType expected;
    if (!typeOf(result, expected))
        return fail(step, "Bad method descriptor", "\"" + m_method.descriptor + "\"");
    if (expected.kind != kind)
        return fail(step, "Bad return type", "the method returns " + text(expected));
    if (kind != TypeKind::Reference)
        return true;
    // After the pop, the stack size is the position the returned value held. For example, areturn
    // on {String} names stack[0].
    const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.size())};
    return assignableOrFail(step, value, expected, slot, "Bad return type");
}

bool InstructionRules::ldc(Step& step)
{
    const CodePoolEntry constant = m_method.pool->entry(step.in.poolIndex);
    VType type;
    switch (constant.kind) {
    case PoolKind::Integer: type = VType::integer(); break;
    case PoolKind::Float: type = VType::floating(); break;
    case PoolKind::Long: type = VType::longType(); break;
    case PoolKind::Double: type = VType::doubleType(); break;
    case PoolKind::String: type = VType::reference(TypeNames::kString); break;
    case PoolKind::Class: type = VType::reference(TypeNames::kClass); break;
    case PoolKind::MethodType: type = VType::reference(TypeNames::kMethodType); break;
    case PoolKind::MethodHandle: type = VType::reference(TypeNames::kMethodHandle); break;
    case PoolKind::Dynamic:
        if (!typeOf(constant.descriptor, type))
            return fail(step, "Bad instruction", "#" + std::to_string(step.in.poolIndex) + " has no type");
        break;
    default:
        return fail(step, "Bad instruction", "#" + std::to_string(step.in.poolIndex) + " is no constant");
    }
    // ldc2_w (0x14) must load a long or a double, and ldc or ldc_w must load a one-slot value. So
    // ldc of a Long constant fails here.
    const bool wide = step.in.opcode == 0x14;
    if (type.isWide() != wide)
        return fail(step, "Bad instruction", "#" + std::to_string(step.in.poolIndex) + " is no constant for " +
                                                 step.in.mnemonic());
    return push(step, type);
}

// Pops the array of an array load or store: null, or an array whose
// element descriptor is one of `arrays` ("BZ": byte[] or boolean[]; null:
// any array of references). `element` names what it should hold.
bool InstructionRules::popArray(Step& step, const char* arrays, const VType& element, VType& array)
{
    const std::vector<VType>& stack = step.after.stack;
    // The slot is taken before the pop, so the message names where the array stood.
    const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(stack.empty() ? 0 : stack.size() - 1)};
    if (!popReference(step, &array))
        return false;
    if (array.kind == TypeKind::Null)
        return true;
    const std::string name = array.kind == TypeKind::Reference ? m_names.name(array.value) : "";
    // With letters, the name must be exactly two characters, so "BZ" accepts "[B" and "[Z". For
    // references, the name must start with "[L" or "[[", so "[[I" fits aaload but "[I" does not.
    const bool fits = arrays ? (name.size() == 2 && name[0] == '[' && std::string(arrays).find(name[1]) != std::string::npos)
                             : (name.size() > 1 && name[0] == '[' && (name[1] == 'L' || name[1] == '['));
    if (fits)
        return true;
    return fail(step, "Bad type on operand stack",
                "type " + text(array) + " (" + slot.text() + ") is not an array of " +
                    (arrays ? text(element) : std::string("references")),
                slot);
}

bool InstructionRules::arrayLoad(Step& step, const char* arrays, const VType& element)
{
    VType array;
    // The index is on top and is popped before the array.
    if (!pop(step, VType::integer()) || !popArray(step, arrays, element, array))
        return false;
    if (array.kind == TypeKind::Null)
        return push(step, element.kind == TypeKind::Null ? VType::null() : element);
    // For a reference array, the pushed type is elementOf applied to the array's name. A primitive
    // array pushes the fixed stack type.
    return push(step, arrays ? element : m_names.reference(elementOf(m_names.name(array.value))));
}

bool InstructionRules::arrayStore(Step& step, const char* arrays, const VType& element)
{
    // aastore only asks that the value be some reference. Its relation to the array's element type
    // is not checked here.
    if (arrays ? !pop(step, element) : !popReference(step))
        return false;
    VType array;
    return pop(step, VType::integer()) && popArray(step, arrays, element, array);
}

bool InstructionRules::simple(Step& step)
{
    const FixedEffect& effect = fixedEffects()[step.in.opcode];
    // Letters are read from the end back, since the last letter is the top of the stack. For
    // example, lshl with "JI" pops the int count and then the long.
    for (const char* letter = effect.pops + std::char_traits<char>::length(effect.pops); letter != effect.pops;)
        if (!pop(step, typeOfLetter(*--letter)))
            return false;
    for (const char* letter = effect.pushes; *letter; ++letter)
        if (!push(step, typeOfLetter(*letter)))
            return false;
    return true;
}

bool InstructionRules::handlerFrame(const Frame& frame, std::uint16_t catchType, Frame& out, TypeProblem& problem)
{
    // A handler keeps the locals and flag of the frame it covers, but its stack holds only the
    // caught exception.
    out.locals = frame.locals;
    out.thisUninitialized = frame.thisUninitialized;
    out.stack.clear();
    // A catch type of 0 catches everything, so the stack gets Throwable.
    VType caught = VType::reference(TypeNames::kThrowable);
    if (catchType != 0) {
        const CodePoolEntry entry = m_method.pool->entry(catchType);
        if (entry.kind != PoolKind::Class) {
            problem = TypeProblem{};
            problem.headline = "Bad catch type";
            problem.reason = "#" + std::to_string(catchType) + " is no class";
            return false;
        }
        caught = m_names.reference(entry.className);
        const Answer isThrowable = m_relations.isAssignable(caught, VType::reference(TypeNames::kThrowable));
        // Both No and Unknown refuse the handler. Unknown becomes an Unresolved problem naming the
        // missing class.
        if (isThrowable != Answer::Yes) {
            problem = TypeProblem{};
            if (isThrowable == Answer::Unknown) {
                problem.level = TypeProblem::Level::Unresolved;
                problem.headline = "Cannot decide";
                problem.missingClass = m_relations.missingClass();
                problem.reason = "class " + javaTypeName(problem.missingClass) + " not found";
            } else {
                problem.headline = "Catch type is not a subclass of Throwable";
                problem.reason = text(caught);
            }
            return false;
        }
    }
    out.stack.push_back(caught);
    return true;
}

// ---- One instruction ------------------------------------------------------------------

bool InstructionRules::apply(const Instruction& in, const Frame& before, Frame& after, TypeProblem& problem)
{
    // Every helper works on `after` alone. `before` stays as the frame any problem reports.
    after = before;
    Step step{in, before, after, problem};
    const std::uint8_t op = in.opcode;
    // Opcodes in the fixed-effect table, goto and the switches among them, never reach the switch
    // below.
    if (fixedEffects()[op].pops)
        return simple(step);
    switch (op) {
    case 0x01: return push(step, VType::null());                                   // aconst_null
    case 0x12: case 0x13: case 0x14: return ldc(step);                             // ldc, ldc_w, ldc2_w
    // Each group holds the general form, whose local number comes from its operand, and the _0 to
    // _3 forms.
    case 0x15: case 0x1a: case 0x1b: case 0x1c: case 0x1d: return load(step, localOf(in), VType::integer());
    case 0x16: case 0x1e: case 0x1f: case 0x20: case 0x21: return load(step, localOf(in), VType::longType());
    case 0x17: case 0x22: case 0x23: case 0x24: case 0x25: return load(step, localOf(in), VType::floating());
    case 0x18: case 0x26: case 0x27: case 0x28: case 0x29: return load(step, localOf(in), VType::doubleType());
    case 0x19: case 0x2a: case 0x2b: case 0x2c: case 0x2d: return loadReference(step, localOf(in));
    case 0x2e: case 0x2f: case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: // iaload ... saload
        return arrayLoad(step, arrayKinds()[op - 0x2e].arrays, arrayKinds()[op - 0x2e].element);
    case 0x36: case 0x3b: case 0x3c: case 0x3d: case 0x3e:
        // The stored type is the instruction's own type, and store then clears any long or double
        // it cuts.
        return pop(step, VType::integer()) && store(step, localOf(in), VType::integer());
    case 0x37: case 0x3f: case 0x40: case 0x41: case 0x42:
        return pop(step, VType::longType()) && store(step, localOf(in), VType::longType());
    case 0x38: case 0x43: case 0x44: case 0x45: case 0x46:
        return pop(step, VType::floating()) && store(step, localOf(in), VType::floating());
    case 0x39: case 0x47: case 0x48: case 0x49: case 0x4a:
        return pop(step, VType::doubleType()) && store(step, localOf(in), VType::doubleType());
    case 0x3a: case 0x4b: case 0x4c: case 0x4d: case 0x4e: { // astore
        std::vector<VType>& stack = after.stack;
        if (stack.empty())
            return fail(step, "Operand stack underflow", "Attempt to pop empty stack.");
        const VType value = stack.back();
        // A return address left by jsr may be stored only in inference mode. Otherwise the value
        // must be reference-like.
        const bool address = m_inference && value.kind == TypeKind::ReturnAddress;
        if (!address && !popReference(step))
            return false;
        if (address)
            stack.pop_back();
        // Stores the value's own type, so null, uninitialized or a return address keep that
        // identity in the local.
        return store(step, localOf(in), value);
    }
    case 0x4f: case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: // iastore ... sastore
        return arrayStore(step, arrayKinds()[op - 0x4f].arrays, arrayKinds()[op - 0x4f].element);
    case 0x57: case 0x58: case 0x59: case 0x5a: case 0x5b: case 0x5c: case 0x5d: case 0x5e: case 0x5f:
        return stackShuffle(step);
    case 0x84: // iinc
        // iinc needs an int in the local and leaves the frame unchanged.
        if (in.local >= after.locals.size() || after.locals[in.local] != VType::integer())
            return fail(step, "Bad local variable type",
                        "type " + (in.local < after.locals.size() ? text(after.locals[in.local]) : std::string("top")) +
                            " (locals[" + std::to_string(in.local) + "]) is not assignable to int",
                        SlotRef{SlotRef::Local, static_cast<std::uint16_t>(in.local)});
        return true;
    case 0xa5: case 0xa6: // if_acmpeq, if_acmpne
        return popReference(step) && popReference(step);
    case 0xc6: case 0xc7: // ifnull, ifnonnull
        return popReference(step);
    case 0xa8: case 0xc9: // jsr, jsr_w
        if (!m_inference)
            return fail(step, "Bad instruction", in.mnemonic() + " is not allowed in a class file checked against its StackMapTable");
        // The return address records the subroutine's start, the jsr's target.
        return push(step, VType::returnAddress(in.target));
    case 0xa9: { // ret
        if (!m_inference)
            return fail(step, "Bad instruction", "ret is not allowed in a class file checked against its StackMapTable");
        const SlotRef slot{SlotRef::Local, static_cast<std::uint16_t>(in.local)};
        // ret only checks that the local holds a return address. Where control then goes is left
        // to the analysis.
        if (in.local >= after.locals.size() || after.locals[in.local].kind != TypeKind::ReturnAddress)
            return fail(step, "Bad local variable type",
                        "type " + (in.local < after.locals.size() ? text(after.locals[in.local]) : std::string("top")) +
                            " (" + slot.text() + ") is no return address",
                        slot);
        return true;
    }
    case 0xac: case 0xad: case 0xae: case 0xaf: case 0xb0: case 0xb1:
        return returnInstruction(step);
    case 0xb2: case 0xb3: case 0xb4: case 0xb5:
        return fieldInstruction(step);
    case 0xb6: case 0xb7: case 0xb8: case 0xb9: case 0xba:
        return invoke(step);
    case 0xbb: { // new
        // The uninitialized type is tagged with this instruction's offset. A copy still on the
        // stack means an object from an earlier pass through this new was never initialised.
        // Copies in the locals become top instead.
        const VType made = VType::uninitialized(in.offset);
        if (std::find(after.stack.begin(), after.stack.end(), made) != after.stack.end())
            return fail(step, "Bad type on operand stack",
                        "the object made by this new is still on the stack uninitialized");
        std::replace(after.locals.begin(), after.locals.end(), made, VType::top());
        return push(step, made);
    }
    case 0xbc: { // newarray
        // The codes 4 to 11 map to the JVM's array type codes, boolean to long, in order. For
        // example, code 10 gives 10 - 4 = 6, which is "[I".
        static const char* const arrays[] = {"[Z", "[C", "[F", "[D", "[B", "[S", "[I", "[J"};
        if (in.value < 4 || in.value > 11)
            return fail(step, "Bad instruction", "newarray of type " + std::to_string(in.value));
        return pop(step, VType::integer()) && push(step, m_names.reference(arrays[in.value - 4]));
    }
    case 0xbd: { // anewarray
        const CodePoolEntry element = m_method.pool->entry(in.poolIndex);
        if (element.kind != PoolKind::Class)
            return fail(step, "Bad instruction", "#" + std::to_string(in.poolIndex) + " is no class");
        return pop(step, VType::integer()) && push(step, m_names.reference(arrayOf(element.className)));
    }
    case 0xbe: { // arraylength
        VType array;
        const SlotRef slot{SlotRef::Stack, static_cast<std::uint16_t>(after.stack.empty() ? 0 : after.stack.size() - 1)};
        if (!popReference(step, &array))
            return false;
        // The name is checked only as an array descriptor starting with '['. null passes as well.
        if (array.kind != TypeKind::Null &&
            (array.kind != TypeKind::Reference || m_names.name(array.value)[0] != '['))
            return fail(step, "Bad type on operand stack",
                        "type " + text(array) + " (" + slot.text() + ") is not an array", slot);
        return push(step, VType::integer());
    }
    case 0xbf: // athrow
        return pop(step, VType::reference(TypeNames::kThrowable));
    case 0xc0: { // checkcast
        const CodePoolEntry target = m_method.pool->entry(in.poolIndex);
        if (target.kind != PoolKind::Class)
            return fail(step, "Bad instruction", "#" + std::to_string(in.poolIndex) + " is no class");
        // Any reference goes in, and the named class comes out, whatever it was before.
        return popReference(step) && push(step, m_names.reference(target.className));
    }
    case 0xc1: // instanceof
        return popReference(step) && push(step, VType::integer());
    case 0xc2: case 0xc3: // monitorenter, monitorexit
        return popReference(step);
    case 0xc5: { // multianewarray
        const CodePoolEntry target = m_method.pool->entry(in.poolIndex);
        if (target.kind != PoolKind::Class)
            return fail(step, "Bad instruction", "#" + std::to_string(in.poolIndex) + " is no class");
        // `in.value` dimension counts are popped, all ints. The result is the pool's class itself,
        // which already names the array type.
        for (std::int32_t d = 0; d < in.value; ++d)
            if (!pop(step, VType::integer()))
                return false;
        return push(step, m_names.reference(target.className));
    }
    default:
        // Any opcode not handled above is refused, with its number in the reason.
        return fail(step, "Bad instruction", "opcode " + std::to_string(op));
    }
}
