// Floats and doubles in javap's text, compared by value. javap writes
// Float.toString or Double.toString of a value and an f or d ("1.5f",
// "-2.0E-5d", "NaNf"); JDK 17's javap, the reference for wording, writes
// some values with other digits than the shortest decimal that Quillon
// writes ("1.17549435E-38f" for 1.1754944E-38f), so comparisons with it
// take two numerals that read as the same value for the same.
#ifndef QUILLON_TESTS_REALNUMERALS_HPP
#define QUILLON_TESTS_REALNUMERALS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RealNumeral {
    std::size_t at = 0;     // where it starts in the text
    std::size_t length = 0; // with its f or d
    bool isFloat = false;
    std::uint64_t bits = 0; // of the value it reads as
};

// The numerals of `text`, in order: a word of the form above.
std::vector<RealNumeral> realNumerals(const std::string& text);

// `text` with every numeral written as its kind and bits ("float:3fc00000",
// "double:3ff8000000000000"): two texts equal in this form are equal but
// for the digits of numerals of the same value.
std::string withRealNumeralsByValue(const std::string& text);

// How many numerals of `ours` are written with other digits than the one
// at the same place in `theirs` (texts equal by value).
std::size_t realNumeralsWrittenOtherwise(const std::string& ours, const std::string& theirs);

#endif
