/*
 * Reads modified UTF-8 from the class file one code point at a time through decodeAt and writes it
 * as javap shows it. javapName leaves a name bare when it reads as slash-separated identifiers and
 * quotes it otherwise; javapStringText escapes a string constant, joining surrogate pairs into one
 * four-byte sequence; invalidModifiedUtf8At finds the first byte that does not decode.
 */
#include "JavapText.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One code point of modified UTF-8 at `at`, and its length in bytes; a byte
// that does not decode comes back as itself with length 1 and ok false.
struct CodePoint {
    std::uint32_t value;
    std::size_t length;
    bool ok;
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bounds checks keep every read inside the text. A raw zero byte and lead bytes from 0xF0 up never
// decode, while C0 80 decodes to 0; C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
CodePoint decodeAt(const std::string& text, std::size_t at)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(at);
    if (lead != 0 && lead < 0x80)
        return {lead, 1, true};
    if (lead >= 0xC0 && lead < 0xE0 && at + 1 < text.size() && isContinuation(byteAt(at + 1)))
        return {(std::uint32_t(lead & 0x1F) << 6) | (byteAt(at + 1) & 0x3F), 2, true};
    if (lead >= 0xE0 && lead < 0xF0 && at + 2 < text.size() && isContinuation(byteAt(at + 1))
        && isContinuation(byteAt(at + 2)))
        return {(std::uint32_t(lead & 0x0F) << 12) | (std::uint32_t(byteAt(at + 1) & 0x3F) << 6)
                    | (byteAt(at + 2) & 0x3F),
                3, true};
    return {lead, 1, false};
}

// Character.isJavaIdentifierStart / Part for ASCII; any character beyond
// ASCII is taken as a letter, which it is for the names compilers write.
bool isIdentifierStart(std::uint32_t c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}

bool isIdentifierPart(std::uint32_t c)
{
    const bool ignorable = c <= 8 || (c >= 0x0E && c <= 0x1B) || c == 0x7F;
    return isIdentifierStart(c) || (c >= '0' && c <= '9') || ignorable;
}

bool isIsoControl(std::uint32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool isHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A surrogate pair of modified UTF-8 (two three-byte sequences) at `at`
// as the code point it stands for, or 0.
std::uint32_t surrogatePairAt(const std::string& text, std::size_t at, const CodePoint& high)
{
    if (!high.ok || !isHighSurrogate(high.value) || at + 3 >= text.size())
        return 0;
    const CodePoint low = decodeAt(text, at + 3);
    if (!low.ok || !isLowSurrogate(low.value))
        return 0;
    // ED A0 BD ED B8 80 holds 0xD83D and 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((high.value - 0xD800) << 10) + (low.value - 0xDC00);
}

// Writes only the four-byte form, which fits surrogatePairAt's results, all from 0x10000 to
// 0x10FFFF.
void appendUtf8(std::string& out, std::uint32_t c)
{
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

} // namespace

std::string javapName(const std::string& name)
{
    if (name.empty())
        return "\"\"";
    bool plain = true;
    // Starting as '/' makes the first character, like each one after a slash, need to be an
    // identifier start: "java/lang/String" stays bare, while "9lives" and "a//b" are quoted.
    std::uint32_t previous = '/';
    for (std::size_t at = 0; at < name.size() && plain;) {
        const CodePoint c = decodeAt(name, at);
        at += c.length;
        if (!c.ok || (previous == '/' && !isIdentifierStart(c.value)) || (c.value != '/' && !isIdentifierPart(c.value)))
            plain = false;
        previous = c.value;
    }
    if (plain)
        return name;
    std::string quoted = "\"";
    // Quoting works byte by byte and escapes only backslash, quote, newline and tab.
    for (char c : name) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        default: quoted += c;
        }
    }
    return quoted + "\"";
}

std::string javapStringText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint c = decodeAt(text, at);
        // An undecodable byte keeps its own value, which never matches these cases, and ok false
        // keeps it from the control escape, so it is copied as it is.
        switch (c.value) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c.ok && isIsoControl(c.value)) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c.value));
                out += escaped;
            } else if (const std::uint32_t pair = surrogatePairAt(text, at, c)) {
                // Written as one four-byte sequence, as javap writes it.
                appendUtf8(out, pair);
                // Together with the at += c.length below, this skips all six bytes of the pair.
                at += 3;
            } else if (c.ok && (isHighSurrogate(c.value) || isLowSurrogate(c.value))) {
                out += '?'; // a surrogate without its pair has no UTF-8 form; javap writes ?
            } else {
                out.append(text, at, c.length);
            }
        }
        at += c.length;
    }
    return out;
}

// Returns the byte offset of the first byte decodeAt rejects, or -1: "ab" followed by 0xF0 gives
// 2.
long invalidModifiedUtf8At(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint c = decodeAt(text, at);
        if (!c.ok)
            return static_cast<long>(at);
        at += c.length;
    }
    return -1;
}
