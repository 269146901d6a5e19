// How the class text lays out its lines, shared by writing it and reading
// it: the comment column, the words of the attribute headers and of the
// code, and the names written plain or quoted.
#ifndef QUILLON_ASSEMBLER_TEXTLAYOUT_HPP
#define QUILLON_ASSEMBLER_TEXTLAYOUT_HPP

#include "TextModel.hpp"

#include <cstdint>
#include <string>

// Comments start at this column past a line's indentation, or one blank
// after the text when it reaches further, as javap sets them.
constexpr int kCommentColumn = 40;

// `line` padded to the comment column for a line indented `indent` blanks,
// then "// " and the comment; the line alone when the comment is empty.
std::string withComment(std::string line, int indent, const std::string& comment);

// A comment's text kept on its line: a line break in it (a name of a
// hostile class may hold one) is written \n or \r.
std::string oneLine(std::string text);

// An attribute name as a header writes it: as it is when it is a Java
// identifier, otherwise quoted.
std::string attributeNameText(const std::string& name);
bool isIdentifier(const std::string& text);

// "0x0021".
std::string hex4(std::uint32_t value);

// The names of the frame kinds ("same", "chop", "full", ...), and back;
// false for a word that names none.
const char* frameKindName(FrameKind kind);
bool frameKindFromName(const std::string& name, FrameKind& kind);

// The words of verification types without an operand ("top", "int", ...
// "this" for uninitializedThis, as javap writes it), by tag 0 to 6.
const char* verificationTypeName(std::uint8_t tag);
bool verificationTypeFromName(const std::string& name, std::uint8_t& tag);

#endif
