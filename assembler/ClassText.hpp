// A class as text that quillon-cli asm turns back into the same bytes: the
// version, flags and names of the class, every constant-pool entry in
// order, fields and methods, and every attribute in order. Attributes the
// parser reads by structure are written by structure, others as bytes (with
// their decoded form beside them as comments); code reads as javap -c
// writes it, each instruction after its offset, which the text uses as its
// label. Everything a pool index stands for is written as #N with javap's
// description of the entry as a comment.
#ifndef QUILLON_ASSEMBLER_CLASSTEXT_HPP
#define QUILLON_ASSEMBLER_CLASSTEXT_HPP

#include "ValueAST.hpp"

#include <ostream>
#include <string>
#include <vector>

// Writes the class whose tree is `classRoot` (as a parse returns it), parsed
// from `bytes`: the bytes give what the tree does not keep (the name index
// of each attribute, the bits of a NaN).
// False, with `error`, for the few classes the text cannot hold (a class
// that ends inside an annotation stating more element values than it
// holds); what was written before is then no whole text.
bool writeClassText(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes,
                    std::string& error);

// Writes the Code attribute of the method `name` with `descriptor`, as
// writeClassText writes it, from its "Code:" line: the text that
// replaceMethodCode takes. False with `error` when there is no such method
// or it has no code.
bool writeMethodCodeText(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes,
                         const std::string& name, const std::string& descriptor, std::string& error);

#endif
