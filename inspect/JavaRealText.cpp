// Float.toString and Double.toString as Java writes them from JDK 19 on.
//
// The digits are those of the decimal with the fewest significant digits
// that reads back to the value (rounding to nearest, ties to even); of
// several such, the one closest to the value; of two equally close, the one
// whose last digit is even. std::to_chars chooses its shortest digits by the
// same rule. One exception: where a single digit reads back, Java chooses
// among the decimals of one or two digits that read back, so that the
// smallest double is 4.9E-324 and not 5.0E-324.
//
// The notation is Java's: plain from 10^-3 up to below 10^7, otherwise one
// digit, the point and the rest with an exponent; always at least one digit
// after the point.
#include "JavapText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// A positive decimal: its significant digits, without leading or trailing
// zeros, and the power of ten of the first digit (1.5E-3 is {"15", -3}).
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The decimal of to_chars' scientific text ("1.5e-03", "4e+00").
Decimal decimalOf(const char* first, const char* last)
{
    Decimal decimal;
    const char* e = std::find(first, last, 'e');
    for (const char* at = first; at != e; ++at)
        if (*at != '.')
            decimal.digits += *at;
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    const char* exponent = e + 1;
    if (exponent != last && *exponent == '+')
        ++exponent; // from_chars reads a '-' but no '+'
    std::from_chars(exponent, last, decimal.exponent);
    return decimal;
}

// For a finite value above zero.
template <class Real>
Decimal shortestDecimal(Real value)
{
    char text[64];
    const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    Decimal decimal = decimalOf(text, shortest.ptr);
    if (decimal.digits.size() > 1)
        return decimal;
    // The closest decimal of two digits is at least as close as the one
    // digit (which is one of them, with a 0 after it); it wins when it
    // reads back too.
    const std::to_chars_result two = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 1);
    Real readBack = 0;
    const std::from_chars_result read = std::from_chars(text, two.ptr, readBack);
    if (read.ec == std::errc() && read.ptr == two.ptr && readBack == value)
        decimal = decimalOf(text, two.ptr);
    return decimal;
}

std::string zeros(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), '0'); }

std::string javaNotation(const Decimal& decimal)
{
    const std::string& digits = decimal.digits;
    const int count = static_cast<int>(digits.size());
    const int exponent = decimal.exponent;
    if (exponent >= 0 && exponent < 7) {
        const int whole = exponent + 1; // digits before the point
        if (count <= whole)
            return digits + zeros(whole - count) + ".0";
        const auto point = static_cast<std::size_t>(whole);
        return digits.substr(0, point) + "." + digits.substr(point);
    }
    if (exponent < 0 && exponent >= -3)
        return "0." + zeros(-exponent - 1) + digits;
    return digits.substr(0, 1) + "." + (count > 1 ? digits.substr(1) : "0") + "E" + std::to_string(exponent);
}

template <class Real>
std::string javaRealText(Real value)
{
    if (std::isnan(value))
        return "NaN";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return sign + "Infinity";
    if (value == 0)
        return sign + "0.0";
    return sign + javaNotation(shortestDecimal(std::fabs(value)));
}

} // namespace

std::string javaFloatText(float value)
{
    return javaRealText(value);
}

std::string javaDoubleText(double value)
{
    return javaRealText(value);
}
