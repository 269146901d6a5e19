/*
 * Checks that a byte buffer has the layout of a JVM class file by walking it front to back with a
 * bounds-checked, big-endian cursor. Along the way it counts constant-pool slots, members and
 * attributes into the caller's result. scanClassFile fixes the order: header, constant pool, class
 * header and interfaces, fields, methods, then class attributes. Each scanner advances the same
 * Cursor and returns false at the first short read or unknown tag. Counts are only ever added to,
 * never reset, so a failed walk leaves partial counts.
 */
#include "ClassFileScan.hpp"

#include <cstdint>

namespace {

class Cursor {
public:
    Cursor(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool skip(std::size_t count)
    {
        // Compares against the bytes left rather than computing m_pos + count, so a huge u4
        // attribute length cannot wrap past m_size; at position 6 of 16, skip(11) fails.
        if (count > m_size - m_pos)
            return fail();
        m_pos += count;
        return true;
    }
    bool u1(std::uint32_t& value)
    {
        if (m_size - m_pos < 1)
            return fail();
        value = m_data[m_pos++];
        return true;
    }
    bool u2(std::uint32_t& value)
    {
        if (m_size - m_pos < 2)
            return fail();
        // Class-file integers are big-endian, so bytes 0x01 0x02 give 0x0102 = 258.
        value = (std::uint32_t(m_data[m_pos]) << 8) | m_data[m_pos + 1];
        m_pos += 2;
        return true;
    }
    bool u4(std::uint32_t& value)
    {
        if (m_size - m_pos < 4)
            return fail();
        value = (std::uint32_t(m_data[m_pos]) << 24) | (std::uint32_t(m_data[m_pos + 1]) << 16) |
                (std::uint32_t(m_data[m_pos + 2]) << 8) | m_data[m_pos + 3];
        m_pos += 4;
        return true;
    }
    bool atEnd() const { return m_pos == m_size; }

private:
    static bool fail() { return false; }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The attribute table at the cursor: each attribute's name index and length
// are read, its body skipped.
bool scanAttributes(Cursor& in, ClassFileScanResult& result)
{
    std::uint32_t count, nameIndex, length;
    if (!in.u2(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.u2(nameIndex) || !in.u4(length) || !in.skip(length))
            return false;
        ++result.attributes;
    }
    return true;
}

bool scanMembers(Cursor& in, ClassFileScanResult& result)
{
    std::uint32_t count, accessFlags, nameIndex, descriptorIndex;
    if (!in.u2(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.u2(accessFlags) || !in.u2(nameIndex) || !in.u2(descriptorIndex) ||
            !scanAttributes(in, result))
            return false;
        ++result.members;
    }
    return true;
}

bool scanConstantPool(Cursor& in, ClassFileScanResult& result)
{
    std::uint32_t count, tag, length;
    if (!in.u2(count))
        return false;
    // The pool count is one more than the usable slots and slot 0 is never stored, so a count of 1
    // or 0 reads no entries.
    for (std::uint32_t slot = 1; slot < count; ++slot) {
        if (!in.u1(tag))
            return false;
        bool ok;
        switch (tag) {
        case 1: // Utf8
            ok = in.u2(length) && in.skip(length);
            break;
        case 3: // Integer
        case 4: // Float
        case 9: // Fieldref
        case 10: // Methodref
        case 11: // InterfaceMethodref
        case 12: // NameAndType
        case 17: // Dynamic
        case 18: // InvokeDynamic
            ok = in.skip(4);
            break;
        case 5: // Long
        case 6: // Double: takes two slots
            ok = in.skip(8);
            // A long or double fills its slot and the next one; this increment plus the one after
            // the switch counts both, so a pool holding one long has count 3 and adds 2 constants.
            ++slot;
            ++result.constants;
            break;
        case 7: // Class
        case 8: // String
        case 16: // MethodType
        case 19: // Module
        case 20: // Package
            ok = in.skip(2);
            break;
        case 15: // MethodHandle
            ok = in.skip(3);
            break;
        default:
            ok = false;
        }
        if (!ok)
            return false;
        ++result.constants;
    }
    return true;
}

} // namespace

bool scanClassFile(const unsigned char* data, std::size_t size, ClassFileScanResult& result)
{
    Cursor in(data, size);
    std::uint32_t magic, minor, major, accessFlags, thisClass, superClass, interfaceCount;
    if (!in.u4(magic) || magic != 0xCAFEBABEu || !in.u2(minor) || !in.u2(major))
        return false;
    if (!scanConstantPool(in, result))
        return false;
    if (!in.u2(accessFlags) || !in.u2(thisClass) || !in.u2(superClass) || !in.u2(interfaceCount) ||
        !in.skip(2u * interfaceCount))
        return false;
    // Fields and methods share one layout, so the same scanner reads both tables in turn.
    if (!scanMembers(in, result) || !scanMembers(in, result)) // fields, then methods
        return false;
    // Bytes left over after the class attributes make the walk fail even though every count was
    // read.
    return scanAttributes(in, result) && in.atEnd();
}
