// The Code attribute in the class text (internal to the assembler library).
#ifndef QUILLON_ASSEMBLER_CODETEXTWRITER_HPP
#define QUILLON_ASSEMBLER_CODETEXTWRITER_HPP

#include "TextWriting.hpp"

// "Code:", then one level in: "stack=N, locals=N", each instruction as
// javap -c writes it after its offset, a line holding the offset of the
// end of the code, the exception table, and the Code's own attributes.
// Code that does not decode to its end goes on from the fault as bytes.
void writeCodeAttribute(TextWriting& writing, const AttributeNode& attribute, int indent);

#endif
