// The constant pool of a parsed class, read back from its syntax tree: the
// entry at each index, and each entry described the way javap describes it.
//
// Everything the inspection layer shows about an index into the pool goes
// through here, so that a wrong index (0, past the pool, the second slot of a
// Long or Double, an entry of the wrong kind) reads the same everywhere and
// is never followed past the pool.
#ifndef QUILLON_INSPECT_CONSTANTPOOLVIEW_HPP
#define QUILLON_INSPECT_CONSTANTPOOLVIEW_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <string>
#include <vector>

class ConstantPoolView {
public:
    // The pool of the class whose first top-level node is `classRoot` (the
    // tree a parse returns: MAGIC_NUMBER and its siblings). An empty pool
    // when the tree holds none.
    explicit ConstantPoolView(const RefAST& classRoot);

    // constant_pool_count as the class file states it.
    std::uint16_t count() const { return m_count; }

    // The entry node at `index`, or null for 0, an index past the pool, or
    // the slot after a Long or Double.
    RefAST entry(std::uint32_t index) const;

    // The text javap -v writes after "//" for the entry at `index`
    // (java/lang/Object."<init>":()V for a Methodref, "<init>":()V for a
    // NameAndType, 1.5f for a Float), or the text of what is wrong with the
    // index ("#7 is Utf8, expected Class"), never reading past the pool.
    std::string describe(std::uint32_t index) const;

    // The comment javap -c writes after an instruction operand that points
    // at `index`: the entry's kind and its description ("Method
    // java/lang/Object."<init>":()V", "Field start:C", "String range",
    // "class java/lang/StringBuilder"). Members of the class itself are
    // written without their class name, as javap writes them.
    std::string instructionComment(std::uint32_t index) const;

    // The text of the Utf8 entry at `index`; false (and "") when the index
    // does not name a Utf8 entry.
    bool utf8At(std::uint32_t index, std::string& text) const;

    // The internal name of the class that the Class entry at `index` names;
    // false (and "") when it does not resolve.
    bool classNameAt(std::uint32_t index, std::string& internalName) const;

    // The internal name of the class itself (this_class), or "".
    const std::string& thisClassName() const { return m_thisClass; }

private:
    std::uint16_t m_count = 0;
    std::vector<RefAST> m_entries; // index 0 and the slots after Long and Double hold null
    std::string m_thisClass;
};

#endif
