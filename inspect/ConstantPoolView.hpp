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

    // ---- Checked look-ups for the rest of the inspection layer ----

    // "" when `index` names an entry whose node type is `type` (one of
    // ClassFileTokenTypes' CONSTANT_ types), otherwise what is wrong with
    // it: "#0 is not an entry of the pool", "#300 is past the end of the
    // pool (count 259)", "#14 is the second slot of the Long at #13", "#7 is
    // Utf8, expected Class".
    std::string wrongReference(std::uint32_t index, int type) const;

    // The text of the Utf8 entry at `index` when it is one and is valid
    // modified UTF-8 (true); otherwise false and `text` says what is wrong.
    bool checkedUtf8(std::uint32_t index, std::string& text) const;

    // The entry kind's name as javap -v writes it ("Utf8", "Class",
    // "InterfaceMethodref"), or "" for a node that is no pool entry.
    static const char* kindName(int type);

    // this_class as the class file states it; 0 when the tree holds none.
    std::uint16_t thisClassIndex() const { return m_thisClassIndex; }

private:
    struct Text;
    Text entryText(std::uint32_t index) const;
    Text refText(std::uint32_t index) const;
    Text checkedName(std::uint32_t index) const;
    Text classText(std::uint32_t index) const;
    Text nameAndTypeText(std::uint32_t index) const;

    std::uint16_t m_count = 0;
    std::uint16_t m_thisClassIndex = 0;
    std::vector<RefAST> m_entries; // index 0 and the slots after Long and Double hold null
    std::string m_thisClass;
};

#endif
