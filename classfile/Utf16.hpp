// Conversion of 16-bit code units (the Unicode constant-pool entry) to the
// narrow text the rest of the system uses.
#ifndef QUILLON_CLASSFILE_UTF16_HPP
#define QUILLON_CLASSFILE_UTF16_HPP

#include <cstddef>
#include <string>

// UTF-8 of the units; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& units);

// Appends the UTF-8 form of a code point up to U+10FFFF (a surrogate as
// its three bytes).
void appendUtf8(std::string& out, char32_t codePoint);

// The character that the UTF-8 bytes at text[at] spell in their shortest
// form (surrogates included), moving `at` past it; false, `at` unmoved, at
// a byte that begins no such character.
bool takeUtf8(const std::string& text, std::size_t& at, char32_t& codePoint);

#endif
