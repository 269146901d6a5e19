// The code array of a Code attribute from its instructions: where each
// instruction lands, what each label then stands for, and the bytes.
#ifndef QUILLON_ASSEMBLER_CODEASSEMBLY_HPP
#define QUILLON_ASSEMBLER_CODEASSEMBLY_HPP

#include "CodeTables.hpp"
#include "TextLines.hpp"
#include "TextModel.hpp"

#include <cstdint>
#include <vector>

struct AssembledCode {
    std::vector<unsigned char> bytes;
    std::vector<std::uint32_t> offsets; // of each instruction, then the end of the code
    // Some line's offset label no longer names where the line stands: code
    // was inserted or removed before it, and every offset the Code's tables
    // give must be a label.
    bool moved = false;
    // Lines were added, moved or removed: the method's frames are no longer
    // those of its text.
    bool edited = false;
};

// Lays out and encodes `code`; each error found (a label that names no
// line, a branch beyond its reach) is added to `errors`.
AssembledCode assembleCode(const CodeModel& code, std::vector<TextError>& errors);

// Where a label of `code` stands once assembled. A numeric label that
// names no line stands for itself while the code has not moved.
LabelPlace labelPlaces(const CodeModel& code, const AssembledCode& assembled);

#endif
