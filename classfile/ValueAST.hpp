// Syntax-tree nodes that carry a typed value read from a class file.
//
// Every node of a parsed class is one of the eight concrete classes below.
// Each keeps its value inline, renders it as the node's text when the text
// is asked for (getText), and gives it back in class-file form (big-endian)
// through getBytes()/getByteLength(), which the class-file writer uses. The
// bytes lie in the node: in a few bytes of its own for the numeric classes,
// in the value itself for the string and byte-array classes, in a buffer
// made per call for WStringAST; a pointer stays valid until the value changes
// or the node dies.
#ifndef QUILLON_CLASSFILE_VALUEAST_HPP
#define QUILLON_CLASSFILE_VALUEAST_HPP

#include "NodePool.hpp"

#include <antlr/CommonAST.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using antlr::RefAST;
using antlr::nullAST;

// Installs the table of token names that ValueAST::typeName() indexes.
// Process-wide; the table must outlive every node whose type name is read.
// The table must have an entry for every node type in use.
void setNodeVocabulary(const char* const* names);
const char* const* nodeVocabulary();

// The bytes of a class file that a node was read from: offsets [start, end).
// A node read from no bytes of its own has an empty range where it stands.
struct ByteRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t size() const { return end - start; }
    bool contains(std::uint32_t offset) const { return start <= offset && offset < end; }
    bool operator==(const ByteRange& other) const { return start == other.start && end == other.end; }
    bool operator!=(const ByteRange& other) const { return !(*this == other); }
};

// The smallest range that covers `first` and its following siblings, or the
// empty range at `emptyAt` when there is no node.
ByteRange coverOfSiblings(const RefAST& first, std::uint32_t emptyAt = 0);

class ValueAST : public antlr::CommonAST {
public:
    // Counts the node against the bounds of the parse under way, if any
    // (NodeCount.hpp), which may throw.
    ValueAST();
    ~ValueAST() override;

    // The value as a class file stores it, most significant byte first.
    virtual const unsigned char* getBytes() = 0;
    virtual std::size_t getByteLength() const = 0;

    virtual bool isString() const { return false; }
    virtual bool isDouble() const { return false; }
    virtual bool isFloat() const { return false; }
    virtual bool isInt() const { return false; }
    virtual bool isLong() const { return false; }
    virtual bool isShort() const { return false; }
    virtual bool isByteArray() const { return false; }

    // The installed vocabulary's name for this node's type.
    const char* typeName() const override;

    // Where in its class file the node was read from; empty at 0 for a node
    // that did not come from a parse.
    ByteRange byteRange() const { return m_range; }
    void setByteRange(ByteRange range) { m_range = range; }

    // Nodes come from the node pool (NodePool.hpp): a class is tens of
    // thousands of them, made and freed together.
    static void* operator new(std::size_t size) { return allocateNode(size); }
    static void operator delete(void* block, std::size_t size) noexcept { releaseNode(block, size); }

private:
    ByteRange m_range;
};

// What the eight concrete classes share: the value and its accessor, the
// factory's creator, and copy initialisation from a node of the same class.
// Each class adds a constructor from (type, value) as the parser uses it, a
// default constructor for the factory, setValue, and getText, which renders
// the value.
template <class Node, class T>
class TypedValueAST : public ValueAST {
public:
    using value_type = T;
    const T& getValue() const { return m_value; }

    static RefAST factory() { return RefAST(new Node); }

    // Type and text as the run-time copies them, then the value and range.
    void initialize(RefAST other) override
    {
        antlr::CommonAST::initialize(other);
        if (const Node* same = dynamic_cast<const Node*>(other.get()))
            static_cast<Node*>(this)->setValue(same->getValue());
        if (const ValueAST* value = dynamic_cast<const ValueAST*>(other.get()))
            setByteRange(value->byteRange());
    }
    using antlr::CommonAST::initialize;

protected:
    T m_value{};
};

class ShortAST : public TypedValueAST<ShortAST, std::uint16_t> {
public:
    ShortAST() = default;
    ShortAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isShort() const override { return true; }
    // The value as text, made when asked for: the node keeps no text.
    std::string getText() const override;

private:
    unsigned char m_bigEndian[2] = {}; // what getBytes() points at
};

class IntAST : public TypedValueAST<IntAST, std::int32_t> {
public:
    IntAST() = default;
    IntAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isInt() const override { return true; }
    // The value as text, made when asked for: the node keeps no text.
    std::string getText() const override;

private:
    unsigned char m_bigEndian[4] = {}; // what getBytes() points at
};

class FloatAST : public TypedValueAST<FloatAST, float> {
public:
    FloatAST() = default;
    FloatAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isFloat() const override { return true; }
    // The value as text, made when asked for: the node keeps no text.
    std::string getText() const override;

private:
    unsigned char m_bigEndian[4] = {}; // what getBytes() points at
};

class LongAST : public TypedValueAST<LongAST, std::int64_t> {
public:
    LongAST() = default;
    LongAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isLong() const override { return true; }
    // The value as text, made when asked for: the node keeps no text.
    std::string getText() const override;

private:
    unsigned char m_bigEndian[8] = {}; // what getBytes() points at
};

class DoubleAST : public TypedValueAST<DoubleAST, double> {
public:
    DoubleAST() = default;
    DoubleAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isDouble() const override { return true; }
    // The value as text, made when asked for: the node keeps no text.
    std::string getText() const override;

private:
    unsigned char m_bigEndian[8] = {}; // what getBytes() points at
};

class StringAST : public TypedValueAST<StringAST, std::string> {
public:
    StringAST() = default;
    StringAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isString() const override { return true; }
    // The value itself, whatever text the generic node part holds.
    std::string getText() const override { return getValue(); }
};

class WStringAST : public TypedValueAST<WStringAST, std::u16string> {
public:
    WStringAST() = default;
    WStringAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isString() const override { return true; }
    // The 16-bit units as UTF-8; an unpaired surrogate becomes U+FFFD.
    std::string getText() const override;

private:
    std::unique_ptr<unsigned char[]> m_bigEndian; // rebuilt by every getBytes()
};

class ByteArrayAST : public TypedValueAST<ByteArrayAST, std::vector<unsigned char>> {
public:
    ByteArrayAST() = default;
    ByteArrayAST(int type, const value_type& value);

    void setValue(const value_type& value);
    const unsigned char* getBytes() override;
    std::size_t getByteLength() const override;
    bool isByteArray() const override { return true; }
    // The value as text, made when asked for: the node keeps no text.
    std::string getText() const override;
};

#endif
