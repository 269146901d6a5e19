// Values and names written the way javap writes them: Java's Float.toString
// and Double.toString, names quoted when they are not dotted identifiers,
// and the escapes of string constants.
//
// The byte strings here are Java's modified UTF-8 as a class file holds it;
// what is not escaped passes through unchanged.
#ifndef QUILLON_INSPECT_JAVAPTEXT_HPP
#define QUILLON_INSPECT_JAVAPTEXT_HPP

#include <cstdint>
#include <string>

// Float.toString / Double.toString as Java writes them from JDK 19 on
// ("1.5", "1.0E-5", "NaN", "-Infinity", "-0.0"): the shortest decimal that
// reads back to the value ("1.1754944E-38" for the smallest normal float,
// where JDK 17 wrote "1.17549435E-38"). In JavaRealText.cpp.
std::string javaFloatText(float value);
std::string javaDoubleText(double value);

// A class, member, module or package name as javap writes it: as it is when
// every part between slashes is a Java identifier, otherwise in double
// quotes with \ " newline and tab escaped ("<init>", "[I", "my.mod").
std::string javapName(const std::string& name);

// A string constant as javap writes it: \t \n \r \b \f \" \' \\ escaped,
// other control characters as \uXXXX, a surrogate pair as the one
// four-byte UTF-8 sequence of its character, and a surrogate without its
// pair as ?.
std::string javapStringText(const std::string& text);

// Where `text` is not modified UTF-8: the offset of the first byte that does
// not decode (a zero byte, a byte F0 to FF, a stray or missing continuation
// byte), or -1 when all of it decodes.
long invalidModifiedUtf8At(const std::string& text);

#endif
