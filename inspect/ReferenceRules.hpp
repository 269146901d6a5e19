// What makes a reference, shared by the two readers of references: the walk
// over a parsed tree (ClassReferences.cpp) and the reading straight from a
// class's bytes (ClassBytesReferences.cpp). Which opcodes refer to what,
// the number each constant-pushing opcode stands for, and the classes a
// descriptor or a generic signature names.
#ifndef QUILLON_INSPECT_REFERENCERULES_HPP
#define QUILLON_INSPECT_REFERENCERULES_HPP

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class OperandUse : std::uint8_t {
    None,
    ClassEntry,      // a Class entry: new, checkcast, instanceof, anewarray, multianewarray
    MemberEntry,     // a Fieldref, Methodref or InterfaceMethodref: get/put/invoke
    CallSite,        // an InvokeDynamic entry and its bootstrap method
    LoadedConstant,  // whatever ldc, ldc_w and ldc2_w load
    ImmediateNumber, // the value in the instruction: bipush, sipush
    ImpliedNumber,   // the value the opcode stands for: iconst_3, lconst_1, fconst_2, dconst_0
};

// What each opcode's operand refers to, by opcode.
const std::array<OperandUse, 256>& operandUses();

// The value an opcode of ImpliedNumber stands for, as javap would write it
// as a constant.
struct ImpliedNumber {
    std::uint8_t opcode;
    bool integral;
    int value;
    const char* text;
};
const ImpliedNumber* findImpliedNumber(std::uint8_t opcode);

// Element values nest at most this deep in attributes read from raw bytes,
// as the grammar bounds those it reads itself.
constexpr int kMaxElementValueDepth = 64;

// Calls `found` with each class a descriptor or generic signature names, in
// order, repeats included; an inner class of a parameterized outer one
// (Lp/Outer<TT;>.Inner;) as p/Outer$Inner. Stops quietly at the first
// malformed part. The view passed is valid during the call only.
class SignatureClassSink {
public:
    virtual void found(std::string_view name) = 0;

protected:
    ~SignatureClassSink() = default;
};
void scanSignatureClasses(std::string_view signature, SignatureClassSink& sink);

#endif
