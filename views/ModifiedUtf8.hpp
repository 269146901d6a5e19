// Decodes the byte strings of class files (Java's modified UTF-8) to UTF-16,
// the one conversion through which labels reach the widgets.
//
// Accepted: plain UTF-8 (including four-byte sequences), C0 80 for U+0000,
// and surrogates written as three-byte sequences, which pass through when
// they pair up. Everything else (a stray continuation byte, a truncated or
// overlong sequence, an unpaired surrogate, bytes F5..FF) becomes U+FFFD,
// one per maximal ill-formed part, and decoding goes on after it.
#ifndef QUILLON_VIEWS_MODIFIEDUTF8_HPP
#define QUILLON_VIEWS_MODIFIEDUTF8_HPP

#include <string>

std::u16string decodeModifiedUtf8(const std::string& bytes);

#endif
