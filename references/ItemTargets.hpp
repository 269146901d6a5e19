// What an item of the class tree refers to, for Find Usages and Go to
// Declaration: a class, a field or method, a string, a number or a text,
// read from the node itself (a pool entry, an index into the pool, the
// class's or a member's own declaration) or from an instruction's operand.
#ifndef QUILLON_INSPECT_ITEMTARGETS_HPP
#define QUILLON_INSPECT_ITEMTARGETS_HPP

#include "ConstantPoolView.hpp"
#include "Disassembler.hpp"
#include "ReferenceQuery.hpp"

#include <string>

struct ItemTarget {
    enum class Kind { None, Class, Member, String, Number, Text };
    Kind kind = Kind::None;
    std::string owner;      // Class, Member: internal name
    std::string name;       // Member
    std::string descriptor; // Member
    bool field = false;     // Member: a field rather than a method
    std::string value;      // String, Text
    NumberValue number;
    std::uint32_t poolIndex = 0; // the entry the item points at, 0 for none

    // "java.util.List.add(Ljava/lang/Object;)Z", "\"text\"", "42": for titles.
    std::string title() const;
    ReferenceQuery query() const;
};

// The target of pool entry `index`.
ItemTarget targetOfPoolEntry(const ConstantPoolView& pool, std::uint32_t index);

// The target of `node`, a child of `parent` (null for a top-level node);
// `poolIndex` as ClassMeanings::meaningOf takes it.
ItemTarget targetOfNode(const ConstantPoolView& pool, const RefAST& node, const RefAST& parent, int poolIndex);

// The target of an instruction's operand (its pool entry, or the number
// bipush and sipush hold).
ItemTarget targetOfInstruction(const ConstantPoolView& pool, const Instruction& instruction);

#endif
