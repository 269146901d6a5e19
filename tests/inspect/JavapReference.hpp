// javap as the reference for the inspection layer's wording: compiles Java
// sources with javac, runs javap and picks out the parts the tests compare.
// Every function that needs the JDK reports its absence, so that the tests
// can skip cleanly.
#ifndef QUILLON_TESTS_JAVAPREFERENCE_HPP
#define QUILLON_TESTS_JAVAPREFERENCE_HPP

#include "ClassFileBuilder.hpp"

#include <map>
#include <string>
#include <vector>

// Whether javac and javap were found when the tests were built.
bool haveJdk();

// Compiles `sources` into `outputDirectory`; "" on success, else javac's
// messages.
std::string compileJava(const std::vector<std::string>& sources, const std::string& outputDirectory,
                        const std::vector<std::string>& options = {});

// javap's standard output for `args`; throws std::runtime_error when it fails.
std::string runJavap(const std::vector<std::string>& args);

// javap -c -p's output for several classes, one part per class: each part
// ends with the line "}" (every other line of a listing is indented or does
// not start with a brace).
std::vector<std::string> javapListingsPerClass(const std::string& javapOutput);

// javap -v -p over several class files in one run (javap's start-up is
// slow): its output for each file, by the path given.
std::map<std::string, std::string> javapVerboseByFile(const std::vector<std::string>& classFiles);

// javap -p over several class files in one run: for each file, in the
// order given, its class declaration and then each member's, without the
// indentation, the " {" and the ";".
std::vector<std::vector<std::string>> javapDeclarations(const std::vector<std::string>& classFiles);

// The class files under `directory`, sorted.
std::vector<std::string> classFilesUnder(const std::string& directory);
ByteVector readFileBytes(const std::string& path);

std::string withoutTrailingBlanks(std::string text);

// From javap -v: what follows each constant-pool entry's kind. For an entry
// that javap comments, the comment after "// " (and after the blank javap
// adds in front of a MethodType's); for Integer, Float, Long and Double, the
// value javap writes. javap drops the blanks at the end of its lines, so
// compare texts through withoutTrailingBlanks.
std::map<unsigned, std::string> javapPoolTexts(const std::string& verbose);

// From javap -c (or -v): each instruction's pool operand and the comment after it.
struct JavapOperandComment {
    unsigned index;
    std::string comment;
};
std::vector<JavapOperandComment> javapOperandComments(const std::string& code);

// From javap -v: the flags lines in order, after "flags: ": the class's, then
// each field's and method's ("(0x0021) ACC_PUBLIC, ACC_SUPER").
std::vector<std::string> javapFlagsLines(const std::string& verbose);

#endif
