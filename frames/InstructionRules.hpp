// The type rules of each instruction (JVMS §4.10.1.9, and the same rules
// as inference applies them, §4.10.2): what an instruction takes from the
// frame before it and what it leaves in the frame after it. Shared by the
// type checker and the inference; neither knows an opcode by itself.
#ifndef QUILLON_FRAMES_INSTRUCTIONRULES_HPP
#define QUILLON_FRAMES_INSTRUCTIONRULES_HPP

#include "Disassembler.hpp"
#include "Frame.hpp"
#include "MethodCode.hpp"
#include "TypeProblem.hpp"
#include "TypeRelations.hpp"

#include <vector>

class InstructionRules {
public:
    // `instructions` are the method's decoded instructions (for the `new`
    // behind an uninitialized type); `inference` allows what only the
    // inference of old class files takes (jsr, ret).
    InstructionRules(const MethodCode& method, TypeRelations& relations, const std::vector<Instruction>& instructions,
                     bool inference);

    // The frame at the method's entry: `this` (uninitializedThis in a
    // constructor other than Object's), then the parameters. False with a
    // problem for a descriptor that does not fit max_locals.
    bool initialFrame(Frame& frame, TypeProblem& problem);

    // Applies `in` to `before`, the frame before it, giving in `after` the
    // frame after it: what the next instruction and the branch targets get.
    // False, with `problem` set (its bci and frame the instruction's), when
    // the instruction is not type safe there.
    bool apply(const Instruction& in, const Frame& before, Frame& after, TypeProblem& problem);

    // The frame an exception handler catching `catchType` (a pool index;
    // 0 for any) gets from `frame`, the frame before an instruction it
    // covers. False with a problem when the catch type is no Throwable.
    bool handlerFrame(const Frame& frame, std::uint16_t catchType, Frame& out, TypeProblem& problem);

    TypeRelations& relations() { return m_relations; }
    TypeNames& names() { return m_names; }

    // The instruction at `offset`, or null when none starts there.
    const Instruction* instructionAt(std::uint32_t offset) const;

private:
    struct Step;
    bool fail(Step& step, std::string headline, std::string reason, SlotRef slot = {});
    bool unresolved(Step& step);
    bool pop(Step& step, const VType& expected);
    bool popReference(Step& step, VType* popped = nullptr);
    bool popCategory(Step& step, int slots, std::vector<VType>& values);
    bool push(Step& step, const VType& type);
    bool load(Step& step, std::uint32_t index, const VType& expected);
    bool loadReference(Step& step, std::uint32_t index);
    bool store(Step& step, std::uint32_t index, const VType& type);
    bool popArguments(Step& step, const std::string& descriptor);
    bool pushReturn(Step& step, const std::string& descriptor);
    bool popArray(Step& step, const char* arrays, const VType& element, VType& array);
    bool arrayLoad(Step& step, const char* arrays, const VType& element);
    bool arrayStore(Step& step, const char* arrays, const VType& element);
    bool fieldInstruction(Step& step);
    bool invoke(Step& step);
    bool initCall(Step& step, const CodePoolEntry& method);
    bool protectedCheck(Step& step, const CodePoolEntry& member, bool field, const VType& receiver, SlotRef slot);
    bool returnInstruction(Step& step);
    bool stackShuffle(Step& step);
    bool ldc(Step& step);
    bool simple(Step& step);
    bool assignableOrFail(Step& step, const VType& from, const VType& to, SlotRef slot, const char* headline);
    bool typeOf(const std::string& descriptor, VType& type);
    void replaceEverywhere(Frame& frame, const VType& from, const VType& to);
    std::string text(const VType& type) const { return typeText(type, m_names); }

    const MethodCode& m_method;
    TypeRelations& m_relations;
    TypeNames& m_names;
    const std::vector<Instruction>& m_instructions;
    bool m_inference;
    VType m_thisType;
};

#endif
