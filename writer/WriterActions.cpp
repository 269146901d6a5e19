// The helpers that the actions of ClassFileWriter.g call: output primitives,
// the attribute-name index and the attribute-length stack.
#include "ClassFileWriterRules.hpp"

#include "TreeBuilding.hpp"

#include <antlr/SemanticException.hpp>

namespace {

// The names of the attribute kinds the writer knows, entered at index 0
// before every walk, so that a header of a name the pool does not spell
// writes 0.
const char* const kKnownAttributeNames[] = {
    "Code", "ConstantValue", "Exceptions", "LineNumberTable", "LocalVariableTable",
    "SourceFile", "StackMap", "InnerClasses", "Synthetic", "Deprecated",
    "PMGClass", "Signature", "EnclosingMethod",
    "RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations", "AnnotationDefault",
};

constexpr std::uint16_t kAccNative = 0x0100;

ValueAST* valueNode(const RefAST& node)
{
    return dynamic_cast<ValueAST*>(node.get());
}

} // namespace

std::uint16_t ClassFileWriterRules::attributeNameIndex(const std::string& name) const
{
    const auto known = m_attributeNameIndex.find(name);
    if (known != m_attributeNameIndex.end())
        return known->second;
    if (!m_otherNamesIndexed) {
        for (const Utf8Entry& entry : m_utf8Entries)
            m_otherNameIndex[entry.node->getText()] = entry.index;
        m_otherNamesIndexed = true;
    }
    const auto other = m_otherNameIndex.find(name);
    return other == m_otherNameIndex.end() ? 0 : other->second;
}

void ClassFileWriterRules::beginClassFile()
{
    m_attributeLengths.clear();
    m_attributeNameIndex.clear();
    for (const char* name : kKnownAttributeNames)
        m_attributeNameIndex[name] = 0;
    m_utf8Entries.clear();
    m_otherNameIndex.clear();
    m_otherNamesIndexed = false;
    m_isInterface = false;
    m_hasNativeMethods = false;
}

// Drops the references to the pool's Utf8 entries, which would otherwise
// keep the rest of the pool alive after the walk.
void ClassFileWriterRules::endClassFile()
{
    m_utf8Entries.clear();
    m_otherNameIndex.clear();
    m_otherNamesIndexed = false;
}

// ---- Output primitives --------------------------------------------------------

void ClassFileWriterRules::writeNode(const RefAST& node)
{
    ValueAST* value = valueNode(node);
    if (!m_out || !value)
        return;
    const unsigned char* bytes = value->getBytes();
    m_out->write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(value->getByteLength()));
}

void ClassFileWriterRules::writeU2(std::uint32_t value)
{
    if (!m_out)
        return;
    const char bytes[2] = {static_cast<char>((value >> 8) & 0xff), static_cast<char>(value & 0xff)};
    m_out->write(bytes, sizeof bytes);
}

void ClassFileWriterRules::writeU4(std::uint32_t value)
{
    if (!m_out)
        return;
    const char bytes[4] = {static_cast<char>((value >> 24) & 0xff), static_cast<char>((value >> 16) & 0xff),
                           static_cast<char>((value >> 8) & 0xff), static_cast<char>(value & 0xff)};
    m_out->write(bytes, sizeof bytes);
}

void ClassFileWriterRules::writeTag(unsigned char tag)
{
    if (m_out)
        m_out->put(static_cast<char>(tag));
}

void ClassFileWriterRules::writeByteOf(const RefAST& node)
{
    if (const auto* value = dynamic_cast<const ShortAST*>(node.get()))
        writeTag(static_cast<unsigned char>(value->getValue() & 0xFF));
}

// A failing flush leaves the stream in its bad state; the walk goes on, and
// the owner reads the state if it cares.
void ClassFileWriterRules::flushOutput()
{
    if (m_out)
        m_out->flush();
}

// ---- Facts and sizes ----------------------------------------------------------

void ClassFileWriterRules::noteUtf8Entry(const RefAST& entry, int index)
{
    const auto index16 = static_cast<std::uint16_t>(index);
    const auto known = m_attributeNameIndex.find(entry->getText());
    if (known != m_attributeNameIndex.end())
        known->second = index16;
    m_utf8Entries.push_back({entry, index16});
    m_otherNamesIndexed = false;
}

void ClassFileWriterRules::noteMethodFlags(const RefAST& accessFlags)
{
    if (shortValueOf(accessFlags) & kAccNative)
        m_hasNativeMethods = true;
}

std::uint32_t ClassFileWriterRules::byteLength(const RefAST& node) const
{
    const ValueAST* value = valueNode(node);
    return value ? static_cast<std::uint32_t>(value->getByteLength()) : 0;
}

std::uint16_t ClassFileWriterRules::unicodeUnits(const RefAST& entry) const
{
    return static_cast<std::uint16_t>(byteLength(entry) / 2);
}

std::uint16_t ClassFileWriterRules::childCount(const RefAST& node) const
{
    return static_cast<std::uint16_t>(node->getNumberOfChildren());
}

// "'Z' - boolean" stands for the tag byte 'Z'.
unsigned char ClassFileWriterRules::elementValueTag(const RefAST& tag) const
{
    const std::string text = tag->getText();
    if (text.size() < 2 || text[0] != '\'')
        throw antlr::SemanticException("TAG \"" + text + "\" names no element-value tag");
    return static_cast<unsigned char>(text[1]);
}

// ---- Attribute headers ----------------------------------------------------------

void ClassFileWriterRules::pushAttributeLength(const RefAST& lengthNode)
{
    const IntAST* length = dynamic_cast<const IntAST*>(lengthNode.get());
    m_attributeLengths.push_back(length ? static_cast<std::uint32_t>(length->getValue()) : 0);
}

// The name's pool index and the length its entry pushed; the pop happens
// with or without a stream, so nested attributes find their own length on top.
void ClassFileWriterRules::attributeHeader(const std::string& name)
{
    writeU2(attributeNameIndex(name));
    if (m_attributeLengths.empty()) {
        writeU4(0);
        return;
    }
    writeU4(m_attributeLengths.back());
    m_attributeLengths.pop_back();
}

// An attribute of another name keeps its name in the tree; the pool must
// spell it, or the header cannot name it and the output will not read back.
void ClassFileWriterRules::unknownAttributeHeader(const RefAST& nameNode)
{
    const std::string name = nameNode->getText();
    if (attributeNameIndex(name) == 0)
        reportError("attribute \"" + name + "\" has no Utf8 entry in the constant pool; name index 0 written");
    attributeHeader(name);
}
