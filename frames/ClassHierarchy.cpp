/*
 * Builds the HierarchyClass records the frame engine asks about, either by scanning raw class file
 * bytes or by reading a parsed class tree. ClassBytesHierarchy::find pulls bytes from its source,
 * parses them with readHierarchyClass and caches each answer, a failure included.
 * PlacedHierarchies keeps one such cache per place and puts it in front of the shared rest. The
 * byte reader keeps only what hierarchy questions need: the names of the class, its super class
 * and its interfaces, its flags, and each member's name, descriptor and flags.
 */
#include "ClassHierarchy.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"

#include <tuple>

using T = ClassFileTokenTypes;

namespace {

// Big-endian reads that fail, rather than read past the end.
class HeaderReader {
public:
    // Holds a read position that never passes m_size, so `m_size - m_at` cannot wrap. A read that
    // would run past the end fails and leaves the position where it was.
    HeaderReader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    bool u1(std::uint32_t& value) { return take(1, value); }
    bool u2(std::uint32_t& value) { return take(2, value); }
    bool u4(std::uint32_t& value) { return take(4, value); }
    bool skip(std::size_t count)
    {
        if (count > m_size - m_at)
            return false;
        m_at += count;
        return true;
    }
    std::size_t at() const { return m_at; }

private:
    // Puts the bytes together most significant first. For example, the bytes CA FE BA BE give
    // 0xCAFEBABE.
    bool take(std::size_t count, std::uint32_t& value)
    {
        if (count > m_size - m_at)
            return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | m_bytes[m_at++];
        return true;
    }
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

bool readHierarchyClass(const unsigned char* bytes, std::size_t size, HierarchyClass& out)
{
    HeaderReader in(bytes, size);
    std::uint32_t magic = 0, count = 0;
    // After the magic number it skips the four version bytes. `count` is the constant pool count,
    // and the valid indexes run from 1 to count-1.
    if (!in.u4(magic) || magic != 0xCAFEBABE || !in.skip(4) || !in.u2(count))
        return false;
    // Where each Utf8 entry's text lies, and the name index of each Class.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> utf8(count, {0, 0});
    std::vector<std::uint32_t> classes(count, 0);
    std::vector<bool> isUtf8(count, false);
    // Steps over each constant pool entry by its tag's fixed size. Only Utf8 positions and Class
    // name indexes are kept. An unknown tag stops the read, because the size of what follows it
    // cannot be known.
    for (std::uint32_t index = 1; index < count; ++index) {
        std::uint32_t tag = 0, value = 0;
        if (!in.u1(tag))
            return false;
        switch (tag) {
        case 1:
            if (!in.u2(value))
                return false;
            // Records the offset and length of the text inside `bytes` rather than copying it.
            // `text` later copies those bytes exactly as they are stored, without decoding.
            utf8[index] = {static_cast<std::uint32_t>(in.at()), value};
            isUtf8[index] = true;
            if (!in.skip(value))
                return false;
            break;
        case 2: // the old Unicode entry: a count of 16-bit units
            if (!in.u2(value) || !in.skip(2u * value))
                return false;
            break;
        case 7:
            if (!in.u2(classes[index]))
                return false;
            break;
        case 8: case 16: case 19: case 20:
            if (!in.skip(2))
                return false;
            break;
        case 15:
            if (!in.skip(3))
                return false;
            break;
        case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18:
            if (!in.skip(4))
                return false;
            break;
        case 5: case 6:
            if (!in.skip(8))
                return false;
            // Long and Double entries take two pool indexes, so the next index is skipped. If this
            // is the last index, `index` reaches `count` and the loop ends.
            ++index;
            break;
        default:
            return false;
        }
    }
    auto text = [&](std::uint32_t index, std::string& into) {
        if (index == 0 || index >= count || !isUtf8[index])
            return false;
        into.assign(reinterpret_cast<const char*>(bytes) + utf8[index].first, utf8[index].second);
        return true;
    };
    // An index that is not a Class entry has 0 in `classes`, and `text` refuses 0. So a wrong kind
    // of entry fails here like an out-of-range one.
    auto className = [&](std::uint32_t index, std::string& into) {
        return index != 0 && index < count && text(classes[index], into);
    };
    std::uint32_t flags = 0, thisIndex = 0, superIndex = 0, interfaces = 0;
    if (!in.u2(flags) || !in.u2(thisIndex) || !in.u2(superIndex) || !in.u2(interfaces))
        return false;
    out = HierarchyClass{};
    out.flags = static_cast<std::uint16_t>(flags);
    if (!className(thisIndex, out.name))
        return false;
    // A super index of 0 leaves superName empty, which is the form java/lang/Object has.
    if (superIndex != 0 && !className(superIndex, out.superName))
        return false;
    for (std::uint32_t i = 0; i < interfaces; ++i) {
        std::uint32_t index = 0;
        std::string name;
        if (!in.u2(index) || !className(index, name))
            return false;
        out.interfaces.push_back(std::move(name));
    }
    for (std::vector<HierarchyMember>* members : {&out.fields, &out.methods}) {
        std::uint32_t memberCount = 0;
        if (!in.u2(memberCount))
            return false;
        members->reserve(memberCount);
        for (std::uint32_t m = 0; m < memberCount; ++m) {
            std::uint32_t memberFlags = 0, name = 0, descriptor = 0, attributes = 0;
            if (!in.u2(memberFlags) || !in.u2(name) || !in.u2(descriptor) || !in.u2(attributes))
                return false;
            HierarchyMember member;
            member.flags = static_cast<std::uint16_t>(memberFlags);
            if (!text(name, member.name) || !text(descriptor, member.descriptor))
                return false;
            // Each attribute is skipped as a two-byte name index, a four-byte length and that many
            // bytes. Reading ends after the methods, so the class's own attributes are never
            // looked at.
            for (std::uint32_t a = 0; a < attributes; ++a) {
                std::uint32_t length = 0;
                if (!in.skip(2) || !in.u4(length) || !in.skip(length))
                    return false;
            }
            members->push_back(std::move(member));
        }
    }
    return true;
}

// Fills the same record from a parsed tree. The constant pool is read through ConstantPoolView. A
// super class or interface name the pool cannot give is left out, and it does not stop the read.
bool hierarchyClassOfTree(const RefAST& classRoot, HierarchyClass& out)
{
    const ConstantPoolView pool(classRoot);
    const ClassNodes nodes(classRoot);
    if (!nodes.header)
        return false;
    out = HierarchyClass{};
    out.name = pool.thisClassName();
    out.flags = shortValue(childOfType(nodes.header, T::ACCESS_FLAGS));
    // The tree marks an interface by the header's node type. Here that becomes the ACC_INTERFACE
    // bit (0x0200), which isInterface tests.
    if (nodes.header->getType() == T::THIS_INTERFACE)
        out.flags |= 0x0200;
    if (const RefAST extends = childOfType(nodes.header, T::EXTENDS))
        pool.classNameAt(shortValue(childOfType(extends, T::CLASS_INFO)), out.superName);
    for (const RefAST& each : childrenOfType(childOfType(nodes.header, T::IMPLEMENTS), T::CLASS_INFO)) {
        std::string name;
        if (pool.classNameAt(shortValue(each), name))
            out.interfaces.push_back(name);
    }
    for (const auto& [parent, type, into] :
         {std::tuple<RefAST, int, std::vector<HierarchyMember>*>{nodes.fields, T::FIELD_INFO, &out.fields},
          {nodes.methods, T::METHOD_INFO, &out.methods}}) {
        for (const RefAST& info : childrenOfType(parent, type)) {
            const MemberNodes member(info);
            HierarchyMember each;
            each.flags = member.accessFlags;
            pool.utf8At(member.nameIndex, each.name);
            pool.utf8At(member.descriptorIndex, each.descriptor);
            into->push_back(std::move(each));
        }
    }
    // The only check on the whole result is that the class has a name.
    return !out.name.empty();
}

const HierarchyClass* ClassBytesHierarchy::find(const std::string& internalName)
{
    // A cached null counts as an answer too, so the source is asked at most once for each name,
    // even for a class it lacks.
    const auto found = m_classes.find(internalName);
    if (found != m_classes.end())
        return found->second.get();
    std::unique_ptr<HierarchyClass> read;
    std::vector<unsigned char> bytes;
    if (m_source(internalName, bytes)) {
        read = std::make_unique<HierarchyClass>();
        // A class file under the name that declares another class is not
        // the class: the JVM would refuse to load it (NoClassDefFoundError).
        if (!readHierarchyClass(bytes.data(), bytes.size(), *read) || read->name != internalName)
            read.reset();
    }
    // The entry is added whether or not the read worked. A missing or unreadable class is stored
    // as null.
    return m_classes.emplace(internalName, std::move(read)).first->second.get();
}

ClassHierarchy& PlacedHierarchies::at(const std::string& place, const ClassBytesHierarchy::ByteSource& source)
{
    // The `operator[]` call makes an empty slot for a new place. `source` is only used when that
    // slot is filled. Placed sits behind a unique_ptr, and its `both` refers to its `own`, so it
    // must not move when the map rehashes. This also keeps the returned reference valid.
    std::unique_ptr<Placed>& placed = m_places[place];
    if (!placed)
        placed = std::make_unique<Placed>(source, m_rest);
    return placed->both;
}
