/*
 * Writes class-file bytes for tests. Bytes appends big-endian integers and raw bytes.
 * ClassFileBuilder adds constant-pool entries to one Bytes buffer and counts their slots. It keeps
 * the header, members and class attributes apart until build writes them all in class-file order.
 * Each adder hands out pool indices as entries are made, and callers store them in attributes or
 * code. Member names and descriptors get new Utf8 entries on every call, while nameIndex makes one
 * entry per name and reuses it.
 */
#include "ClassFileBuilder.hpp"

#include <stdexcept>

Bytes& Bytes::u1(unsigned value)
{
    // The cast keeps only the low eight bits, which is what lets u2 pass value >> 8 without
    // masking it.
    m_bytes.push_back(static_cast<unsigned char>(value));
    return *this;
}
// The high byte comes first, so 0x1234 writes 0x12 and then 0x34.
Bytes& Bytes::u2(unsigned value) { return u1(value >> 8).u1(value & 0xFF); }
Bytes& Bytes::u4(std::uint32_t value) { return u2(value >> 16).u2(value & 0xFFFF); }
// The value splits into two 32-bit halves, and the high half is written first.
Bytes& Bytes::u8(std::uint64_t value) { return u4(static_cast<std::uint32_t>(value >> 32)).u4(static_cast<std::uint32_t>(value)); }
Bytes& Bytes::raw(const ByteVector& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}
Bytes& Bytes::text(const std::string& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes attributeBytes(std::uint16_t nameIndex, const Bytes& info)
{
    // The length counts only the info bytes, not the six bytes of name index and length before
    // them.
    return Bytes().u2(nameIndex).u4(static_cast<std::uint32_t>(info.size())).raw(info);
}

ClassFileBuilder::ClassFileBuilder() = default;

std::uint16_t ClassFileBuilder::rawEntry(const Bytes& tagAndBody, int slots)
{
    // m_poolCount starts at 1 because pool index 0 is never assigned. It is written as a u2 count,
    // so it must stay at or below 0xFFFF. For example, with a count of 0xFFFE, a long needs two
    // slots, which would make 0x10000, so it throws.
    if (m_poolCount + slots > 0xFFFF)
        throw std::length_error("constant pool full");
    // The new entry's index is the count before it is added. A long at index 5 leaves the next
    // entry at 7.
    const auto index = static_cast<std::uint16_t>(m_poolCount);
    m_pool.raw(tagAndBody);
    m_poolCount += slots;
    return index;
}

std::uint16_t ClassFileBuilder::utf8(const std::string& bytes)
{
    // The length is the string's byte count, so a two-byte UTF-8 character counts as two.
    return rawEntry(Bytes().u1(1).u2(static_cast<unsigned>(bytes.size())).text(bytes));
}

std::uint16_t ClassFileBuilder::classRef(const std::string& internalName)
{
    // The name entry is added first, so a fresh classRef uses two indices in a row: the Utf8 at n
    // and the Class at n + 1. Calling it twice with the same name adds both entries again.
    const std::uint16_t name = utf8(internalName);
    return rawEntry(Bytes().u1(7).u2(name));
}

std::uint16_t ClassFileBuilder::integer(std::int32_t value)
{
    return rawEntry(Bytes().u1(3).u4(static_cast<std::uint32_t>(value)));
}

std::uint16_t ClassFileBuilder::longConstant(std::int64_t value)
{
    return rawEntry(Bytes().u1(5).u8(static_cast<std::uint64_t>(value)), 2);
}

std::uint16_t ClassFileBuilder::nameIndex(const std::string& name)
{
    // Only entries made through this method are cached. A Utf8 entry added directly through utf8
    // is not found here, so the same text can appear twice in the pool.
    auto found = m_names.find(name);
    if (found == m_names.end())
        found = m_names.emplace(name, utf8(name)).first;
    return found->second;
}

ClassFileBuilder& ClassFileBuilder::version(std::uint16_t minor, std::uint16_t major)
{
    m_minor = minor;
    m_major = major;
    return *this;
}
ClassFileBuilder& ClassFileBuilder::accessFlags(std::uint16_t flags)
{
    m_accessFlags = flags;
    return *this;
}
ClassFileBuilder& ClassFileBuilder::thisClass(const std::string& internalName)
{
    m_thisClass = classRef(internalName);
    return *this;
}
ClassFileBuilder& ClassFileBuilder::superClass(const std::string& internalName)
{
    // 0 is written as the super-class index when there is no superclass.
    m_superClass = internalName.empty() ? 0 : classRef(internalName);
    return *this;
}
ClassFileBuilder& ClassFileBuilder::addInterface(const std::string& internalName)
{
    m_interfaces.push_back(classRef(internalName));
    return *this;
}
ClassFileBuilder& ClassFileBuilder::addField(std::uint16_t flags, const std::string& name,
                                             const std::string& descriptor, const std::vector<Bytes>& attributes)
{
    m_fields.push_back({flags, utf8(name), utf8(descriptor), attributes});
    return *this;
}
ClassFileBuilder& ClassFileBuilder::addMethod(std::uint16_t flags, const std::string& name,
                                              const std::string& descriptor, const std::vector<Bytes>& attributes)
{
    m_methods.push_back({flags, utf8(name), utf8(descriptor), attributes});
    return *this;
}
ClassFileBuilder& ClassFileBuilder::addAttribute(const Bytes& attribute)
{
    m_attributes.push_back(attribute);
    return *this;
}

Bytes ClassFileBuilder::attribute(const std::string& name, const Bytes& info)
{
    return attributeBytes(nameIndex(name), info);
}

ByteVector ClassFileBuilder::build() const
{
    Bytes out;
    out.u4(0xCAFEBABE).u2(m_minor).u2(m_major);
    // The written count is one more than the highest index used, which matches how the slots were
    // counted.
    out.u2(static_cast<unsigned>(m_poolCount)).raw(m_pool);
    out.u2(m_accessFlags).u2(m_thisClass).u2(m_superClass);
    out.u2(static_cast<unsigned>(m_interfaces.size()));
    for (std::uint16_t i : m_interfaces)
        out.u2(i);
    // Fields and methods share one layout, so one loop writes both, fields first.
    for (const auto* members : {&m_fields, &m_methods}) {
        out.u2(static_cast<unsigned>(members->size()));
        for (const Member& m : *members) {
            out.u2(m.flags).u2(m.name).u2(m.descriptor).u2(static_cast<unsigned>(m.attributes.size()));
            for (const Bytes& a : m.attributes)
                out.raw(a);
        }
    }
    out.u2(static_cast<unsigned>(m_attributes.size()));
    for (const Bytes& a : m_attributes)
        out.raw(a);
    return out.vector();
}
