// Every reference a parsed class makes: the classes, fields and methods it
// names, the strings and numbers it uses, and its Utf8 texts, each with the
// place that makes it (an instruction, or a structure of the class file),
// the tree item it comes from and the bytes it was read from.
//
// Which instructions and which structures make which kind of reference is
// said by two tables in ClassReferences.cpp (one by opcode, one by tree item
// and its parent) and one by the name of the attributes kept as raw bytes;
// the walk itself knows no opcode or attribute. A wrong pool index or
// malformed bytes make no reference and stop nothing else: nothing is read
// outside the tree and its byte arrays.
#ifndef QUILLON_INSPECT_CLASSREFERENCES_HPP
#define QUILLON_INSPECT_CLASSREFERENCES_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <string>
#include <vector>

enum class ReferenceKind : std::uint8_t {
    Class,    // owner: the class named (an array class as its element class)
    Field,    // owner, name, descriptor: the field reference as the class file states it
    Method,   // the same for a method of a class or an interface
    CallSite, // name, descriptor: an invokedynamic's or dynamic constant's name and type
    String,   // value: the text of a string constant or annotation string
    Number,   // value: as javap writes it (10, 1.5f, 123l, 2.5d); number: its value
    Text,     // value: the text of a Utf8 entry
};

// Where a reference stands. placeName gives the words quillon-cli prints.
enum class ReferencePlace : std::uint8_t {
    Code,
    ThisClass,
    SuperClass,
    Interfaces,
    Descriptor,
    Signature,
    Exceptions,
    ExceptionTable,
    ConstantValue,
    Annotation,
    BootstrapMethods,
    InnerClasses,
    EnclosingMethod,
    NestHost,
    NestMembers,
    PermittedSubclasses,
    LocalVariableTable,
    LocalVariableTypeTable,
    Record,
    ConstantPool,
};
const char* placeName(ReferencePlace place);

// A number constant: integral values (int, long, bipush) in `integer`,
// float and double in `real`.
struct NumberValue {
    bool integral = true;
    std::int64_t integer = 0;
    double real = 0;
};

struct ClassReference {
    ReferenceKind kind = ReferenceKind::Class;
    ReferencePlace place = ReferencePlace::ConstantPool;
    std::string owner;      // internal name (java/util/List)
    std::string name;
    std::string descriptor;
    std::string value;
    NumberValue number;
    std::uint32_t codeOffset = 0; // of the instruction, when place is Code
    std::uint16_t poolIndex = 0;  // the entry the reference goes through; 0 for none
    // The member that holds the reference (its FIELD_INFO or METHOD_INFO
    // node) and its number, fields first then methods; null and -1 at class
    // level.
    RefAST member;
    int memberIndex = -1;
    RefAST node;   // the tree item it comes from (CODE_BYTES for an instruction)
    RefAST parent; // that item's parent
    ByteRange bytes; // in the class file: the instruction, the index, the item
};

// Every reference of the class whose first top-level node is `classRoot`,
// in class-file order (by the first byte of each). Constant-pool entries
// that nothing else uses are listed at ConstantPool, and every Utf8 entry
// as a Text reference there.
std::vector<ClassReference> classReferences(const RefAST& classRoot);

// The classes a descriptor or a generic signature names, in order, each
// once (Lp/Outer<TT;>.Inner; names p/Outer$Inner). Stops quietly at the
// first malformed part.
std::vector<std::string> classesInSignature(const std::string& signature);

#endif
