// Assembling the class text (ClassText.hpp) into a class file: the text is
// read into a model, each Code's instructions are laid out with their
// labels, the model becomes a syntax tree that the class-file writer
// writes, and what it wrote is parsed again before it is handed back.
// What the text does not change comes back byte for byte.
//
// A plain library call: nothing here prints, throws or touches files.
#ifndef QUILLON_ASSEMBLER_CLASSASSEMBLER_HPP
#define QUILLON_ASSEMBLER_CLASSASSEMBLER_HPP

#include "FrameComputation.hpp"

#include <string>
#include <vector>

struct AssemblyMessage {
    int line = 0;   // from 1; 0 when the message concerns the whole class
    int column = 0; // from 1, in characters
    std::string text;
};

struct AssemblyResult {
    std::vector<unsigned char> bytes; // the class file; empty when there are errors
    std::vector<AssemblyMessage> errors;
    std::vector<AssemblyMessage> warnings;
    bool ok() const { return errors.empty(); }
};

struct AssemblyOptions {
    // Computes the frames of edited methods; without it they keep
    // max_stack, max_locals and the StackMapTable as the text writes them,
    // and a warning says so.
    FrameComputation* frames = nullptr;
};

// The class file of a whole class text.
AssemblyResult assembleClass(const std::string& text, const AssemblyOptions& options = {});

// `classBytes` with the code of the method `name` `descriptor` replaced by
// `codeText` (a Code attribute as writeMethodCodeText writes it: "Code:"
// and the lines below it, or those lines alone), against the class's
// constant pool; constants the text names by comment alone are appended to
// it. Errors name lines and columns of `codeText`. A class whose text does
// not assemble back to its own bytes is refused, so that nothing else of
// it can change.
AssemblyResult replaceMethodCode(const std::vector<unsigned char>& classBytes, const std::string& name,
                                 const std::string& descriptor, const std::string& codeText,
                                 const AssemblyOptions& options = {});

// "FILE:LINE:COLUMN: KIND: TEXT" (without LINE and COLUMN for a message
// about the whole class), as compilers write them.
std::string messageLine(const std::string& file, const AssemblyMessage& message, const char* kind);

#endif
