// The parts of a Code tab listing that lead somewhere when followed: the
// operand of an instruction that names a pool entry (its "#N" and the
// comment that says what the entry is), the target of a branch, and each
// target of a tableswitch or lookupswitch, one per case line and one on the
// default line. Apart from any widget, so that what is a link is decided
// once, from the listing's own lines.
#ifndef QUILLON_VIEWS_OPERANDLINKS_HPP
#define QUILLON_VIEWS_OPERANDLINKS_HPP

#include "ConstantPoolView.hpp"
#include "Disassembler.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OperandLink {
    enum class Kind { PoolEntry, Instruction };
    Kind kind = Kind::PoolEntry;
    std::size_t line = 0;  // the listing's line that shows it
    std::size_t begin = 0; // the bytes [begin, end) of that line
    std::size_t end = 0;
    std::size_t instruction = 0;       // the instruction it is an operand of
    std::uint32_t poolIndex = 0;       // PoolEntry: the entry named
    std::size_t targetInstruction = 0; // Instruction: the instruction it leads to
};

// The links of every line, in the order of the lines and, within a line, of
// their columns. `lines` and `firstLine` are a listing's lines and the first
// line of each instruction (one more entry, past the last instruction).
// An operand is a link only where it leads to something that is there: a
// pool entry that exists, a target at which an instruction begins.
std::vector<OperandLink> operandLinks(const std::vector<Instruction>& instructions,
                                      const std::vector<std::string>& lines, const std::vector<std::size_t>& firstLine,
                                      const ConstantPoolView& pool);

#endif
