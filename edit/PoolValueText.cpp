#include "PoolValueText.hpp"

#include "Utf16.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends the UTF-8 character at `text[i]` as UTF-16 units and moves `i`
// past it; false at a byte that does not begin a valid character.
bool takeUtf8(const std::string& text, std::size_t& i, std::u16string& units)
{
    char32_t code = 0;
    if (!::takeUtf8(text, i, code))
        return false;
    if (code >= 0x10000) {
        code -= 0x10000;
        units += static_cast<char16_t>(0xD800 + (code >> 10));
        units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
        units += static_cast<char16_t>(code);
    }
    return true;
}

// The escape at `text[i]` (just after the backslash) as one unit.
bool takeEscape(const std::string& text, std::size_t& i, std::u16string& units, std::string& error)
{
    if (i >= text.size()) {
        error = "the text ends with a lone backslash (write \\\\ for one)";
        return false;
    }
    const char c = text[i];
    const char* simple = "btnfr\"'\\";
    const char16_t meaning[] = {u'\b', u'\t', u'\n', u'\f', u'\r', u'"', u'\'', u'\\'};
    for (int k = 0; simple[k]; ++k) {
        if (c == simple[k]) {
            units += meaning[k];
            ++i;
            return true;
        }
    }
    if (c >= '0' && c <= '7') {
        // Up to three octal digits, at most \377, as in Java.
        const std::size_t digits = c <= '3' ? 3 : 2;
        unsigned value = 0;
        std::size_t k = 0;
        for (; k < digits && i + k < text.size() && text[i + k] >= '0' && text[i + k] <= '7'; ++k)
            value = value * 8 + static_cast<unsigned>(text[i + k] - '0');
        units += static_cast<char16_t>(value);
        i += k;
        return true;
    }
    if (c == 'u') {
        while (i < text.size() && text[i] == 'u')
            ++i;
        unsigned value = 0;
        for (int k = 0; k < 4; ++k, ++i) {
            const int digit = i < text.size() ? hexDigit(text[i]) : -1;
            if (digit < 0) {
                error = "\\u must be followed by four hex digits";
                return false;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        units += static_cast<char16_t>(value);
        return true;
    }
    error = std::string("\\") + c + " is not an escape of Java text";
    return false;
}

// Splits off a trailing type letter (f, d, L) when it is there.
std::string withoutSuffix(const std::string& text, const char* letters)
{
    if (!text.empty() && std::string(letters).find(text.back()) != std::string::npos)
        return text.substr(0, text.size() - 1);
    return text;
}

// A signed integer of up to 64 bits in decimal or 0x hex; hex is read as
// the unsigned bits of `bits` width.
bool integerFromText(const std::string& raw, int bits, std::int64_t& value, std::string& error, const char* kind)
{
    std::string text = trimmed(raw);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::uint64_t magnitude = 0;
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, magnitude, hex ? 16 : 10);
    if (text.empty() || result.ec == std::errc::invalid_argument || result.ptr != last) {
        error = "\"" + raw + "\" is not " + kind;
        return false;
    }
    const std::uint64_t unsignedMax = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    const std::uint64_t signedMax = unsignedMax >> 1;
    const bool fits = result.ec == std::errc() &&
                      (hex && !negative ? magnitude <= unsignedMax
                                        : magnitude <= signedMax + (negative ? 1 : 0));
    if (!fits) {
        error = "\"" + raw + "\" is out of the range of " + kind;
        return false;
    }
    if (hex && !negative && magnitude > signedMax)
        value = static_cast<std::int64_t>(magnitude - unsignedMax - 1);
    else
        value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

template <class T>
bool floatingFromText(const std::string& raw, T& value, std::string& error, const char* kind, const char* suffixes)
{
    std::string text = withoutSuffix(trimmed(raw), suffixes);
    if (text == "NaN") {
        value = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    if (text == "Infinity" || text == "+Infinity" || text == "-Infinity") {
        value = text[0] == '-' ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return true;
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.erase(0, 2);
        format = std::chars_format::hex;
    }
    // from_chars takes no sign of its own here and no "inf" or "nan" words
    // that Java would not read.
    const bool digitsOnly = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.');
    T parsed{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, format);
    if (!digitsOnly || result.ec == std::errc::invalid_argument || result.ptr != text.data() + text.size()) {
        error = "\"" + raw + "\" is not " + kind;
        return false;
    }
    if (result.ec == std::errc::result_out_of_range) {
        error = "\"" + raw + "\" is out of the range of " + kind;
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace

bool modifiedUtf8FromJavaText(const std::string& text, std::string& stored, std::string& error)
{
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\') {
            ++i;
            if (!takeEscape(text, i, units, error))
                return false;
        } else if (!takeUtf8(text, i, units)) {
            error = "the text is not valid UTF-8 at byte " + std::to_string(i);
            return false;
        }
    }
    std::string bytes;
    for (const char16_t unit : units) {
        if (unit != 0 && unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (unit < 0x800) {
            bytes += static_cast<char>(0xC0 | (unit >> 6));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | (unit >> 12));
            bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    if (bytes.size() > 65535) {
        error = "the text takes " + std::to_string(bytes.size()) + " bytes; a Utf8 entry holds at most 65535";
        return false;
    }
    stored = bytes;
    return true;
}

bool intFromText(const std::string& text, std::int32_t& value, std::string& error)
{
    std::int64_t wide = 0;
    if (!integerFromText(text, 32, wide, error, "an int"))
        return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

bool longFromText(const std::string& text, std::int64_t& value, std::string& error)
{
    return integerFromText(withoutSuffix(trimmed(text), "lL"), 64, value, error, "a long");
}

bool floatFromText(const std::string& text, float& value, std::string& error)
{
    return floatingFromText(text, value, error, "a float", "fF");
}

bool doubleFromText(const std::string& text, double& value, std::string& error)
{
    return floatingFromText(text, value, error, "a double", "dD");
}

bool poolIndexFromText(const std::string& raw, std::uint16_t& value, std::string& error)
{
    std::string text = trimmed(raw);
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    unsigned parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || parsed == 0 ||
        parsed > 65535) {
        error = "\"" + raw + "\" is not a pool index (#1 to #65535)";
        return false;
    }
    value = static_cast<std::uint16_t>(parsed);
    return true;
}

bool indexPairFromText(const std::string& text, char separator, std::uint16_t& first, std::uint16_t& second,
                       std::string& error)
{
    const auto at = text.find(separator);
    if (at == std::string::npos) {
        error = "\"" + text + "\" is not two pool indexes written #A" + separator + "#B";
        return false;
    }
    return poolIndexFromText(text.substr(0, at), first, error) &&
           poolIndexFromText(text.substr(at + 1), second, error);
}

bool methodHandleFromText(const std::string& raw, std::uint8_t& kind, std::uint16_t& reference, std::string& error)
{
    static const char* const kKinds[] = {"REF_getField",     "REF_getStatic",    "REF_putField",
                                         "REF_putStatic",    "REF_invokeVirtual", "REF_invokeStatic",
                                         "REF_invokeSpecial", "REF_newInvokeSpecial", "REF_invokeInterface"};
    const std::string text = trimmed(raw);
    const auto at = text.find(':');
    if (at == std::string::npos) {
        error = "\"" + raw + "\" is not a method handle written KIND:#INDEX (REF_invokeStatic:#12)";
        return false;
    }
    const std::string kindText = trimmed(text.substr(0, at));
    int found = 0;
    for (int k = 0; k < 9; ++k)
        if (kindText == kKinds[k] || kindText == std::to_string(k + 1))
            found = k + 1;
    if (found == 0) {
        error = "\"" + kindText + "\" is not a reference kind (1 to 9, or REF_getField to REF_invokeInterface)";
        return false;
    }
    kind = static_cast<std::uint8_t>(found);
    return poolIndexFromText(text.substr(at + 1), reference, error);
}
