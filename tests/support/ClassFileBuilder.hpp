// Builds class-file bytes in tests: a big-endian byte writer, and a class
// file assembled from a constant pool, members and attributes.
#ifndef QUILLON_TESTS_CLASSFILEBUILDER_HPP
#define QUILLON_TESTS_CLASSFILEBUILDER_HPP

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using ByteVector = std::vector<unsigned char>;

// Appends big-endian values; every call returns *this for chaining.
class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<unsigned char> bytes) : m_bytes(bytes) {}

    Bytes& u1(unsigned value);
    Bytes& u2(unsigned value);
    Bytes& u4(std::uint32_t value);
    Bytes& u8(std::uint64_t value);
    Bytes& raw(const ByteVector& bytes);
    Bytes& raw(const Bytes& bytes) { return raw(bytes.vector()); }
    Bytes& text(const std::string& bytes); // the bytes of the string, no length

    const ByteVector& vector() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    operator const ByteVector&() const { return m_bytes; }

private:
    ByteVector m_bytes;
};

// An attribute as it stands in a class file: name index, length, info.
Bytes attributeBytes(std::uint16_t nameIndex, const Bytes& info);

// A class file: magic, version, pool, header, members, attributes. Pool
// entries are added through the typed adders, which return their index.
class ClassFileBuilder {
public:
    ClassFileBuilder();

    std::uint16_t utf8(const std::string& bytes);
    std::uint16_t classRef(const std::string& internalName); // adds the name too
    std::uint16_t integer(std::int32_t value);
    std::uint16_t longConstant(std::int64_t value);          // takes two slots
    std::uint16_t rawEntry(const Bytes& tagAndBody, int slots = 1);

    // The index of a Utf8 entry spelling `name`, added on first use.
    std::uint16_t nameIndex(const std::string& name);

    ClassFileBuilder& version(std::uint16_t minor, std::uint16_t major);
    ClassFileBuilder& accessFlags(std::uint16_t flags);
    ClassFileBuilder& thisClass(const std::string& internalName);
    ClassFileBuilder& superClass(const std::string& internalName); // "" writes 0
    ClassFileBuilder& addInterface(const std::string& internalName);
    ClassFileBuilder& addField(std::uint16_t flags, const std::string& name, const std::string& descriptor,
                               const std::vector<Bytes>& attributes = {});
    ClassFileBuilder& addMethod(std::uint16_t flags, const std::string& name, const std::string& descriptor,
                                const std::vector<Bytes>& attributes = {});
    ClassFileBuilder& addAttribute(const Bytes& attribute);

    // An attribute named `name` (its Utf8 entry added on first use).
    Bytes attribute(const std::string& name, const Bytes& info);

    ByteVector build() const;

private:
    struct Member {
        std::uint16_t flags, name, descriptor;
        std::vector<Bytes> attributes;
    };

    Bytes m_pool;
    int m_poolCount = 1;
    std::uint16_t m_minor = 0, m_major = 49;
    std::uint16_t m_accessFlags = 0x0021;
    std::uint16_t m_thisClass = 0, m_superClass = 0;
    std::vector<std::uint16_t> m_interfaces;
    std::vector<Member> m_fields, m_methods;
    std::vector<Bytes> m_attributes;
    std::map<std::string, std::uint16_t> m_names;
};

#endif
