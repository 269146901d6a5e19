// Floats and doubles as Float.toString and Double.toString write them from
// JDK 19 on (the shortest decimal that reads back): a table of the cases
// that are easy to get wrong, and many values compared with what a JVM of
// JDK 19 or later prints, when one was found.
#include "JavapText.hpp"
#include "RealTextReference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

float floatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double doubleOf(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// The cases where a shortest decimal is easy to get wrong: the one-digit
// values, where Java takes the closest of one or two digits; values whose
// digits JDK 17 wrote longer; the edges of Java's two notations.
TEST(JavaRealText, WritesTheShortestDecimalInJavasNotation)
{
    const std::pair<float, const char*> floats[] = {
        {1.17549435e-38f, "1.1754944E-38"}, // Float.MIN_NORMAL; JDK 17 wrote 1.17549435E-38
        {2147483648.0f, "2.1474836E9"},     // 2^31; JDK 17 wrote 2.14748365E9
        {1.4e-45f, "1.4E-45"},              // the smallest: one digit, 1E-45, reads back, but 1.4 is closer
        {2.9e-44f, "2.9E-44"},
        {3.4028235e38f, "3.4028235E38"},
        {1.0e10f, "1.0E10"},
        {8388607.5f, "8388607.5"},
        {33554430.0f, "3.355443E7"},
        {0.1f, "0.1"},
    };
    for (const auto& [value, text] : floats)
        EXPECT_EQ(javaFloatText(value), text) << text;
    const std::pair<double, const char*> doubles[] = {
        {4.9e-324, "4.9E-324"},                // Double.MIN_VALUE
        {1.0e-323, "9.9E-324"},                // twice that: 1E-323 reads back, 9.9E-324 is closer
        {1.5e-323, "1.5E-323"},
        {1e23, "1.0E23"},                      // JDK 17 wrote 9.999999999999999E22
        {2.224e23, "2.224E23"},                // JDK 17 wrote 2.2240000000000002E23
        {9007199254740993.0, "9.007199254740992E15"},
        {std::ldexp(1.0, 63), "9.223372036854776E18"},
        {1.7976931348623157e308, "1.7976931348623157E308"},
        {2.2250738585072014e-308, "2.2250738585072014E-308"},
        // Plain from 10^-3 up to below 10^7, at least one digit after the point.
        {0.001, "0.001"},
        {std::nextafter(0.001, 0.0), "9.999999999999998E-4"},
        {0.002, "0.002"},
        {1.0, "1.0"},
        {100.0, "100.0"},
        {123456.789, "123456.789"},
        {std::nextafter(1e7, 0.0), "9999999.999999998"},
        {1e7, "1.0E7"},
        {1e-5, "1.0E-5"},
        {-1.5, "-1.5"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(javaDoubleText(value), text) << text;
}

namespace {

// A fixed spread of bit patterns and the values at the edges: zero and
// subnormals, powers of two and of ten, MIN and MAX, neighbours of 1e-3 and
// 1e7 where the notation changes, and whole numbers up to 2^63.
std::vector<RealValue> samples()
{
    std::vector<RealValue> out;
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 40000; ++i) {
        out.push_back({true, random() & 0xFFFFFFFFu});
        out.push_back({false, random()});
    }
    for (std::uint32_t exponent = 0; exponent < 0xFF; ++exponent)
        for (std::uint32_t fraction : {0u, 1u, 2u, 3u, 0x400000u, 0x400001u, 0x7FFFFFu})
            out.push_back({true, exponent << 23 | fraction});
    for (std::uint64_t exponent = 0; exponent < 0x7FF; ++exponent)
        for (std::uint64_t fraction : {0ull, 1ull, 2ull, 1ull << 51, (1ull << 52) - 1})
            out.push_back({false, exponent << 52 | fraction});
    for (int power = -46; power <= 39; ++power) {
        const float f = std::pow(10.0f, static_cast<float>(power));
        for (float near : {std::nextafter(f, 0.0f), f, std::nextafter(f, std::numeric_limits<float>::infinity())})
            out.push_back({true, bitsOf(near)});
    }
    for (int power = -324; power <= 308; ++power) {
        const double d = std::pow(10.0, power);
        for (double near : {std::nextafter(d, 0.0), d, std::nextafter(d, std::numeric_limits<double>::infinity())})
            out.push_back({false, bitsOf(near)});
    }
    for (double edge : {1e-3, 1e7, 9999999.5, 0.00099999, 123456789.0, 4294967296.0})
        for (int step = -4; step <= 4; ++step) {
            double d = edge;
            for (int i = 0; i < std::abs(step); ++i)
                d = std::nextafter(d, step < 0 ? 0.0 : std::numeric_limits<double>::infinity());
            out.push_back({false, bitsOf(d)});
            out.push_back({true, bitsOf(static_cast<float>(d))});
        }
    for (std::uint64_t n = 1; n < (std::uint64_t(1) << 63); n = n * 3 + 1) {
        out.push_back({false, bitsOf(static_cast<double>(n))});
        out.push_back({true, bitsOf(static_cast<float>(n))});
    }
    for (float f : {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), -0.0f})
        out.push_back({true, bitsOf(f)});
    for (double d : {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min(), -0.0})
        out.push_back({false, bitsOf(d)});
    return out;
}

} // namespace

TEST(JavaRealText, WritesWhatTheJvmWritesForManyValues)
{
    const std::vector<RealValue> all = samples();
    const ReferenceRealTexts reference = referenceRealTexts(all);
    if (!reference.unavailable.empty())
        GTEST_SKIP() << reference.unavailable;
    std::cout << "compared " << all.size() << " values with JDK " << reference.jdk << " (" << reference.java << ")\n";
    int mismatches = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const RealValue& value = all[i];
        const std::string ours = value.isFloat ? javaFloatText(floatOf(static_cast<std::uint32_t>(value.bits)))
                                               : javaDoubleText(doubleOf(value.bits));
        if (ours != reference.texts[i] && ++mismatches <= 20)
            ADD_FAILURE() << (value.isFloat ? "float" : "double") << " bits " << std::hex << value.bits
                          << ": ours " << ours << ", the JVM's " << reference.texts[i];
    }
    EXPECT_EQ(mismatches, 0);
}
