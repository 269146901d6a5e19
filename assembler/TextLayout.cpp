/*
 * Formats and parses the small pieces of the class text that the writer and the reader must agree
 * on. These are trailing comments padded to a fixed column and kept to one line, names written
 * bare or quoted, four-digit hex, and the words for frame kinds and verification types. The frame
 * and type words each come from one table that is searched in both directions, so a word written
 * by one function is read back by its partner.
 */
#include "TextLayout.hpp"

#include "TextEscapes.hpp"

#include <algorithm>
#include <cstdio>

std::string withComment(std::string line, int indent, const std::string& comment)
{
    if (comment.empty())
        return line;
    // The column counts bytes of `line`. With indent 4 the comment goes at byte 44, so a 10-byte
    // line gets 34 blanks and a 50-byte line gets one.
    const std::size_t column = static_cast<std::size_t>(indent + kCommentColumn);
    line.append(line.size() < column ? column - line.size() : 1, ' ');
    line += "// ";
    line += oneLine(comment);
    return line;
}

std::string oneLine(std::string text)
{
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }))
        return text;
    // Each break becomes two characters, so the next search starts past the pair just written.
    for (std::size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at + 2))
        text.replace(at, 1, text[at] == '\n' ? "\\n" : "\\r");
    return text;
}

bool isIdentifier(const std::string& text)
{
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        // ASCII only: letters, '_' and '$' may stand anywhere and digits anywhere but first, so
        // "a1" passes while "1a" and "<init>" do not.
        if (!letter && (i == 0 || c < '0' || c > '9'))
            return false;
    }
    return true;
}

std::string hex4(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

namespace {

struct FrameWord {
    FrameKind kind;
    const char* name;
};

// One table serves both frameKindName and frameKindFromName, so every kind written by name reads
// back as the same kind.
const FrameWord kFrameWords[] = {
    {FrameKind::Same, "same"},
    {FrameKind::SameLocals1, "same_locals_1_stack_item"},
    {FrameKind::SameLocals1Extended, "same_locals_1_stack_item_extended"},
    {FrameKind::Chop, "chop"},
    {FrameKind::SameExtended, "same_extended"},
    {FrameKind::Append, "append"},
    {FrameKind::Full, "full"},
    {FrameKind::StackMapEntry, "frame"},
};

const char* const kTypeWords[] = {"top", "int", "float", "double", "long", "null", "this"};

} // namespace

const char* frameKindName(FrameKind kind)
{
    for (const FrameWord& word : kFrameWords)
        if (word.kind == kind)
            return word.name;
    return "";
}

bool frameKindFromName(const std::string& name, FrameKind& kind)
{
    for (const FrameWord& word : kFrameWords) {
        if (name == word.name) {
            kind = word.kind;
            return true;
        }
    }
    return false;
}

const char* verificationTypeName(std::uint8_t tag)
{
    // Tags index kTypeWords directly, so its order must stay top, int, float, double, long, null,
    // this to match tags 0 to 6. Any other tag gets "".
    return tag < 7 ? kTypeWords[tag] : "";
}

bool verificationTypeFromName(const std::string& name, std::uint8_t& tag)
{
    for (std::uint8_t i = 0; i < 7; ++i) {
        if (name == kTypeWords[i]) {
            tag = i;
            return true;
        }
    }
    return false;
}

std::string attributeNameText(const std::string& name)
{
    return isIdentifier(name) ? name : quotedModifiedUtf8(name);
}
