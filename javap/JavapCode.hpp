// Instruction listings in the words and columns of javap -c (JDK 17).
#ifndef QUILLON_INSPECT_JAVAPCODE_HPP
#define QUILLON_INSPECT_JAVAPCODE_HPP

#include "ConstantPoolView.hpp"
#include "Disassembler.hpp"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// The comment javap writes after "// " for an operand that names pool entry
// `index` (ConstantPoolView::instructionComment in a class).
using PoolComment = std::function<std::string(std::uint32_t index)>;

// The text of one instruction as javap -c writes it in a method whose code
// lines begin `indent` blanks in: "   1: invokespecial #1  ...  // Method
// java/lang/Object."<init>":()V". A switch takes one line per case, then its
// default and a closing brace; the lines are separated by '\n', and there is
// no newline at the end.
std::string javapInstruction(const Instruction& instruction, const PoolComment& comment, int indent);

// Every instruction of `code`, one javapInstruction and a newline each; at
// a fault the instructions before it, then the line
// "<indent>error: offset N: <problem>". True when the whole code decoded.
bool writeJavapInstructions(std::ostream& out, const unsigned char* code, std::size_t size, const PoolComment& comment,
                            int indent);

// A method's Code attribute (its ATTR_CODE node) as javap -c -p writes it
// under the method's declaration: "    Code:", the instructions with the
// comments of `pool`, and the exception table when it has entries. True
// when the whole code decoded.
bool writeJavapCode(std::ostream& out, const RefAST& codeAttribute, const ConstantPoolView& pool);

#endif
