// Conversion of 16-bit code units (the Unicode constant-pool entry) to the
// narrow text the rest of the system uses.
#ifndef QUILLON_CLASSFILE_UTF16_HPP
#define QUILLON_CLASSFILE_UTF16_HPP

#include <string>

// UTF-8 of the units; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& units);

#endif
