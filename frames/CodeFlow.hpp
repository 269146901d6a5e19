// Where control goes from an instruction: its branch and switch targets,
// and whether it falls through to the next one.
#ifndef QUILLON_FRAMES_CODEFLOW_HPP
#define QUILLON_FRAMES_CODEFLOW_HPP

#include "Disassembler.hpp"

#include <cstdint>
#include <vector>

// goto, the switches, the returns, athrow, ret and jsr (which goes to its
// subroutine; the return comes through ret).
bool endsFlow(const Instruction& in);

// The targets a branch or switch may go to (a switch's default first),
// the subroutine of a jsr; empty for other instructions.
void branchTargets(const Instruction& in, std::vector<std::uint32_t>& targets);

// The index of the instruction at `offset`, or -1.
long indexAt(const std::vector<Instruction>& instructions, std::uint32_t offset);

#endif
