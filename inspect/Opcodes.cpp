/*
 * Builds the opcode table from Opcodes.def at compile time and checks it there with
 * static_asserts. Each definition line becomes a Row, and the Row's value and length are verified
 * against its operand layout. At run time, findOpcode answers by byte through a 256-slot array of
 * pointers into those rows, filled on the first call. newarrayTypeName maps newarray's operand to
 * its element type.
 */
#include "Opcodes.hpp"

#include <array>

namespace {

// The whole length of an instruction with this layout, counting the opcode byte, or 0 when it
// varies. For example, Branch is the opcode plus an s2 offset, so 1 + 2 = 3.
constexpr std::uint8_t fixedLength(OperandLayout layout)
{
    switch (layout) {
    case OperandLayout::None: return 1;
    case OperandLayout::Local:
    case OperandLayout::SignedByte:
    case OperandLayout::PoolIndexByte:
    case OperandLayout::ArrayType: return 2;
    case OperandLayout::SignedShort:
    case OperandLayout::PoolIndex:
    case OperandLayout::LocalIncrement:
    case OperandLayout::Branch: return 3;
    case OperandLayout::MultiArray: return 4;
    case OperandLayout::WideBranch:
    case OperandLayout::InterfaceCall:
    case OperandLayout::DynamicCall: return 5;
    case OperandLayout::TableSwitch:
    case OperandLayout::LookupSwitch:
    case OperandLayout::Wide: return 0;
    }
    // Reached only for a value outside the enumerators, which is then treated like a varying
    // length.
    return 0;
}

struct Row {
    unsigned value;
    OpcodeInfo info;
};

// The macro turns each line of Opcodes.def into one Row, in file order.
constexpr Row kRows[] = {
#define QUILLON_OPCODE(value, mnemonic, layout, length) {value, {mnemonic, OperandLayout::layout, length}},
#include "Opcodes.def"
#undef QUILLON_OPCODE
};

// The length column must agree with the layout; a wrong line stops the build.
constexpr bool lengthsAgree()
{
    for (const Row& row : kRows) {
        if (row.info.length != fixedLength(row.info.layout))
            return false;
    }
    return true;
}
static_assert(lengthsAgree(), "an opcode's length disagrees with its operand layout in Opcodes.def");

// The Table indexes its 256 slots by a row's value, so a repeated value would overwrite an earlier
// row and a value past 0xFF would index outside the array.
constexpr bool valuesAreUnique()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        for (std::size_t j = i + 1; j < std::size(kRows); ++j) {
            if (kRows[i].value == kRows[j].value || kRows[i].value > 0xFF)
                return false;
        }
    }
    return true;
}
static_assert(valuesAreUnique(), "an opcode value appears twice (or exceeds 0xFF) in Opcodes.def");

struct Table {
    // The {} initializer sets every slot to null, so a byte with no row in Opcodes.def answers
    // null.
    std::array<const OpcodeInfo*, 256> byValue{};
    Table()
    {
        for (const Row& row : kRows)
            byValue[row.value] = &row.info;
    }
};

} // namespace

const OpcodeInfo* findOpcode(std::uint8_t opcode)
{
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // thread-safe. The rows it points into are static too.
    static const Table table;
    return table.byValue[opcode];
}

const char* newarrayTypeName(std::uint8_t atype)
{
    static const char* const names[] = {"boolean", "char", "float", "double", "byte", "short", "int", "long"};
    // newarray's atype codes run from 4 (boolean) to 11 (long) in the order of `names`. For
    // example, atype 10 reads names[6], "int".
    return atype >= 4 && atype <= 11 ? names[atype - 4] : nullptr;
}
