// Decodes a method's code array into instructions, one at a time, with the
// bytes each occupies. Never reads past the array: at the first instruction
// that cannot be decoded (an unknown opcode, operands or a switch table that
// run past the end, a switch with low > high, a branch outside the code, a
// wide before an opcode it cannot widen) decoding stops and the fault says
// what is wrong at which offset.
#ifndef QUILLON_INSPECT_DISASSEMBLER_HPP
#define QUILLON_INSPECT_DISASSEMBLER_HPP

#include "Opcodes.hpp"
#include "ValueAST.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SwitchCase {
    std::int32_t match;
    std::uint32_t target; // absolute offset in the code
};

struct Instruction {
    std::uint32_t offset = 0; // of the opcode (of the wide prefix for a widened instruction)
    std::uint32_t length = 0; // every byte of it: prefix, opcode, padding, operands
    std::uint8_t opcode = 0;  // the instruction's own opcode; iinc for wide iinc
    bool wide = false;        // preceded by wide: local and increment are 16 bits
    const OpcodeInfo* info = nullptr; // of `opcode`, never null in a decoded instruction

    // Operands; which ones hold something depends on info->layout.
    std::uint32_t poolIndex = 0; // Pool*, InterfaceCall, DynamicCall, MultiArray
    std::uint32_t local = 0;     // Local, LocalIncrement
    std::int32_t value = 0;      // bipush/sipush value, iinc increment, invokeinterface count,
                                 // multianewarray dimensions, newarray element type
    std::uint32_t target = 0;    // branch target; the default target of a switch
    std::int32_t low = 0;        // tableswitch
    std::int32_t high = 0;       // tableswitch
    std::vector<SwitchCase> cases; // tableswitch (low to high) and lookupswitch, in code order

    // The mnemonic as javap writes it: "iinc_w" for a widened iinc.
    std::string mnemonic() const;
};

// Why decoding stopped before the end of the code.
struct CodeFault {
    std::uint32_t offset = 0; // of the instruction that could not be decoded
    std::string problem;      // "unknown opcode 0xcb", "tableswitch low 5 > high 3", ...
    std::string text() const; // "offset 12: <problem>"
};

class CodeReader {
public:
    CodeReader(const unsigned char* code, std::size_t size) : m_code(code), m_size(size) {}

    // Decodes the instruction at the current offset into `out` and moves
    // past it. False at the end of the code and at a fault, which then
    // stays set; `out` is unspecified after false.
    bool next(Instruction& out);

    bool faulted() const { return m_faulted; }
    const CodeFault& fault() const { return m_fault; }
    std::size_t offset() const { return m_pos; }

private:
    bool fail(std::string problem);
    bool need(std::size_t bytes, const char* mnemonic);
    std::uint8_t u1(std::size_t at) const { return m_code[at]; }
    std::uint16_t u2(std::size_t at) const;
    std::int32_t s4(std::size_t at) const;
    bool branchTarget(std::int64_t target, const char* mnemonic, std::uint32_t& out);
    bool readSwitch(Instruction& out);

    const unsigned char* m_code;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_faulted = false;
    CodeFault m_fault;
};

// The bytes of the class file that `instruction` occupies, given the
// CODE_BYTES node of the code it was decoded from (whose range is the code
// array itself): what the hex pane highlights for it.
inline ByteRange classFileRange(const ValueAST& codeBytes, const Instruction& instruction)
{
    const std::uint32_t start = codeBytes.byteRange().start + instruction.offset;
    return ByteRange{start, start + instruction.length};
}

// Every instruction up to the end of the code or the first fault.
struct Disassembly {
    std::vector<Instruction> instructions;
    bool faulted = false;
    CodeFault fault;
};
Disassembly disassemble(const unsigned char* code, std::size_t size);

// The number of instructions that decode, up to the end or the first fault;
// stores nothing, so it suits counting every method of a class. `fault`,
// when given, receives the fault (offset and problem) or is left untouched.
std::size_t instructionCount(const unsigned char* code, std::size_t size, CodeFault* fault = nullptr);
inline std::size_t instructionCount(const std::vector<unsigned char>& code, CodeFault* fault = nullptr)
{
    return instructionCount(code.data(), code.size(), fault);
}

#endif
