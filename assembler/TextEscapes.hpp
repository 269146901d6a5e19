// Strings in the class text: a Utf8 entry's bytes and a Unicode entry's
// 16-bit units written so that they read back exactly, and read back.
//
// The text is UTF-8. A Utf8 entry is Java's modified UTF-8: each character
// written in the text stands for its modified UTF-8 form (NUL as C0 80, a
// character above U+FFFF as two surrogates of three bytes each), so that
// what decodes in the shortest form shows as itself. Bytes that are not
// that form (a zero byte, an overlong or broken sequence) are written \xHH,
// one escape per byte, and read back as those bytes.
#ifndef QUILLON_ASSEMBLER_TEXTESCAPES_HPP
#define QUILLON_ASSEMBLER_TEXTESCAPES_HPP

#include <cstddef>
#include <cstdint>
#include <string>

// "..." with \" \\ \n \t \r \b \f, \uXXXX for controls, lone surrogates and
// characters that editors hide or move (line separators, direction marks),
// and \xHH for each byte that is not shortest-form modified UTF-8.
std::string quotedModifiedUtf8(const std::string& bytes);

// Whether `bytes` can be written without quotes: not empty, no blank at
// either end, nothing that needs an escape, no quote, backslash or "//".
bool isPlainModifiedUtf8(const std::string& bytes);

// "..." of 16-bit units: characters that show as themselves, the rest
// (surrogates included) as \uXXXX.
std::string quotedUnits(const std::u16string& units);

// Reads the quoted string that starts at text[at] (the opening quote) and
// moves `at` past its closing quote. Bytes: escapes as above, \xHH a byte,
// characters as their modified UTF-8. False with `error` and `at` at the
// fault.
bool readQuotedModifiedUtf8(const std::string& text, std::size_t& at, std::string& bytes, std::string& error);
bool readQuotedUnits(const std::string& text, std::size_t& at, std::u16string& units, std::string& error);

// Plain text (unquoted, as the javap comments write strings: \t \n \r \b \f
// \" \' \\ \uXXXX escapes, the rest UTF-8) as modified UTF-8. False with
// `error` and `at` at the fault.
bool modifiedUtf8FromText(const std::string& text, std::string& bytes, std::string& error, std::size_t& at);

// The modified UTF-8 form of one character (a code point up to 0x10FFFF, or
// a lone surrogate).
void appendModifiedUtf8(std::string& out, std::uint32_t codePoint);

#endif
