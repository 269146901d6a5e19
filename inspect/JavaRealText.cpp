// Float.toString and Double.toString as JDK 17 writes them.
//
// JDK 17 does not write the shortest digits that read back to the value (as
// releases from 19 on do). It generates digits of value = B / S * 10^k one at
// a time and stops as soon as the remainder lies within half an ulp (M) of
// either end: below M ("low"), or M above the next digit ("high"). The test
// is symmetric even below a power of two, where the lower neighbour is only
// a quarter ulp away; there M is halved instead. Whole numbers below 2^63
// are written from their integer value, rounded half up to the digits the
// precision can tell apart, which gives 2.14748365E9 for 2^31 as a float.
// The digit loop runs in 32-bit, 64-bit or unbounded integers depending on
// how large B and 10 S are, with a slightly different test at the top in
// the unbounded case; each is followed here exactly, wrap-around included,
// since javap's output is what must be matched.
#include "JavapText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr int kSignificandShift = 52; // the top significand bit of the double layout

// Digits d1 d2 ... dn of 0.d1d2...dn x 10^pointPosition.
struct Decimal {
    std::string digits;
    int pointPosition = 0;
};

// The number of bits of 5^i for the i whose powers the estimates look up;
// larger powers are estimated at 3 bits each.
int bitsOfPowerOfFive(int i)
{
    static const int bits[] = {0,  3,  5,  7,  10, 12, 14, 17, 19, 21, 24, 26, 28, 31,
                               33, 35, 38, 40, 42, 45, 47, 49, 52, 54, 56, 59, 61};
    return i < static_cast<int>(std::size(bits)) ? bits[i] : i * 3;
}

int bitLength(std::uint64_t value)
{
    int length = 0;
    for (; value; value >>= 1)
        ++length;
    return length;
}

int trailingZeroBits(std::uint64_t value) // value != 0
{
    int count = 0;
    for (; (value & 1) == 0; value >>= 1)
        ++count;
    return count;
}

std::uint64_t powerOfFive(int i)
{
    std::uint64_t p = 1;
    while (i-- > 0)
        p *= 5;
    return p;
}

// An unsigned integer of any size, little-endian 32-bit words; only what the
// digit loop needs.
class Unbounded {
public:
    explicit Unbounded(std::uint64_t value = 0)
    {
        while (value) {
            m_words.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    // value x 5^fives x 2^twos
    static Unbounded scaled(std::uint64_t value, int fives, int twos)
    {
        Unbounded n(value);
        for (; fives >= 13; fives -= 13)
            n.multiply(1220703125u); // 5^13
        n.multiply(static_cast<std::uint32_t>(powerOfFive(fives)));
        n.shiftLeft(twos);
        return n;
    }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& word : m_words) {
            const std::uint64_t product = std::uint64_t(word) * factor + carry;
            word = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry)
            m_words.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    void shiftLeft(int bits)
    {
        if (m_words.empty() || bits == 0)
            return;
        m_words.insert(m_words.begin(), static_cast<std::size_t>(bits / 32), 0u);
        if (const int rest = bits % 32) {
            std::uint32_t carry = 0;
            for (std::size_t i = static_cast<std::size_t>(bits / 32); i < m_words.size(); ++i) {
                const std::uint32_t word = m_words[i];
                m_words[i] = (word << rest) | carry;
                carry = word >> (32 - rest);
            }
            if (carry)
                m_words.push_back(carry);
        }
    }

    Unbounded plus(const Unbounded& other) const
    {
        Unbounded sum;
        const std::size_t size = std::max(m_words.size(), other.m_words.size());
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < size; ++i) {
            carry += std::uint64_t(wordAt(i)) + other.wordAt(i);
            sum.m_words.push_back(static_cast<std::uint32_t>(carry));
            carry >>= 32;
        }
        if (carry)
            sum.m_words.push_back(static_cast<std::uint32_t>(carry));
        sum.trim();
        return sum;
    }

    void subtract(const Unbounded& other) // other <= *this
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < m_words.size(); ++i) {
            std::int64_t difference = std::int64_t(m_words[i]) - other.wordAt(i) - borrow;
            borrow = difference < 0;
            if (borrow)
                difference += std::int64_t(1) << 32;
            m_words[i] = static_cast<std::uint32_t>(difference);
        }
        trim();
    }

    friend int compare(const Unbounded& a, const Unbounded& b)
    {
        if (a.m_words.size() != b.m_words.size())
            return a.m_words.size() < b.m_words.size() ? -1 : 1;
        for (std::size_t i = a.m_words.size(); i-- > 0;)
            if (a.m_words[i] != b.m_words[i])
                return a.m_words[i] < b.m_words[i] ? -1 : 1;
        return 0;
    }

    // this / divisor, leaving 10 x the remainder; the quotient is a digit.
    int nextDigit(const Unbounded& divisor)
    {
        int quotient = 0;
        while (compare(*this, divisor) >= 0) {
            subtract(divisor);
            ++quotient;
        }
        multiply(10);
        return quotient;
    }

private:
    std::uint32_t wordAt(std::size_t i) const { return i < m_words.size() ? m_words[i] : 0; }
    void trim()
    {
        while (!m_words.empty() && m_words.back() == 0)
            m_words.pop_back();
    }

    std::vector<std::uint32_t> m_words;
};

// What the digit loop ends with; the last digit is then rounded by it.
struct Generated {
    Decimal decimal;
    bool low = false;
    bool high = false;
    int remainderAgainstHalf = 0; // sign of 2 x remainder - 10 S, when low and high
};

// Whether the digit loop must give a second digit: a number written with an
// exponent always has one after the point.
bool needsSecondDigit(int exponent) { return exponent < -3 || exponent >= 8; }

// Two's complement arithmetic of Java's int and long.
template <class Int>
Int wrapped(std::make_unsigned_t<Int> value)
{
    return static_cast<Int>(value);
}

template <class Int>
Generated generateFixed(Int b, Int s, Int m, int exponent)
{
    using Bits = std::make_unsigned_t<Int>;
    const Int tens = wrapped<Int>(Bits(s) * 10u);
    Generated out;
    const auto step = [&] {
        const int digit = static_cast<int>(b / s);
        b = wrapped<Int>(Bits(b % s) * 10u);
        m = wrapped<Int>(Bits(m) * 10u);
        return digit;
    };
    int digit = step();
    out.low = b < m;
    out.high = wrapped<Int>(Bits(b) + Bits(m)) > tens;
    if (digit == 0 && !out.high)
        --exponent; // the exponent was estimated one too high
    else
        out.decimal.digits += static_cast<char>('0' + digit);
    if (needsSecondDigit(exponent))
        out.low = out.high = false;
    while (!out.low && !out.high) {
        digit = step();
        if (m > 0) {
            out.low = b < m;
            out.high = wrapped<Int>(Bits(b) + Bits(m)) > tens;
        } else {
            out.low = out.high = true; // m grew past the width; it is beyond b either way
        }
        out.decimal.digits += static_cast<char>('0' + digit);
    }
    const Int difference = wrapped<Int>((Bits(b) << 1) - Bits(tens));
    out.remainderAgainstHalf = difference == 0 ? 0 : difference > 0 ? 1 : -1;
    out.decimal.pointPosition = exponent + 1;
    return out;
}

Generated generateUnbounded(std::uint64_t significand, int b5, int b2, int s5, int s2, int m5, int m2, int exponent)
{
    const Unbounded s = Unbounded::scaled(1, s5, s2);
    const Unbounded tenS = Unbounded::scaled(1, s5 + 1, s2 + 1);
    Unbounded b = Unbounded::scaled(significand, b5, b2);
    Unbounded m = Unbounded::scaled(1, m5 + 1, m2 + 1); // ten times M, as b is after a digit
    Generated out;
    int digit = b.nextDigit(s);
    out.low = compare(b, m) < 0;
    out.high = compare(tenS, b.plus(m)) <= 0;
    if (digit == 0 && !out.high)
        --exponent;
    else
        out.decimal.digits += static_cast<char>('0' + digit);
    if (needsSecondDigit(exponent))
        out.low = out.high = false;
    while (!out.low && !out.high) {
        digit = b.nextDigit(s);
        m.multiply(10);
        out.low = compare(b, m) < 0;
        out.high = compare(tenS, b.plus(m)) <= 0;
        out.decimal.digits += static_cast<char>('0' + digit);
    }
    if (out.low && out.high) {
        Unbounded twice = b;
        twice.shiftLeft(1);
        out.remainderAgainstHalf = compare(twice, tenS);
    }
    out.decimal.pointPosition = exponent + 1;
    return out;
}

// Adds one to the last digit; a carry out of the first digit leaves "10...0"
// one place further left (the digit count stays).
void roundUp(Decimal& decimal)
{
    std::string& digits = decimal.digits;
    std::size_t i = digits.size() - 1;
    while (digits[i] == '9' && i > 0)
        digits[i--] = '0';
    if (digits[i] == '9') {
        digits[0] = '1';
        ++decimal.pointPosition;
    } else {
        ++digits[i];
    }
}

// floor(log10(value)) estimated from the binary exponent and the
// significand, as the digit loop's first guess (it may be one too high).
int estimateDecimalExponent(std::uint64_t significand, int binaryExponent)
{
    const std::uint64_t oneBits = std::uint64_t(1023) << kSignificandShift;
    const std::uint64_t fractionMask = (std::uint64_t(1) << kSignificandShift) - 1;
    double mantissa;
    const std::uint64_t bits = oneBits | (significand & fractionMask);
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    // Kept apart so that no fused multiply-add changes the rounding.
    const volatile double slope = (mantissa - 1.5) * 0.289529654;
    const volatile double atMantissa = slope + 0.176091259;
    const volatile double atExponent = static_cast<double>(binaryExponent) * 0.301029995663981;
    return static_cast<int>(std::floor(atMantissa + atExponent));
}

// A whole number below 2^63, rounded half up at the digits that lie below
// what `significantBits` bits can tell apart.
Decimal wholeNumberDigits(std::uint64_t value, int insignificantDigits)
{
    Decimal decimal;
    if (insignificantDigits > 0) {
        std::uint64_t unit = 1;
        for (int i = 0; i < insignificantDigits; ++i)
            unit *= 10;
        const std::uint64_t rest = value % unit;
        value /= unit;
        if (rest >= unit / 2)
            ++value;
    }
    decimal.digits = std::to_string(value);
    decimal.pointPosition = static_cast<int>(decimal.digits.size()) + insignificantDigits;
    decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
    return decimal;
}

// The digits of significand x 2^(binaryExponent - 52), where the significand
// has its top bit at 52 and `significantBits` bits of precision (53 for a
// double, 24 for a float, fewer for a subnormal).
Decimal decimalDigits(std::uint64_t significand, int binaryExponent, int significantBits)
{
    const int trailingZeros = trailingZeroBits(significand);
    const int fractionBits = kSignificandShift + 1 - trailingZeros; // significant bits, the top one included
    const int tinyBits = std::max(0, fractionBits - binaryExponent - 1);

    if (tinyBits == 0 && binaryExponent <= 62) {
        const int excessBits = binaryExponent - significantBits - 1;
        const int insignificant = excessBits > 1 ? static_cast<int>(std::floor(excessBits * std::log10(2.0))) : 0;
        const std::uint64_t value = binaryExponent >= kSignificandShift
                                        ? significand << (binaryExponent - kSignificandShift)
                                        : significand >> (kSignificandShift - binaryExponent);
        return wholeNumberDigits(value, binaryExponent > significantBits ? insignificant : 0);
    }

    // value = B / S x 10^exponent, half an ulp = M / S x 10^exponent, each
    // kept as powers of 2 and 5 until they are built.
    int exponent = estimateDecimalExponent(significand, binaryExponent);
    int b5 = std::max(0, -exponent);
    int b2 = b5 + tinyBits + binaryExponent;
    int s5 = std::max(0, exponent);
    int s2 = s5 + tinyBits;
    int m5 = b5;
    int m2 = b2 - significantBits;
    const std::uint64_t bits = significand >> trailingZeros;
    b2 -= fractionBits - 1;
    const int common = std::min(b2, s2);
    b2 -= common;
    s2 -= common;
    m2 -= common;
    if (fractionBits == 1)
        m2 -= 1; // a power of two: its lower neighbour is nearer
    if (m2 < 0) {
        b2 -= m2;
        s2 -= m2;
        m2 = 0;
    }

    const int bBits = fractionBits + b2 + bitsOfPowerOfFive(b5);
    const int tenSBits = s2 + 1 + bitsOfPowerOfFive(s5 + 1);
    Generated generated;
    if (bBits < 32 && tenSBits < 32) {
        generated = generateFixed<std::int32_t>(
            wrapped<std::int32_t>(static_cast<std::uint32_t>(bits * powerOfFive(b5)) << b2),
            wrapped<std::int32_t>(static_cast<std::uint32_t>(powerOfFive(s5)) << s2),
            wrapped<std::int32_t>(static_cast<std::uint32_t>(powerOfFive(m5)) << m2), exponent);
    } else if (bBits < 64 && tenSBits < 64) {
        generated = generateFixed<std::int64_t>(wrapped<std::int64_t>((bits * powerOfFive(b5)) << b2),
                                                wrapped<std::int64_t>(powerOfFive(s5) << s2),
                                                wrapped<std::int64_t>(powerOfFive(m5) << m2), exponent);
    } else {
        generated = generateUnbounded(bits, b5, b2, s5, s2, m5, m2, exponent);
    }

    Decimal& decimal = generated.decimal;
    if (generated.high) {
        if (!generated.low)
            roundUp(decimal);
        else if (generated.remainderAgainstHalf > 0
                 || (generated.remainderAgainstHalf == 0 && ((decimal.digits.back() - '0') & 1)))
            roundUp(decimal);
    }
    return decimal;
}

// The digits written plainly from 10^-3 up to below 10^7, otherwise as
// d.ddd with an exponent, with at least one digit after the point.
std::string javaNotation(bool negative, const Decimal& decimal)
{
    std::string text = negative ? "-" : "";
    const std::string& digits = decimal.digits;
    const int point = decimal.pointPosition;
    const auto count = static_cast<int>(digits.size());
    if (point > 0 && point < 8) {
        if (count <= point)
            return text + digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
        return text + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    if (point <= 0 && point > -3)
        return text + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    text += digits.substr(0, 1) + "." + (count > 1 ? digits.substr(1) : "0");
    return text + "E" + std::to_string(point - 1);
}

} // namespace

std::string javaFloatText(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 31;
    const int biasedExponent = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t fraction = bits & 0x7FFFFF;
    if (biasedExponent == 0xFF)
        return fraction ? "NaN" : negative ? "-Infinity" : "Infinity";
    if (biasedExponent == 0 && fraction == 0)
        return negative ? "-0.0" : "0.0";
    int binaryExponent;
    int significantBits;
    if (biasedExponent == 0) { // subnormal: normalised, with the precision it has
        significantBits = bitLength(fraction);
        const int shift = 24 - significantBits;
        fraction <<= shift;
        binaryExponent = 1 - shift - 127;
    } else {
        fraction |= 0x800000;
        significantBits = 24;
        binaryExponent = biasedExponent - 127;
    }
    return javaNotation(negative, decimalDigits(std::uint64_t(fraction) << 29, binaryExponent, significantBits));
}

std::string javaDoubleText(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (biasedExponent == 0x7FF)
        return fraction ? "NaN" : negative ? "-Infinity" : "Infinity";
    if (biasedExponent == 0 && fraction == 0)
        return negative ? "-0.0" : "0.0";
    int binaryExponent;
    int significantBits;
    if (biasedExponent == 0) {
        significantBits = bitLength(fraction);
        const int shift = 53 - significantBits;
        fraction <<= shift;
        binaryExponent = 1 - shift - 1023;
    } else {
        fraction |= std::uint64_t(1) << 52;
        significantBits = 53;
        binaryExponent = biasedExponent - 1023;
    }
    return javaNotation(negative, decimalDigits(fraction, binaryExponent, significantBits));
}
