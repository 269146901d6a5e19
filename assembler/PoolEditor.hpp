// Finding constant-pool entries by what they mean, and appending those that
// are missing: what an instruction names by javap's comment alone
// ("Method java/io/PrintStream.println:(Ljava/lang/String;)V") becomes the
// first entry that means it, or new entries at the end of the pool, the
// entries they refer to found or appended the same way.
#ifndef QUILLON_ASSEMBLER_POOLEDITOR_HPP
#define QUILLON_ASSEMBLER_POOLEDITOR_HPP

#include "TextModel.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

// Tags of the class file's constant-pool entries.
namespace PoolTag {
constexpr std::uint8_t Utf8 = 1, Unicode = 2, Integer = 3, Float = 4, Long = 5, Double = 6, Class = 7, String = 8,
                       Fieldref = 9, Methodref = 10, InterfaceMethodref = 11, NameAndType = 12, MethodHandle = 15,
                       MethodType = 16, Dynamic = 17, InvokeDynamic = 18, Module = 19, Package = 20;
const char* name(std::uint8_t tag); // "Fieldref", ...; "" for no tag
} // namespace PoolTag

class PoolEditor {
public:
    // `thisClass`: the Class entry that a member without an owner belongs to.
    PoolEditor(ConstantPoolModel& pool, std::uint16_t thisClass);

    // The entry that javap's comment `comment` describes, found or added.
    // False with `error` (and `errorAt`, an offset in the comment) when the
    // comment describes nothing, or the pool is full.
    bool fromComment(const std::string& comment, std::uint16_t& index, std::string& error, std::size_t& errorAt);

    // Entries by meaning, found or added; 0 when the pool is full.
    std::uint16_t utf8(const std::string& bytes);
    std::uint16_t classEntry(const std::string& internalName);
    std::uint16_t nameAndType(const std::string& name, const std::string& descriptor);
    // `owner` "" is the class itself.
    std::uint16_t memberRef(std::uint8_t tag, const std::string& owner, const std::string& name,
                            const std::string& descriptor);

    std::uint8_t tagAt(std::uint32_t index) const;
    // The Utf8 text a NameAndType's descriptor, or a member reference's, has; "" when none.
    std::string descriptorOf(std::uint16_t index) const;

private:
    std::uint16_t add(PoolEntry entry, const std::string& key);
    // The entry that means `key`, or the one `make` makes (a tag of 0: a
    // part of it could not be added) added.
    template <class Make>
    std::uint16_t findOrAdd(const std::string& key, Make make);
    std::uint16_t find(const std::string& key);
    std::string keyOf(std::uint32_t index) const;
    std::string utf8At(std::uint32_t index) const;
    std::string classNameAt(std::uint32_t index) const;
    std::string natKey(std::uint32_t index) const;
    void index();

    ConstantPoolModel& m_pool;
    std::uint16_t m_thisClass;
    std::unordered_map<std::string, std::uint16_t> m_byMeaning; // built on first use
    bool m_indexed = false;
};

#endif
