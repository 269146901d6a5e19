/*
 * Asks a JVM how Float.toString and Double.toString write given bit patterns, for use as the
 * reference digits. The Java program above is written to a temporary directory with one "F hex" or
 * "D hex" line per value and run through the java source launcher. The first line it prints is the
 * JVM's feature version; below kFirstShortestJdk the result is marked unavailable, otherwise each
 * following line is the text of the value at the same index.
 */
#include "RealTextReference.hpp"

#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

#ifdef QUILLON_JAVA_SHORTEST_DIGITS
const std::string kJava = QUILLON_JAVA_SHORTEST_DIGITS;
#else
const std::string kJava;
#endif

// The oldest JDK accepted as the reference, as the message below says.
constexpr int kFirstShortestJdk = 19;

// Prints the JVM's feature version, then reads lines "F hex" or "D hex" and
// prints Float.toString or Double.toString of those bits, a line each.
const char* const kPrinter = R"(
import java.io.*;
import java.nio.file.*;
public class PrintReals {
    public static void main(String[] args) throws IOException {
        StringBuilder out = new StringBuilder();
        out.append(Runtime.version().feature()).append('\n');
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

} // namespace

ReferenceRealTexts referenceRealTexts(const std::vector<RealValue>& values)
{
    ReferenceRealTexts reference;
    reference.java = kJava;
    // Without a launcher, the result carries only the reason in unavailable and no texts.
    if (kJava.empty()) {
        reference.unavailable = "no java launcher of JDK " + std::to_string(kFirstShortestJdk) +
                                " or later was found when the tests were built (QUILLON_JAVA_SHORTEST_DIGITS)";
        return reference;
    }
    const TemporaryDirectory directory;
    {
        std::ofstream(directory.file("PrintReals.java")) << kPrinter;
        std::ofstream input(directory.file("bits.txt"));
        for (const RealValue& value : values)
            input << (value.isFloat ? "F " : "D ") << std::hex << value.bits << '\n';
    }
    // The source launcher compiles and runs the one file.
    const CommandResult jvm = runProgram(kJava, {directory.file("PrintReals.java"), directory.file("bits.txt")});
    if (jvm.status != 0)
        throw std::runtime_error(kJava + " failed: " + jvm.err);
    std::istringstream lines(jvm.out);
    std::string version;
    std::getline(lines, version);
    // atoi gives 0 for a first line that is not a number, which falls below the minimum and is
    // reported as unavailable.
    reference.jdk = std::atoi(version.c_str());
    if (reference.jdk < kFirstShortestJdk) {
        reference.unavailable = kJava + " is JDK " + version + ", whose digits are not always the shortest; JDK " +
                                std::to_string(kFirstShortestJdk) + " or later is the reference";
        return reference;
    }
    for (std::string line; std::getline(lines, line);)
        reference.texts.push_back(line);
    // One text is expected per value; any other count means the output cannot be paired with the
    // values by index.
    if (reference.texts.size() != values.size())
        throw std::runtime_error(kJava + " printed " + std::to_string(reference.texts.size()) + " texts for " +
                                 std::to_string(values.size()) + " values");
    return reference;
}
