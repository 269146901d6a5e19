// The syntax tree of a class from its model, in the shape the parser gives
// it, for the class-file writer: every count, length and code array worked
// out, every label put in its place.
#ifndef QUILLON_ASSEMBLER_TREEASSEMBLY_HPP
#define QUILLON_ASSEMBLER_TREEASSEMBLY_HPP

#include "TextModel.hpp"
#include "TextReading.hpp"
#include "ValueAST.hpp"

#include <cstdint>
#include <vector>

struct EditedCode {
    std::size_t methodIndex = 0;    // among the class's methods
    AttributeModel* code = nullptr; // the method's Code attribute in the model
};

struct BuiltClass {
    RefAST root; // null when there were errors
    // The name index of every attribute, in the order the writer writes
    // them: the one the text gave, or 0 for the writer's own choice.
    std::vector<std::uint16_t> nameIndexes;
    // The methods whose code is no longer as the text wrote it.
    std::vector<EditedCode> edited;
};

// Adds the Utf8 entries of attribute names the pool lacks (so `model`
// changes), then builds the tree. Errors and warnings go to `diagnostics`.
BuiltClass buildClassTree(ClassModel& model, Diagnostics& diagnostics);

#endif
