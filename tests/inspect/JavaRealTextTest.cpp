// Floats and doubles as JDK 17's Float.toString and Double.toString write
// them: a table of the cases where those are not the shortest digits, and,
// when a JVM is present, many values compared with what it prints.
#include "JavapText.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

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

TEST(JavaRealText, WritesTheDigitsJdk17WritesWhereTheyAreNotTheShortest)
{
    const std::pair<float, const char*> floats[] = {
        {1.17549435e-38f, "1.17549435E-38"}, // Float.MIN_NORMAL; shortest is 1.1754944E-38
        {2147483648.0f, "2.14748365E9"},      // 2^31, a whole number rounded half up
        {1.0e10f, "1.0E10"},
        {3.4028235e38f, "3.4028235E38"},
        {1.4e-45f, "1.4E-45"},
        {16777216.0f, "1.6777216E7"},
        {8388607.5f, "8388607.5"},
    };
    for (const auto& [value, text] : floats)
        EXPECT_EQ(javaFloatText(value), text) << text;
    const std::pair<double, const char*> doubles[] = {
        {2.224e23, "2.2240000000000002E23"},
        {1e23, "9.999999999999999E22"},
        {2e23, "1.9999999999999998E23"},
        {2.095053e20, "2.0950529999999998E20"},
        {0.002, "0.002"},
        {1e-323, "1.0E-323"},
        {9007199254740993.0, "9.007199254740992E15"},
        {std::ldexp(1.0, 63), "9.223372036854776E18"},
    };
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(javaDoubleText(value), text) << text;
}

namespace {

#ifdef QUILLON_JAVA
const std::string kJava = QUILLON_JAVA;
#else
const std::string kJava;
#endif

// Reads lines "F hex" or "D hex" and prints Float.toString or
// Double.toString of those bits, one line each.
const char* const kPrinter = R"(
import java.io.*;
import java.nio.file.*;
public class PrintReals {
    public static void main(String[] args) throws IOException {
        StringBuilder out = new StringBuilder();
        for (String line : Files.readAllLines(Paths.get(args[0]))) {
            long bits = Long.parseUnsignedLong(line.substring(2), 16);
            out.append(line.charAt(0) == 'F' ? Float.toString(Float.intBitsToFloat((int) bits))
                                             : Double.toString(Double.longBitsToDouble(bits)));
            out.append('\n');
        }
        System.out.print(out);
    }
}
)";

struct Sample {
    bool isFloat;
    std::uint64_t bits;
};

// A fixed spread of bit patterns and the values at the edges: zero and
// subnormals, powers of two and of ten, MIN and MAX, neighbours of 1e-3 and
// 1e7 where the notation changes, and whole numbers, which take their own way.
std::vector<Sample> samples()
{
    std::vector<Sample> out;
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
    if (kJava.empty())
        GTEST_SKIP() << "no java launcher was found when the tests were built";
    const TemporaryDirectory directory;
    const std::vector<Sample> all = samples();
    {
        std::ofstream(directory.file("PrintReals.java")) << kPrinter;
        std::ofstream input(directory.file("bits.txt"));
        for (const Sample& sample : all)
            input << (sample.isFloat ? "F " : "D ") << std::hex << sample.bits << '\n';
    }
    // The source launcher compiles and runs the one file.
    const CommandResult jvm =
        runProgram(kJava, {directory.file("PrintReals.java"), directory.file("bits.txt")});
    ASSERT_EQ(jvm.status, 0) << jvm.err;
    std::istringstream expected(jvm.out);
    int mismatches = 0;
    for (const Sample& sample : all) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line)) << "the JVM printed fewer lines than it was given";
        const std::string ours = sample.isFloat ? javaFloatText(floatOf(static_cast<std::uint32_t>(sample.bits)))
                                                : javaDoubleText(doubleOf(sample.bits));
        if (ours != line && ++mismatches <= 20)
            ADD_FAILURE() << (sample.isFloat ? "float" : "double") << " bits " << std::hex << sample.bits
                          << ": ours " << ours << ", the JVM's " << line;
    }
    EXPECT_EQ(mismatches, 0);
}
