// The two attributes the parser keeps as raw bytes but that refer to code
// offsets, StackMapTable and LocalVariableTypeTable, read into the model
// and written back. In the text their offsets are labels, so that code
// inserted or removed moves them with it.
#ifndef QUILLON_ASSEMBLER_CODETABLES_HPP
#define QUILLON_ASSEMBLER_CODETABLES_HPP

#include "TextModel.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The label that an offset of the code as the text gave it stands for.
LabelRef offsetLabel(std::uint32_t offset);

// The frames of a StackMapTable's info bytes, each at its absolute offset
// (a numeric label). False when the bytes are not a whole, well-formed
// table, or would not be written back as they are.
bool readStackMapTable(const std::vector<unsigned char>& info, std::vector<FrameModel>& frames);

// The rows of a LocalVariableTypeTable's info bytes; false as above.
bool readLocalVariableTypeTable(const std::vector<unsigned char>& info, std::vector<LocalVariableRow>& rows);

// Where a label of the code stands; false (with the reason in `error`)
// when it names no place.
using LabelPlace = std::function<bool(const LabelRef& label, std::uint32_t& offset, std::string& error)>;

// The info bytes of a StackMapTable whose frames stand at the places their
// labels name. A frame keeps the form the text gives it; a same frame (or
// one with a stack item) whose distance to the frame before it has grown
// past 63 takes the extended form. False with `error` and where it is for
// frames out of order or a label that names no place.
struct TableError {
    std::string text;
    TextPosition at;
};
bool writeStackMapTable(const std::vector<FrameModel>& frames, const LabelPlace& place, std::vector<unsigned char>& info,
                        TableError& error);

#endif
