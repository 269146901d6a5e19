// Instructions by the mnemonic javap writes for them, from the one opcode
// table: "iload", "goto_w", and the widened forms "iload_w" and "iinc_w".
#ifndef QUILLON_ASSEMBLER_MNEMONICS_HPP
#define QUILLON_ASSEMBLER_MNEMONICS_HPP

#include "Opcodes.hpp"

#include <cstdint>
#include <string>

struct MnemonicMatch {
    std::uint8_t opcode = 0;
    bool wide = false; // the _w form of a local-variable instruction
    const OpcodeInfo* info = nullptr;
};

// False for a word that names no instruction (and for "wide", which the
// text writes as the _w forms).
bool findMnemonic(const std::string& word, MnemonicMatch& match);

#endif
