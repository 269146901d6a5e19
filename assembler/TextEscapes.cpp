/*
 * Converts between the class file's modified UTF-8, or UTF-16 units, and quoted text. Writing
 * decodes shortest-form sequences, joins surrogate pairs into one character, escapes quotes,
 * backslashes and characters that would not show as themselves, and writes bytes that decode to
 * nothing as \xHH. Reading goes through readQuoted, takeCharacter and takeEscape, which hand each
 * character to a `put` callback that encodes it, and each \x byte to `putByte`. On error `error`
 * says what is wrong and `at` is left at the failing escape or the opening quote.
 */
#include "TextEscapes.hpp"

#include "Utf16.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool isSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One character of shortest-form modified UTF-8 at `at`, or length 0 where
// the bytes are not that form.
struct Decoded {
    std::uint32_t value = 0;
    std::size_t length = 0;
};

// Only shortest forms are taken: a raw zero byte gives length 0, and 0xC0 0x80 is the only form of
// character 0. Leads from 0xF0 are never taken. C3 A9 gives 0xE9 with length 2.
Decoded decodeShortest(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    const std::size_t left = bytes.size() - at;
    if (lead != 0 && lead < 0x80)
        return {lead, 1};
    if (lead == 0xC0 && left >= 2 && byte(at + 1) == 0x80)
        return {0, 2};
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && isContinuation(byte(at + 1)))
        return {(std::uint32_t(lead & 0x1F) << 6) | (byte(at + 1) & 0x3F), 2};
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && isContinuation(byte(at + 1)) && isContinuation(byte(at + 2))) {
        const std::uint32_t value =
            (std::uint32_t(lead & 0x0F) << 12) | (std::uint32_t(byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
        // A three-byte form below 0x800 is overlong and refused; surrogate values pass.
        if (value >= 0x800)
            return {value, 3};
    }
    return {};
}

// Characters that show as themselves in an editor without being taken for
// something else: not controls, not invisible separators or direction
// marks, not the byte-order mark or the non-characters of the BMP.
bool showsAsItself(std::uint32_t c)
{
    // Everything from 0xFFF0 on is refused, supplementary characters among them.
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || isSurrogate(c))
        return false;
    if (c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
        return false;
    return c != 0xFEFF && c < 0xFFF0;
}

void appendUnitEscape(std::string& out, std::uint32_t unit)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
    out += escaped;
}

// The escapes shared by every string of the text; false for other characters.
bool appendSimpleEscape(std::string& out, std::uint32_t c)
{
    switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\t': out += "\\t"; return true;
    case '\r': out += "\\r"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    default: return false;
    }
}

bool readHex(const std::string& text, std::size_t& at, int digits, std::uint32_t& value)
{
    const std::size_t end = at + static_cast<std::size_t>(digits);
    if (end > text.size())
        return false;
    // Every digit is checked first, so from_chars always reads all of them; when too few
    // characters are left, `at` does not move.
    for (std::size_t i = at; i < end; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    std::from_chars(text.data() + at, text.data() + end, value, 16);
    at = end;
    return true;
}

// The escape after a backslash at text[at]; `bytes` allows \xHH. Appends
// the character (or byte) through `put` and moves `at` past it.
template <class Put, class PutByte>
bool takeEscape(const std::string& text, std::size_t& at, bool bytes, Put put, PutByte putByte, std::string& error)
{
    const std::size_t start = at;
    ++at; // the backslash
    if (at >= text.size()) {
        // Each failure puts `at` back on the backslash, so the error points at the escape.
        at = start;
        error = "a backslash ends the string (write \\\\ for one)";
        return false;
    }
    const char c = text[at++];
    switch (c) {
    case '"': put('"'); return true;
    // \' is read, though writing never produces it.
    case '\'': put('\''); return true;
    case '\\': put('\\'); return true;
    case 'n': put('\n'); return true;
    case 't': put('\t'); return true;
    case 'r': put('\r'); return true;
    case 'b': put('\b'); return true;
    case 'f': put('\f'); return true;
    case 'u': {
        std::uint32_t unit = 0;
        if (!readHex(text, at, 4, unit)) {
            at = start;
            error = "\\u must be followed by four hex digits";
            return false;
        }
        put(unit);
        return true;
    }
    case 'x':
        if (bytes) {
            std::uint32_t value = 0;
            if (!readHex(text, at, 2, value)) {
                at = start;
                error = "\\x must be followed by two hex digits";
                return false;
            }
            // The byte goes straight into the result without encoding: \xc0 alone gives the one
            // byte 0xC0.
            putByte(static_cast<char>(value));
            return true;
        }
        break;
    default:
        break;
    }
    at = start;
    error = std::string("\\") + c + " is no escape here (" + (bytes ? "\\x for a byte, " : "") +
            "\\uXXXX for a character, \\\\ for a backslash)";
    return false;
}

// One character of a string at text[at]: an escape, or a UTF-8 character.
template <class Put, class PutByte>
bool takeCharacter(const std::string& text, std::size_t& at, bool bytes, Put put, PutByte putByte, std::string& error)
{
    if (text[at] == '\\')
        return takeEscape(text, at, bytes, put, putByte, error);
    char32_t c = 0;
    if (!takeUtf8(text, at, c)) {
        error = "the text is not valid UTF-8 here";
        return false;
    }
    put(c);
    return true;
}

// Surrogate pairs written as two \u escapes join again only in the byte
// form, where each half is its own three-byte sequence anyway.
template <class Put, class PutByte>
bool readQuoted(const std::string& text, std::size_t& at, bool bytes, Put put, PutByte putByte, std::string& error)
{
    const std::size_t open = at;
    ++at;
    while (at < text.size() && text[at] != '"') {
        if (!takeCharacter(text, at, bytes, put, putByte, error))
            return false;
    }
    if (at >= text.size()) {
        at = open;
        error = "the string has no closing quote";
        return false;
    }
    ++at;
    return true;
}

} // namespace

void appendModifiedUtf8(std::string& out, std::uint32_t c)
{
    // Character 0 is written C0 80, below 0x10000 ordinary UTF-8 (surrogates included), above as
    // two surrogates each UTF-8 encoded: U+1F600 gives 0xD83D and 0xDE00.
    if (c == 0) {
        out += static_cast<char>(0xC0);
        out += static_cast<char>(0x80);
    } else if (c < 0x10000) {
        appendUtf8(out, c);
    } else {
        c -= 0x10000;
        appendUtf8(out, 0xD800 + (c >> 10));
        appendUtf8(out, 0xDC00 + (c & 0x3FF));
    }
}

std::string quotedModifiedUtf8(const std::string& bytes)
{
    std::string out = "\"";
    out.reserve(bytes.size() + 2);
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded c = decodeShortest(bytes, at);
        if (c.length == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(bytes[at]));
            out += escaped;
            ++at;
            continue;
        }
        // A high surrogate followed by a three-byte low one is written as a single UTF-8
        // character: 0xD83D and 0xDE00 give U+1F600.
        if (isHighSurrogate(c.value) && at + 3 < bytes.size()) {
            const Decoded low = decodeShortest(bytes, at + 3);
            if (low.length == 3 && isLowSurrogate(low.value)) {
                appendUtf8(out, 0x10000 + ((c.value - 0xD800) << 10) + (low.value - 0xDC00));
                at += 6;
                continue;
            }
        }
        if (!appendSimpleEscape(out, c.value)) {
            if (showsAsItself(c.value))
                out.append(bytes, at, c.length);
            else
                appendUnitEscape(out, c.value);
        }
        at += c.length;
    }
    return out + "\"";
}

bool isPlainModifiedUtf8(const std::string& bytes)
{
    // True when the text can be written without quotes: not empty, no blank at either end, no
    // "//", no quote or backslash; blanks inside are allowed.
    if (bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ' || bytes.find("//") != std::string::npos)
        return false;
    // Most entries are printable ASCII: no need to decode them.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; }))
        return true;
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded c = decodeShortest(bytes, at);
        if (c.length == 0 || c.value == '"' || c.value == '\\' || !showsAsItself(c.value))
            return false;
        at += c.length;
    }
    return true;
}

std::string quotedUnits(const std::u16string& units)
{
    std::string out = "\"";
    for (const char16_t unit : units) {
        if (!appendSimpleEscape(out, unit)) {
            if (showsAsItself(unit))
                appendUtf8(out, unit);
            else
                appendUnitEscape(out, unit);
        }
    }
    return out + "\"";
}

bool readQuotedModifiedUtf8(const std::string& text, std::size_t& at, std::string& bytes, std::string& error)
{
    bytes.clear();
    return readQuoted(
        text, at, true, [&](std::uint32_t c) { appendModifiedUtf8(bytes, c); }, [&](char b) { bytes += b; }, error);
}

bool readQuotedUnits(const std::string& text, std::size_t& at, std::u16string& units, std::string& error)
{
    units.clear();
    const auto put = [&](std::uint32_t c) {
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (c >> 10));
            units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    };
    // Byte mode is off, so \x is refused.
    return readQuoted(text, at, false, put, [](char) {}, error);
}

bool modifiedUtf8FromText(const std::string& text, std::string& bytes, std::string& error, std::size_t& at)
{
    bytes.clear();
    at = 0;
    const auto put = [&](std::uint32_t c) { appendModifiedUtf8(bytes, c); };
    while (at < text.size()) {
        if (!takeCharacter(text, at, false, put, [](char) {}, error))
            return false;
    }
    return true;
}
