// What makes a reference, shared by the two readers of references: the walk
// over a parsed tree (ClassReferences.cpp) and the reading straight from a
// class's bytes (ClassBytesReferences.cpp). Which opcodes refer to what,
// the number each constant-pushing opcode stands for, and the classes a
// descriptor or a generic signature names.
#ifndef QUILLON_INSPECT_REFERENCERULES_HPP
#define QUILLON_INSPECT_REFERENCERULES_HPP

#include "Disassembler.hpp"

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

// Tells `walk` what each instruction of `code` refers to, by the opcode
// table: walk.addClassEntry, addMemberEntry, addCallSite, addLoadable (a
// pool index and the site), addImmediateNumber (the value and the site) and
// addImpliedNumber (the table's entry and the site). `siteOf(instruction)`
// gives an instruction's site.
template <class Walk, class SiteOf>
void walkCodeReferences(Walk& walk, const unsigned char* code, std::size_t size, SiteOf siteOf)
{
    const std::array<OperandUse, 256>& uses = operandUses();
    CodeReader reader(code, size);
    Instruction in;
    while (reader.next(in)) {
        const OperandUse operandUse = uses[in.opcode];
        if (operandUse == OperandUse::None)
            continue;
        const auto site = siteOf(in);
        switch (operandUse) {
        case OperandUse::ClassEntry:
            walk.addClassEntry(in.poolIndex, site);
            break;
        case OperandUse::MemberEntry:
            walk.addMemberEntry(in.poolIndex, site);
            break;
        case OperandUse::CallSite:
            walk.addCallSite(in.poolIndex, site);
            break;
        case OperandUse::LoadedConstant:
            walk.addLoadable(in.poolIndex, site);
            break;
        case OperandUse::ImmediateNumber:
            walk.addImmediateNumber(in.value, site);
            break;
        case OperandUse::ImpliedNumber:
            if (const ImpliedNumber* implied = findImpliedNumber(in.opcode))
                walk.addImpliedNumber(*implied, site);
            break;
        case OperandUse::None:
            break;
        }
    }
}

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
