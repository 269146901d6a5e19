// Helpers for the class-file grammar's actions, kept out of the grammar so
// that it reads as the definition of the format.
#ifndef QUILLON_CLASSFILE_PARSERSUPPORT_HPP
#define QUILLON_CLASSFILE_PARSERSUPPORT_HPP

#include "ValueAST.hpp"

#include <antlr/RecognitionException.hpp>

#include <cstdint>
#include <string>

// IEEE values from their bit patterns; a NaN of any payload becomes the
// canonical quiet NaN.
float floatFromBits(std::uint32_t bits);
double doubleFromBits(std::uint64_t bits);

// The package root of a class file: the directory above the file's package
// path. `path` must contain `relativePath` (the class's package path
// and ".class") starting at its beginning or right after a directory
// separator; otherwise there is no root and the function returns false.
// A path that starts with the package path gets ".", the current directory.
bool packageRootOf(const std::string& path, const std::string& internalName, std::string& root);

// The node of a stack-map verification type without an operand: the item
// node for tags 0 to 6, and TYPE holding the tag for any other tag.
RefAST operandlessVerificationType(unsigned char tag);

// The label of an element-value tag ("'Z' - boolean"), or nullptr for a tag
// that is not one of the constant tags B C D F I J S Z s.
const char* constantValueTagLabel(unsigned char tag);

// The attribute names whose structure the grammar reads; every other name
// is an attribute of unknown structure.
enum class KnownAttribute : std::uint8_t {
    Other,
    Code,
    ConstantValue,
    Exceptions,
    LineNumberTable,
    LocalVariableTable,
    SourceFile,
    StackMap,
    InnerClasses,
    Synthetic,
    Deprecated,
    PMGClass,
    Signature,
    EnclosingMethod,
    RuntimeVisibleAnnotations,
    RuntimeInvisibleAnnotations,
    AnnotationDefault,
};

// Which of them `name` is, byte for byte and case-sensitively. The grammar
// dispatches every attribute on it: one look at the name instead of a
// comparison with each of the sixteen in turn.
KnownAttribute knownAttribute(const std::string& name);

// Deepest nesting the grammar follows; no real class file comes close, and
// the bounds keep crafted files from exhausting the stack.
constexpr int kMaxCodeNesting = 16;          // Code attributes inside Code
constexpr int kMaxElementValueNesting = 64;  // arrays and annotations in values

// Counts one level of a nested structure for the lifetime of a rule, and
// fails with a recognition error naming the structure beyond the bound.
class NestingGuard {
public:
    NestingGuard(int& depth, int limit, const char* structure);
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_depth;
};

#endif
