/*
 * Decodes a method's bytecode one instruction at a time with CodeReader, stopping at the first
 * fault, which is kept with the offset of the instruction that caused it. next reads the opcode,
 * looks up its OpcodeInfo, checks that the bytes are there, reads the operands by layout and then
 * advances by the instruction's length; readSwitch handles the variable-length switches, and the
 * wide case turns the instruction into its widened form. decodeAll drives a reader to the end or
 * to the fault; disassemble keeps the instructions, while instructionCount only counts them.
 */
#include "Disassembler.hpp"

#include <cstdio>

namespace {

const std::uint8_t kIinc = 0x84;

std::string hexByte(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

} // namespace

std::string Instruction::mnemonic() const
{
    // Unknown opcodes fall back to hex; a widened instruction gets "_w", e.g. "iinc_w".
    std::string name = info ? info->mnemonic : hexByte(opcode);
    if (wide)
        name += "_w";
    return name;
}

std::string CodeFault::text() const
{
    // E.g. "offset 12: " followed by the problem.
    return "offset " + std::to_string(offset) + ": " + problem;
}

std::uint16_t CodeReader::u2(std::size_t at) const
{
    // Operands are big-endian: the first byte is the high one.
    return static_cast<std::uint16_t>(m_code[at] << 8 | m_code[at + 1]);
}

std::int32_t CodeReader::s4(std::size_t at) const
{
    const std::uint32_t value = std::uint32_t(m_code[at]) << 24 | std::uint32_t(m_code[at + 1]) << 16 |
                                std::uint32_t(m_code[at + 2]) << 8 | m_code[at + 3];
    // Reinterpreted as signed, so ff ff ff fe gives -2.
    return static_cast<std::int32_t>(value);
}

bool CodeReader::fail(std::string problem)
{
    // The fault is sticky: next returns false from then on, and since m_pos only advances on
    // success the offset is the failing instruction's start.
    m_faulted = true;
    m_fault.offset = static_cast<std::uint32_t>(m_pos);
    m_fault.problem = std::move(problem);
    return false;
}

// True when `bytes` bytes from the current offset lie inside the code.
bool CodeReader::need(std::size_t bytes, const char* mnemonic)
{
    // Written as a subtraction so m_pos + bytes cannot overflow; m_pos never passes m_size.
    if (bytes <= m_size - m_pos)
        return true;
    return fail(std::string(mnemonic) + " needs " + std::to_string(bytes) + " bytes, the code has " +
                std::to_string(m_size - m_pos) + " left");
}

bool CodeReader::branchTarget(std::int64_t target, const char* mnemonic, std::uint32_t& out)
{
    // Targets arrive as 64-bit so a negative offset is caught rather than wrapping; a target equal
    // to the code length is already outside, e.g. 10 in 10 bytes of code.
    if (target < 0 || static_cast<std::uint64_t>(target) >= m_size)
        return fail(std::string(mnemonic) + " target " + std::to_string(target) + " lies outside the code (length " +
                    std::to_string(m_size) + ")");
    out = static_cast<std::uint32_t>(target);
    return true;
}

bool CodeReader::readSwitch(Instruction& out)
{
    const char* mnemonic = out.info->mnemonic;
    const bool table = out.info->layout == OperandLayout::TableSwitch;
    // The operands start at the next multiple of four from the start of the code.
    const std::size_t padding = (4 - (m_pos + 1) % 4) % 4;
    // Counts the opcode, the padding and the fixed operands: default, low and high (12 bytes) or
    // default and npairs (8 bytes).
    const std::size_t fixed = 1 + padding + (table ? 12 : 8);
    if (!need(fixed, mnemonic))
        return false;
    const std::size_t operands = m_pos + 1 + padding;
    // Switch offsets are relative to the opcode, not to the operands.
    const std::int64_t base = static_cast<std::int64_t>(m_pos);
    if (!branchTarget(base + s4(operands), mnemonic, out.target))
        return false;

    std::uint64_t entries = 0;
    std::size_t entrySize = 0;
    if (table) {
        out.low = s4(operands + 4);
        out.high = s4(operands + 8);
        if (out.low > out.high)
            return fail(std::string(mnemonic) + " low " + std::to_string(out.low) + " > high " +
                        std::to_string(out.high));
        // Computed in 64 bits: low -2147483648 and high 2147483647 give 4294967296 entries without
        // overflow.
        entries = static_cast<std::uint64_t>(std::int64_t(out.high) - out.low) + 1;
        entrySize = 4;
    } else {
        const std::int32_t npairs = s4(operands + 4);
        if (npairs < 0)
            return fail(std::string(mnemonic) + " has a negative pair count " + std::to_string(npairs));
        entries = static_cast<std::uint64_t>(npairs);
        entrySize = 8;
    }
    // Checked before anything is stored, so that a count of four billion
    // costs nothing.
    const std::size_t left = m_size - m_pos - fixed;
    // A division, not a multiplication, so a huge count cannot overflow the test.
    if (entries > left / entrySize)
        return fail(std::string(mnemonic) + " table of " + std::to_string(entries) + " entries runs past the end of the code");

    const std::size_t first = operands + (table ? 12 : 8);
    out.cases.reserve(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < entries; ++i) {
        SwitchCase entry{};
        std::int32_t offset = 0;
        if (table) {
            // Each tableswitch case matches low plus its position, e.g. low 3 gives matches 3, 4,
            // 5 and so on.
            entry.match = static_cast<std::int32_t>(out.low + static_cast<std::int64_t>(i));
            offset = s4(first + 4 * i);
        } else {
            entry.match = s4(first + 8 * i);
            offset = s4(first + 8 * i + 4);
        }
        if (!branchTarget(base + offset, mnemonic, entry.target))
            return false;
        out.cases.push_back(entry);
    }
    // The length includes the padding, so m_pos then lands on the next opcode.
    out.length = static_cast<std::uint32_t>(fixed + entries * entrySize);
    return true;
}

bool CodeReader::next(Instruction& out)
{
    if (m_faulted || m_pos >= m_size)
        return false;
    // Reset so no operand from the previous instruction carries over.
    out = Instruction();
    out.offset = static_cast<std::uint32_t>(m_pos);
    out.opcode = u1(m_pos);
    out.info = findOpcode(out.opcode);
    if (!out.info)
        return fail("unknown opcode " + hexByte(out.opcode));

    const OpcodeInfo& info = *out.info;
    const char* mnemonic = info.mnemonic;
    // A length of 0 marks a variable-length layout, checked inside its own case below.
    if (info.length != 0 && !need(info.length, mnemonic))
        return false;
    const std::size_t at = m_pos + 1; // the first operand byte
    out.length = info.length;

    switch (info.layout) {
    case OperandLayout::None:
        break;
    case OperandLayout::Local:
        out.local = u1(at);
        break;
    case OperandLayout::SignedByte:
        out.value = static_cast<std::int8_t>(u1(at));
        break;
    case OperandLayout::SignedShort:
        out.value = static_cast<std::int16_t>(u2(at));
        break;
    case OperandLayout::PoolIndexByte:
        out.poolIndex = u1(at);
        break;
    case OperandLayout::PoolIndex:
        out.poolIndex = u2(at);
        break;
    case OperandLayout::LocalIncrement:
        out.local = u1(at);
        out.value = static_cast<std::int8_t>(u1(at + 1));
        break;
    case OperandLayout::Branch:
        // The signed 16-bit offset is added to the opcode's own offset, e.g. ff fd at offset 10
        // targets 7.
        if (!branchTarget(static_cast<std::int64_t>(m_pos) + static_cast<std::int16_t>(u2(at)), mnemonic, out.target))
            return false;
        break;
    case OperandLayout::WideBranch:
        if (!branchTarget(static_cast<std::int64_t>(m_pos) + s4(at), mnemonic, out.target))
            return false;
        break;
    case OperandLayout::InterfaceCall:
    case OperandLayout::MultiArray:
        out.poolIndex = u2(at);
        // Both layouts carry a pool index followed by one unsigned byte, which goes into value.
        out.value = u1(at + 2);
        break;
    case OperandLayout::DynamicCall:
        out.poolIndex = u2(at);
        break;
    case OperandLayout::ArrayType:
        out.value = u1(at);
        // The element-type byte must be one newarrayTypeName knows; otherwise decoding faults
        // here.
        if (!newarrayTypeName(u1(at)))
            return fail(std::string(mnemonic) + " names no element type: " + std::to_string(out.value));
        break;
    case OperandLayout::TableSwitch:
    case OperandLayout::LookupSwitch:
        if (!readSwitch(out))
            return false;
        break;
    case OperandLayout::Wide: {
        if (!need(2, mnemonic))
            return false;
        const std::uint8_t widened = u1(at);
        const OpcodeInfo* widenedInfo = findOpcode(widened);
        // Only Local-layout opcodes and iinc may follow wide; anything else faults.
        const bool widenable = widenedInfo && (widenedInfo->layout == OperandLayout::Local || widened == kIinc);
        if (!widenable)
            return fail("wide before " + (widenedInfo ? std::string(widenedInfo->mnemonic) : hexByte(widened)) +
                        ", which it cannot widen");
        // Four bytes for wide, the opcode and a two-byte local index; iinc adds a two-byte signed
        // constant, making six.
        const std::size_t length = widened == kIinc ? 6 : 4;
        if (!need(length, widened == kIinc ? "wide iinc" : "wide"))
            return false;
        // The instruction is reported as the widened opcode with wide set, while its offset stays
        // at the wide byte.
        out.opcode = widened;
        out.info = widenedInfo;
        out.wide = true;
        out.local = u2(at + 1);
        if (widened == kIinc)
            out.value = static_cast<std::int16_t>(u2(at + 3));
        out.length = static_cast<std::uint32_t>(length);
        break;
    }
    }
    m_pos += out.length;
    return true;
}

namespace {

// Decodes to the end or the first fault, handing each instruction to
// `take`; returns the reader, which knows the fault.
template <class Take>
CodeReader decodeAll(const unsigned char* code, std::size_t size, Take take)
{
    CodeReader reader(code, size);
    Instruction instruction;
    // Stops at the end of the code or at the first fault, leaving the fault in the reader.
    while (reader.next(instruction))
        take(instruction);
    return reader;
}

} // namespace

Disassembly disassemble(const unsigned char* code, std::size_t size)
{
    Disassembly result;
    const CodeReader reader =
        decodeAll(code, size, [&result](Instruction& in) { result.instructions.push_back(std::move(in)); });
    result.faulted = reader.faulted();
    if (result.faulted)
        result.fault = reader.fault();
    return result;
}

std::size_t instructionCount(const unsigned char* code, std::size_t size, CodeFault* fault)
{
    std::size_t count = 0;
    const CodeReader reader = decodeAll(code, size, [&count](const Instruction&) { ++count; });
    // The fault is optional output; the count covers only the instructions decoded before it.
    if (fault && reader.faulted())
        *fault = reader.fault();
    return count;
}
