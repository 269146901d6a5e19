/*
 * Turns a CodeModel's instructions into bytecode in two passes. The first pass gives each
 * instruction its offset from its encoded length, and a switch's padding depends on where that
 * switch lands. The second pass writes opcodes and operands and resolves labels to relative
 * distances through labelPlaces. A label resolves to a fixed value, to the offset of the line it
 * names, or, for a numeric name, to the number as written when no numeric label has moved. Errors
 * go into the caller's list with their text positions instead of stopping the pass, and a label
 * that fails to resolve writes a zero distance, so the byte length never changes.
 */
#include "CodeAssembly.hpp"

#include "Opcodes.hpp"

namespace {

const std::uint8_t kWide = 0xc4, kIinc = 0x84;

// Writes the low size bytes of value, most significant first, and drops higher bits, so a distance
// of -3 cast to 64 bits and put in 2 bytes gives ff fd.
void put(std::vector<unsigned char>& out, std::uint64_t value, int size)
{
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Bytes needed after a switch opcode at offset so its operands start on a multiple of four: offset
// 0 gives 3, offset 3 gives 0 and offset 5 gives 2.
std::uint32_t padding(std::uint32_t offset) { return (4 - (offset + 1) % 4) % 4; }

// A tableswitch is the opcode, its padding, three 4-byte words and one word per case, and a
// lookupswitch has two words and a pair per case; a tableswitch at offset 1 with 3 cases is
// 1+2+12+12 = 27 bytes.
std::uint32_t lengthAt(const InstructionModel& in, std::uint32_t offset)
{
    if (in.kind == ItemKind::Bytes)
        return static_cast<std::uint32_t>(in.raw.size());
    const OpcodeInfo* info = findOpcode(in.opcode);
    // A wide form is 4 bytes, or 6 for iinc because of its 2-byte increment, which matches what
    // the second pass writes.
    if (in.wide)
        return in.opcode == kIinc ? 6 : 4;
    switch (info->layout) {
    case OperandLayout::TableSwitch:
        return 1 + padding(offset) + 12 + 4 * static_cast<std::uint32_t>(in.cases.size());
    case OperandLayout::LookupSwitch:
        return 1 + padding(offset) + 8 + 8 * static_cast<std::uint32_t>(in.cases.size());
    default:
        return info->length;
    }
}

} // namespace

LabelPlace labelPlaces(const CodeModel& code, const AssembledCode& assembled)
{
    // The resolver captures code and assembled by reference, so both must outlive it. It tries a
    // fixed value first, then a named line's offset, then a numeric name taken as written only
    // when no numeric label moved.
    return [&code, &assembled](const LabelRef& label, std::uint32_t& offset, std::string& error) {
        if (label.final) {
            offset = label.value;
            return true;
        }
        const auto found = code.labels.find(label.name);
        if (found != code.labels.end()) {
            offset = assembled.offsets[found->second.first];
            return true;
        }
        if (label.numeric && !assembled.moved) {
            offset = label.value;
            return true;
        }
        error = label.numeric ? "no line of this code has the offset " + label.name +
                                    " (code was inserted or removed, so every offset must be a line's label)"
                              : "the label " + label.name + " is not defined in this code";
        return false;
    };
}

AssembledCode assembleCode(const CodeModel& code, std::vector<TextError>& errors)
{
    AssembledCode out;
    // The offset is kept in 64 bits so that passing the 32-bit limit can be seen; it is then
    // clamped, and later instructions that add length report again.
    std::uint64_t offset = 0;
    for (const InstructionModel& in : code.instructions) {
        out.offsets.push_back(static_cast<std::uint32_t>(offset));
        offset += lengthAt(in, static_cast<std::uint32_t>(offset));
        if (offset > 0xFFFFFFFFull) {
            errors.push_back({in.at, "the code is longer than a class file can hold"});
            offset = 0xFFFFFFFFull;
        }
    }
    // A final entry after the last instruction records the total length.
    out.offsets.push_back(static_cast<std::uint32_t>(offset));
    for (const auto& [name, place] : code.labels) {
        // A numeric label such as 12 that now lands on a different offset marks the code as moved,
        // and from then on numeric references no longer fall back to their written value.
        const bool numeric = !name.empty() && name[0] >= '0' && name[0] <= '9';
        if (numeric && std::to_string(out.offsets[place.first]) != name)
            out.moved = true;
    }
    out.edited = out.moved || code.hasNewLines;

    const LabelPlace place = labelPlaces(code, out);
    const auto target = [&](const LabelRef& label, std::uint32_t& at) {
        std::string error;
        if (place(label, at, error))
            return true;
        errors.push_back({label.at, error});
        return false;
    };
    std::vector<unsigned char>& bytes = out.bytes;
    bytes.reserve(static_cast<std::size_t>(offset));
    for (std::size_t i = 0; i < code.instructions.size(); ++i) {
        const InstructionModel& in = code.instructions[i];
        const std::uint32_t at = out.offsets[i];
        if (in.kind == ItemKind::Bytes) {
            bytes.insert(bytes.end(), in.raw.begin(), in.raw.end());
            continue;
        }
        const OpcodeInfo* info = findOpcode(in.opcode);
        // The wide form writes a 2-byte local index and, for iinc, a 2-byte increment.
        if (in.wide) {
            bytes.push_back(kWide);
            bytes.push_back(in.opcode);
            put(bytes, static_cast<std::uint32_t>(in.value), 2);
            if (in.opcode == kIinc)
                put(bytes, static_cast<std::uint32_t>(in.increment), 2);
            continue;
        }
        bytes.push_back(in.opcode);
        std::uint32_t to = 0;
        switch (info->layout) {
        case OperandLayout::None:
        case OperandLayout::Wide:
            break;
        case OperandLayout::Local:
        case OperandLayout::SignedByte:
        case OperandLayout::ArrayType:
            put(bytes, static_cast<std::uint32_t>(in.value), 1);
            break;
        case OperandLayout::SignedShort:
            put(bytes, static_cast<std::uint32_t>(in.value), 2);
            break;
        case OperandLayout::PoolIndexByte:
            put(bytes, in.poolIndex, 1);
            break;
        case OperandLayout::PoolIndex:
            put(bytes, in.poolIndex, 2);
            break;
        case OperandLayout::LocalIncrement:
            put(bytes, static_cast<std::uint32_t>(in.value), 1);
            put(bytes, static_cast<std::uint32_t>(in.increment), 1);
            break;
        case OperandLayout::Branch: {
            // Distances are relative to the instruction's own offset. An unresolved label gives 0
            // with its error already recorded, and an out-of-reach distance is still written in
            // two bytes, so later offsets stay as the first pass computed them.
            const std::int64_t distance = target(in.target, to) ? std::int64_t(to) - at : 0;
            if (distance < -32768 || distance > 32767)
                errors.push_back({in.target.at, "the target " + in.target.name + " lies " + std::to_string(distance) +
                                                    " bytes away, beyond the reach of " + info->mnemonic +
                                                    " (use goto_w, or a goto_w after a branch that skips it)"});
            put(bytes, static_cast<std::uint64_t>(distance), 2);
            break;
        }
        case OperandLayout::WideBranch:
            put(bytes, static_cast<std::uint64_t>(target(in.target, to) ? std::int64_t(to) - at : 0), 4);
            break;
        case OperandLayout::TableSwitch:
        case OperandLayout::LookupSwitch: {
            const std::uint32_t pad = padding(at);
            // Given padding bytes are kept only if their count fits this position; otherwise zeros
            // are written and, when padding was given, a mismatch error is recorded.
            if (in.padding && in.padding->size() == pad)
                bytes.insert(bytes.end(), in.padding->begin(), in.padding->end());
            else
                bytes.insert(bytes.end(), pad, 0);
            if (in.padding && in.padding->size() != pad)
                errors.push_back({in.at, "the switch stands where it takes " + std::to_string(pad) +
                                             " bytes of padding, not " + std::to_string(in.padding->size())});
            put(bytes, static_cast<std::uint64_t>(target(in.target, to) ? std::int64_t(to) - at : 0), 4);
            if (info->layout == OperandLayout::TableSwitch) {
                // The low and high bounds come from the first and last case, so a tableswitch
                // needs at least one case, listed in order; a lookupswitch writes its pair count
                // instead.
                put(bytes, static_cast<std::uint32_t>(in.cases.front().first), 4);
                put(bytes, static_cast<std::uint32_t>(in.cases.back().first), 4);
            } else {
                put(bytes, in.cases.size(), 4);
            }
            for (const auto& [match, label] : in.cases) {
                if (info->layout == OperandLayout::LookupSwitch)
                    put(bytes, static_cast<std::uint32_t>(match), 4);
                put(bytes, static_cast<std::uint64_t>(target(label, to) ? std::int64_t(to) - at : 0), 4);
            }
            break;
        }
        // The invokeinterface form writes the pool index, a one-byte count and a reserved byte,
        // while the dynamic-call form writes two reserved bytes after the index.
        case OperandLayout::InterfaceCall:
            put(bytes, in.poolIndex, 2);
            put(bytes, static_cast<std::uint32_t>(in.value), 1);
            put(bytes, in.reserved, 1);
            break;
        case OperandLayout::DynamicCall:
            put(bytes, in.poolIndex, 2);
            put(bytes, in.reserved, 2);
            break;
        case OperandLayout::MultiArray:
            put(bytes, in.poolIndex, 2);
            put(bytes, static_cast<std::uint32_t>(in.value), 1);
            break;
        }
    }
    return out;
}
