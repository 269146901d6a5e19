// The references of a class read straight from its bytes, without the
// syntax tree: what classReferences gives for the parsed class, in the same
// order, with every name, descriptor and text interned. Each pool entry's
// text is interned once per class; references keep its id.
//
// The reading follows the grammar's reading of the format (lists end early
// at the end of the input where the grammar's do, attributes are read by
// their structure, not by their length) but declines whatever it leaves to
// the parser: a class the grammar would reject, one large enough to reach
// the parser's bound on nodes, a Code attribute inside another, an old
// StackMap attribute, a Unicode entry, element values nested nearly as deep
// as the grammar allows. The caller then parses the class.
#ifndef QUILLON_INSPECT_CLASSBYTESREFERENCES_HPP
#define QUILLON_INSPECT_CLASSBYTESREFERENCES_HPP

#include "ClassReferences.hpp"
#include "InternedStrings.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScannedReference {
    std::uint32_t byteStart = 0;  // as ClassReference::bytes.start
    std::uint32_t codeOffset = 0; // of the instruction, when place is Code
    std::int32_t memberIndex = -1;
    std::uint16_t poolIndex = 0;
    ReferenceKind kind = ReferenceKind::Class;
    ReferencePlace place = ReferencePlace::ConstantPool;
    // Interned: the owner, the name, and the descriptor (fields, methods,
    // call sites) or the text (strings, Utf8 texts).
    std::uint32_t owner = 0;
    std::uint32_t name = 0;
    std::uint32_t value = 0;
    NumberValue number;
};

// Classes at least this large are left to the parser: below it, no class
// can pass the parser's bound on nodes (a node takes at least one byte).
constexpr std::size_t kLargestScannedClass = 400000;

// Replaces `out` with the references of the class in `bytes`; false when
// the reading declines (see above), `out` then unspecified.
bool scanClassReferences(const unsigned char* bytes, std::size_t size, InternedStrings& strings,
                         std::vector<ScannedReference>& out);

#endif
