// The opcode table: for each byte that names a JVM instruction, its
// mnemonic, the layout of its operands and its length. Opcodes.def lists
// them; everything that needs to know an instruction asks here.
#ifndef QUILLON_INSPECT_OPCODES_HPP
#define QUILLON_INSPECT_OPCODES_HPP

#include <cstdint>

// What follows an opcode in the code array.
enum class OperandLayout : std::uint8_t {
    None,           // nothing
    Local,          // u1 local variable index (u2 after wide)
    SignedByte,     // s1 value (bipush)
    SignedShort,    // s2 value (sipush)
    PoolIndexByte,  // u1 constant-pool index (ldc)
    PoolIndex,      // u2 constant-pool index
    LocalIncrement, // u1 local, s1 increment (u2 and s2 after wide)
    Branch,         // s2 offset from the opcode
    WideBranch,     // s4 offset from the opcode
    TableSwitch,    // padding to a multiple of 4, s4 default, s4 low, s4 high, s4 offsets
    LookupSwitch,   // padding to a multiple of 4, s4 default, s4 npairs, (s4 match, s4 offset) pairs
    InterfaceCall,  // u2 pool index, u1 count, u1 zero
    DynamicCall,    // u2 pool index, two zero bytes
    ArrayType,      // u1 primitive array type (newarray)
    MultiArray,     // u2 pool index, u1 dimensions
    Wide,           // an opcode with Local or LocalIncrement layout, its operands widened
};

struct OpcodeInfo {
    const char* mnemonic;
    OperandLayout layout;
    std::uint8_t length; // opcode and operands; 0 when it varies (switches, wide)
};

// The instruction that `opcode` names, or null for a byte that names none.
const OpcodeInfo* findOpcode(std::uint8_t opcode);

// The element type that newarray's operand names ("int", "boolean"), or
// null for a value outside 4 to 11.
const char* newarrayTypeName(std::uint8_t atype);

#endif
