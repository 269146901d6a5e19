// What the assembler's tests share: a class parsed and written as text,
// and a class assembled from text, each with what went wrong.
#ifndef QUILLON_TESTS_ASSEMBLER_ASSEMBLERTESTSUPPORT_HPP
#define QUILLON_TESTS_ASSEMBLER_ASSEMBLERTESTSUPPORT_HPP

#include "ClassAssembler.hpp"
#include "ClassFileBuilder.hpp"

#include <string>

// The class text of `bytes`; "" (and a test failure) when they do not
// parse or cannot be written.
std::string classText(const ByteVector& bytes);

// The errors and warnings of `result` as "LINE:COLUMN: error: TEXT" lines.
std::string messages(const AssemblyResult& result);

// `text` with the first occurrence of `from` replaced (a test failure when
// there is none).
std::string replaced(std::string text, const std::string& from, const std::string& to);

#endif
