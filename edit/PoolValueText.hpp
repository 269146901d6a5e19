// What a user types for a constant-pool value, read as the entry's kind
// needs it. Every reader answers false with a sentence in `error` saying
// what is wrong with the text; none of them throws.
#ifndef QUILLON_EDIT_POOLVALUETEXT_HPP
#define QUILLON_EDIT_POOLVALUETEXT_HPP

#include <cstdint>
#include <string>

// Java text as a string literal's contents (the escapes \b \t \n \f \r \"
// \' \\, octal \0 to \377 and \uXXXX, so that a NUL or an unpaired
// surrogate can be typed), the rest UTF-8, stored as the modified UTF-8 of
// a Utf8 entry: NUL as C0 80, a character above U+FFFF as its two
// surrogates of three bytes each. At most 65535 bytes.
bool modifiedUtf8FromJavaText(const std::string& text, std::string& stored, std::string& error);

// Numbers as Java writes them: an int in decimal or 0x hex (0x80000000 to
// 0xffffffff give the negative ints of those bits); a long the same with an
// optional L; a float or double in decimal or hex-float form with an
// optional f or d, NaN, Infinity or -Infinity.
bool intFromText(const std::string& text, std::int32_t& value, std::string& error);
bool longFromText(const std::string& text, std::int64_t& value, std::string& error);
bool floatFromText(const std::string& text, float& value, std::string& error);
bool doubleFromText(const std::string& text, double& value, std::string& error);

// A pool index, "#12" or "12", from 1 to 65535.
bool poolIndexFromText(const std::string& text, std::uint16_t& value, std::string& error);

// Two pool indexes as javap writes them: "#3.#7" (a field or method
// reference), "#5:#6" (a name and type, a dynamic entry's bootstrap method
// and name and type); `separator` says which.
bool indexPairFromText(const std::string& text, char separator, std::uint16_t& first, std::uint16_t& second,
                       std::string& error);

// A method handle, "REF_invokeStatic:#12" or "6:#12": the reference kind (1
// to 9, or its name) and the index of the entry it refers to.
bool methodHandleFromText(const std::string& text, std::uint8_t& kind, std::uint16_t& reference, std::string& error);

#endif
