// Small helpers with which the grammar's actions build the syntax tree.
#ifndef QUILLON_CLASSFILE_TREEBUILDING_HPP
#define QUILLON_CLASSFILE_TREEBUILDING_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Nodes of each value class, with the bytes of the class file they stand for.
RefAST shortNode(int type, std::uint16_t value, ByteRange range = {});
RefAST intNode(int type, std::int32_t value, ByteRange range = {});
RefAST stringNode(int type, ByteRange range = {});
RefAST stringNode(int type, const std::string& value, ByteRange range = {});
RefAST byteArrayNode(int type, const std::vector<unsigned char>& value, ByteRange range = {});

// `node` with `range`; every node the parser makes is a ValueAST.
RefAST withRange(RefAST node, ByteRange range);
// Moves the end of `node`'s range to `end`, keeping its start: a structural
// node learns where it ends only once its last part is read.
void extendRange(const RefAST& node, std::uint32_t end);

// The value of a ShortAST node; 0 for any other node.
inline std::uint16_t shortValueOf(const RefAST& node)
{
    const ShortAST* value = dynamic_cast<const ShortAST*>(node.get());
    return value ? value->getValue() : 0;
}

// Appends nodes as the children of a parent, or as a plain sibling list when
// there is no parent, in constant time per node: the run-time's addChild
// walks the whole child list on every call.
class ChildList {
public:
    ChildList() = default;
    explicit ChildList(RefAST parent) : m_parent(parent) {}

    // Appends `node` together with any siblings it already has.
    void append(const RefAST& node);
    RefAST parent() const { return m_parent; }
    RefAST first() const { return m_first; }

private:
    RefAST m_parent;
    RefAST m_first;
    // Held by the list itself (by m_first, the parent or a sibling before
    // it), so a plain pointer saves the reference counting per append.
    antlr::AST* m_last = nullptr;
};

// `root` with the given children, in order; null children are skipped.
RefAST withChildren(RefAST root, std::initializer_list<RefAST> children);

#endif
