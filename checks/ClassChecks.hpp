// The rules of the class-file format that a parsed class breaks, each with
// the item that breaks it and its bytes. The rules (FormatRules.def) are
// those the JVM of JDK 17 applies when it defines a class (format problems,
// which make it throw ClassFormatError) and the static constraints on code
// that its verifier applies (code problems, VerifyError). Types are not
// checked against the StackMapTable, nor anything that needs other classes.
//
// Every rule is applied wherever its parts can be read; a part that cannot
// (a wrong index) is one problem, and what depends on it is left unchecked.
#ifndef QUILLON_INSPECT_CLASSCHECKS_HPP
#define QUILLON_INSPECT_CLASSCHECKS_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <string>
#include <vector>

// Format: the JVM refuses to define the class (ClassFormatError). Code: its
// verifier refuses it (VerifyError). Unresolved: deciding needs a class
// that cannot be found. Path: a loose class file whose path does not
// spell its class's package, which the JVM's defineClass takes.
enum class ProblemLevel : std::uint8_t { Format, Code, Unresolved, Path };

struct FormatRule {
    const char* id;      // "FieldFlags"
    const char* section; // "4.5"
    ProblemLevel level;
    std::uint16_t from;  // first major version the JVM applies it to (0: all)
    std::uint16_t until; // first major version it no longer applies to (0: none)
    const char* message;
};

// Every rule, in the order of FormatRules.def.
const std::vector<FormatRule>& formatRules();
// The rule of FormatRules.def called `id` ("WrongPath"); null for none.
const FormatRule* findFormatRule(const std::string& id);

struct Problem {
    Problem(const FormatRule* rule, ByteRange range, std::string item, std::string detail)
        : rule(rule), range(range), item(std::move(item)), detail(std::move(detail))
    {
    }

    const FormatRule* rule;
    ByteRange range;    // the bytes of the item at fault
    std::string item;   // its path, as quillon-cli diff writes paths: "METHODS / void run() / Code / 12: goto"
    std::string detail; // what exactly is wrong there: "#12 is Utf8, expected Class"
    // Where in the code, for a problem inside a method: the method's number
    // among the class's methods (from 0), the bci of the instruction the
    // JVM reports, and the slot at fault ("stack[0]", "locals[2]"); -1 and
    // "" where there is none.
    int method = -1;
    long bci = -1;
    std::string slot;

    // "the rule's message: detail (JVMS §4.5)"
    std::string text() const;
    const char* levelName() const;
};

// The problems of the class whose tree starts at `classRoot` (the tree a
// parse returns), in the order of the class file.
std::vector<Problem> checkClass(const RefAST& classRoot);

#endif
