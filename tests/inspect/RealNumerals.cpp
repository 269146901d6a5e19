/*
 * Finds Java float and double numerals in text and turns each into its kind and bit pattern, so
 * texts can be compared by value. realTextAt measures the Java form of a real at a position,
 * realNumerals keeps those that start a word, end in f or d and read fully with std::from_chars,
 * and withRealNumeralsByValue rebuilds the text with each one replaced by its kind and hex bits.
 */
#include "RealNumerals.hpp"

#include <charconv>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

bool isWordCharacter(char c)
{
    // '.' counts as a word character, so a numeral directly after a dot or before one is not
    // taken.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
           c == '.';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at `at`.
std::size_t digitsAt(const std::string& text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

// The length of Java's text of a real at `at` (without its suffix), or 0.
std::size_t realTextAt(const std::string& text, std::size_t at)
{
    // For "-2.0E-5d": the sign, whole digits "2", '.', fraction "0", then 'E', '-' and "5" give a
    // length of 7 without the d.
    std::size_t end = at;
    if (end < text.size() && text[end] == '-')
        ++end;
    for (const char* word : {"NaN", "Infinity"})
        if (text.compare(end, std::strlen(word), word) == 0)
            return end + std::strlen(word) - at;
    const std::size_t whole = digitsAt(text, end);
    // Java's text always has digits on both sides of the point, so "15f" and "1.f" give 0. The
    // point must not be the last character.
    if (whole == 0 || end + whole >= text.size() || text[end + whole] != '.')
        return 0;
    end += whole + 1;
    const std::size_t fraction = digitsAt(text, end);
    if (fraction == 0)
        return 0;
    end += fraction;
    if (end < text.size() && text[end] == 'E') {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && text[exponent] == '-')
            ++exponent;
        const std::size_t digits = digitsAt(text, exponent);
        if (digits == 0)
            return 0;
        end = exponent + digits;
    }
    return end - at;
}

template <class Real, class Bits>
bool readBits(const std::string& text, std::uint64_t& bits)
{
    const char* first = text.data();
    const char* last = first + text.size();
    Real value = 0;
    // The numeral is taken only if from_chars accepts it and consumes all of it.
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec != std::errc() || read.ptr != last)
        return false;
    Bits raw;
    // Copies the value's bytes into an integer of the same width; a float's 32 bits are then
    // widened into the 64-bit field.
    std::memcpy(&raw, &value, sizeof raw);
    bits = raw;
    return true;
}

} // namespace

std::vector<RealNumeral> realNumerals(const std::string& text)
{
    std::vector<RealNumeral> numerals;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A numeral must start a word, so the "2.5d" inside "x2.5d" is not taken.
        if (at > 0 && isWordCharacter(text[at - 1]))
            continue;
        const std::size_t length = realTextAt(text, at);
        // There must be a character left after the numeral for its suffix.
        if (length == 0 || at + length >= text.size())
            continue;
        const char suffix = text[at + length];
        if ((suffix != 'f' && suffix != 'd') || (at + length + 1 < text.size() && isWordCharacter(text[at + length + 1])))
            continue;
        RealNumeral numeral;
        numeral.at = at;
        numeral.length = length + 1;
        numeral.isFloat = suffix == 'f';
        const std::string digits = text.substr(at, length);
        const bool read = numeral.isFloat ? readBits<float, std::uint32_t>(digits, numeral.bits)
                                          : readBits<double, std::uint64_t>(digits, numeral.bits);
        if (!read)
            continue;
        numerals.push_back(numeral);
        // Together with the loop's ++at, this moves past the suffix.
        at += numeral.length - 1;
    }
    return numerals;
}

std::string withRealNumeralsByValue(const std::string& text)
{
    std::string out;
    std::size_t copied = 0;
    for (const RealNumeral& numeral : realNumerals(text)) {
        out.append(text, copied, numeral.at - copied);
        std::ostringstream value;
        // Pads to 8 hex digits for a float and 16 for a double, so "1.5f" becomes
        // "float:3fc00000".
        value << (numeral.isFloat ? "float:" : "double:") << std::hex << std::setfill('0')
              << std::setw(numeral.isFloat ? 8 : 16) << numeral.bits;
        out += value.str();
        copied = numeral.at + numeral.length;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

std::size_t realNumeralsWrittenOtherwise(const std::string& ours, const std::string& theirs)
{
    const std::vector<RealNumeral> a = realNumerals(ours);
    const std::vector<RealNumeral> b = realNumerals(theirs);
    std::size_t count = 0;
    // Numerals are paired by their position in each list; numerals beyond the shorter list are not
    // counted.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (ours.compare(a[i].at, a[i].length, theirs, b[i].at, b[i].length) != 0)
            ++count;
    return count;
}
