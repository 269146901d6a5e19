#include "ValueAST.hpp"

#include "SiblingLink.hpp"

#include "BigEndian.hpp"
#include "NodeCount.hpp"
#include "Utf16.hpp"

#include <antlr/ASTRefCount.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const* g_vocabulary = nullptr;
std::size_t g_vocabularySize = 0;

// How many references hold `node`. The run-time offers no reader for the
// count, but taking a reference and giving it back shows it.
unsigned referenceCount(antlr::AST* node)
{
    antlr::ASTRef* ref = antlr::ASTRef::getRef(node);
    const unsigned count = ref->count - 1;
    ref->decrement();
    return count;
}

} // namespace

void setNodeVocabulary(const char* const* names)
{
    g_vocabulary = names;
    g_vocabularySize = 0;
    if (names) {
        while (names[g_vocabularySize])
            ++g_vocabularySize;
    }
}

const char* const* nodeVocabulary() { return g_vocabulary; }

ByteRange coverOfSiblings(const RefAST& first, std::uint32_t emptyAt)
{
    bool any = false;
    ByteRange cover{emptyAt, emptyAt};
    for (RefAST node = first; node; node = node->getNextSibling()) {
        const auto* value = dynamic_cast<const ValueAST*>(node.get());
        if (!value)
            continue;
        const ByteRange range = value->byteRange();
        cover.start = any ? std::min(cover.start, range.start) : range.start;
        cover.end = any ? std::max(cover.end, range.end) : range.end;
        any = true;
    }
    return cover;
}

ValueAST::ValueAST()
{
    ParseNodeCount::countNode();
}

// GCC sees the releases of the links inlined below but not the counts: it
// warns that a count is touched after a node was freed, where the count
// touched is another node's.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
ValueAST::~ValueAST()
{
    // The run-time's node releases its next sibling from its destructor, so
    // dropping a list of n siblings nests n destructor calls. Cut the chain
    // here one node at a time instead, as far as nobody else holds it, so
    // the widest lists a class file allows cannot exhaust the stack.
    if (!right)
        return;
    antlr::RefBaseAST next = right;
    right = antlr::RefBaseAST();
    while (next && referenceCount(next.get()) == 1) {
        antlr::RefBaseAST& link = SiblingLink::of(next.get());
        antlr::RefBaseAST after = link;
        link = antlr::RefBaseAST();
        next = after; // frees the node before it, whose chain is now cut
    }
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

const char* ValueAST::typeName() const
{
    const int type = getType();
    if (type < 0 || static_cast<std::size_t>(type) >= g_vocabularySize)
        return "";
    return g_vocabulary[type];
}

// Each constructor from (type, value) mirrors the factory's path: a node with
// its type set, then the value, which renders the text.
ShortAST::ShortAST(int type, const value_type& value) { setType(type); setValue(value); }
IntAST::IntAST(int type, const value_type& value) { setType(type); setValue(value); }
FloatAST::FloatAST(int type, const value_type& value) { setType(type); setValue(value); }
LongAST::LongAST(int type, const value_type& value) { setType(type); setValue(value); }
DoubleAST::DoubleAST(int type, const value_type& value) { setType(type); setValue(value); }
WStringAST::WStringAST(int type, const value_type& value) { setType(type); setValue(value); }
ByteArrayAST::ByteArrayAST(int type, const value_type& value) { setType(type); setValue(value); }

StringAST::StringAST(int type, const value_type& value) { setType(type); setValue(value); }

// ---- ShortAST --------------------------------------------------------------

void ShortAST::setValue(const value_type& value) { m_value = value; }
std::string ShortAST::getText() const { return std::to_string(m_value); }
std::size_t ShortAST::getByteLength() const { return 2; }
const unsigned char* ShortAST::getBytes()
{
    unsigned char* out = m_bigEndian;
    putBigEndian(out, m_value, 2);
    return out;
}

// ---- IntAST ----------------------------------------------------------------

void IntAST::setValue(const value_type& value) { m_value = value; }
std::string IntAST::getText() const { return std::to_string(m_value); }
std::size_t IntAST::getByteLength() const { return 4; }
const unsigned char* IntAST::getBytes()
{
    unsigned char* out = m_bigEndian;
    putBigEndian(out, static_cast<std::uint32_t>(m_value), 4);
    return out;
}

// ---- FloatAST --------------------------------------------------------------

void FloatAST::setValue(const value_type& value) { m_value = value; }
std::string FloatAST::getText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%e", static_cast<double>(m_value));
    return text;
}
std::size_t FloatAST::getByteLength() const { return 4; }
const unsigned char* FloatAST::getBytes()
{
    std::uint32_t bits = 0x7FC00000u; // every NaN is written as the canonical one
    if (!std::isnan(m_value))
        std::memcpy(&bits, &m_value, 4);
    unsigned char* out = m_bigEndian;
    putBigEndian(out, bits, 4);
    return out;
}

// ---- LongAST ---------------------------------------------------------------

void LongAST::setValue(const value_type& value) { m_value = value; }
std::string LongAST::getText() const { return std::to_string(m_value) + "l"; }
std::size_t LongAST::getByteLength() const { return 8; }
const unsigned char* LongAST::getBytes()
{
    unsigned char* out = m_bigEndian;
    putBigEndian(out, static_cast<std::uint64_t>(m_value), 8);
    return out;
}

// ---- DoubleAST -------------------------------------------------------------

void DoubleAST::setValue(const value_type& value) { m_value = value; }
std::string DoubleAST::getText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", m_value);
    return text;
}
std::size_t DoubleAST::getByteLength() const { return 8; }
const unsigned char* DoubleAST::getBytes()
{
    std::uint64_t bits = 0x7FF8000000000000ull;
    if (!std::isnan(m_value))
        std::memcpy(&bits, &m_value, 8);
    unsigned char* out = m_bigEndian;
    putBigEndian(out, bits, 8);
    return out;
}

// ---- StringAST -------------------------------------------------------------

void StringAST::setValue(const value_type& value) { m_value = value; }
std::size_t StringAST::getByteLength() const { return m_value.size(); }
const unsigned char* StringAST::getBytes()
{
    return reinterpret_cast<const unsigned char*>(m_value.c_str());
}

// ---- WStringAST ------------------------------------------------------------

void WStringAST::setValue(const value_type& value) { m_value = value; }
std::size_t WStringAST::getByteLength() const { return 2 * m_value.size(); }
const unsigned char* WStringAST::getBytes()
{
    m_bigEndian.reset(m_value.empty() ? nullptr : new unsigned char[getByteLength()]);
    unsigned char* out = m_bigEndian.get();
    for (std::size_t i = 0; i < m_value.size(); ++i)
        putBigEndian(out + 2 * i, m_value[i], 2);
    return out;
}
std::string WStringAST::getText() const { return utf16ToUtf8(m_value); }

// ---- ByteArrayAST ----------------------------------------------------------

void ByteArrayAST::setValue(const value_type& value) { m_value = value; }
std::string ByteArrayAST::getText() const
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text = "[Value Size:" + std::to_string(m_value.size()) + "]";
    text.reserve(text.size() + 2 * m_value.size());
    for (unsigned char byte : m_value) {
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    return text;
}
std::size_t ByteArrayAST::getByteLength() const { return m_value.size(); }
const unsigned char* ByteArrayAST::getBytes()
{
    return m_value.empty() ? nullptr : m_value.data();
}
