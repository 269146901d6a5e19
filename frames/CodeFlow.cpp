/*
 * Gives the control-flow facts the analyses need about each decoded instruction: whether it can
 * fall through, where it can branch, and how to find the instruction at a given bytecode offset.
 */
#include "CodeFlow.hpp"

#include <algorithm>

bool endsFlow(const Instruction& in)
{
    switch (in.opcode) {
    // jsr counts as ending the flow. Its fall-through is reached only through the subroutine's
    // ret.
    case 0xa7: case 0xc8:                                   // goto, goto_w
    case 0xa8: case 0xc9: case 0xa9:                        // jsr, jsr_w, ret
    case 0xaa: case 0xab:                                   // tableswitch, lookupswitch
    case 0xac: case 0xad: case 0xae: case 0xaf: case 0xb0: case 0xb1: // returns
    case 0xbf:                                              // athrow
        return true;
    default:
        return false;
    }
}

void branchTargets(const Instruction& in, std::vector<std::uint32_t>& targets)
{
    targets.clear();
    switch (in.info->layout) {
    case OperandLayout::Branch:
    case OperandLayout::WideBranch:
        targets.push_back(in.target);
        break;
    case OperandLayout::TableSwitch:
    case OperandLayout::LookupSwitch:
        // For a switch, `in.target` is the default, so it comes before the case targets.
        targets.push_back(in.target);
        for (const SwitchCase& each : in.cases)
            targets.push_back(each.target);
        break;
    default:
        break;
    }
}

long indexAt(const std::vector<Instruction>& instructions, std::uint32_t offset)
{
    // A binary search, which needs `instructions` sorted by offset. An offset that falls inside an
    // instruction rather than at its start gives -1.
    const auto found = std::lower_bound(instructions.begin(), instructions.end(), offset,
                                        [](const Instruction& in, std::uint32_t at) { return in.offset < at; });
    return found != instructions.end() && found->offset == offset ? found - instructions.begin() : -1;
}
