// Small things every area of the format checks uses: the access flags as
// the class file spells them, the class-file versions the rules change at,
// a reader of attributes kept as raw bytes, and how items are named.
#ifndef QUILLON_CHECKS_CHECKSUPPORT_HPP
#define QUILLON_CHECKS_CHECKSUPPORT_HPP

#include "ValueAST.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

// The checks' own names (the rules' short ids among them) stay out of the
// names the rest of the program sees.
namespace formatcheck {

// Access flags as the class file spells them.
enum : std::uint16_t {
    kPublic = 0x0001, kPrivate = 0x0002, kProtected = 0x0004, kStatic = 0x0008, kFinal = 0x0010,
    kSuper = 0x0020, kSynchronized = 0x0020, kVolatile = 0x0040, kBridge = 0x0040, kTransient = 0x0080,
    kNative = 0x0100, kInterface = 0x0200, kAbstract = 0x0400, kStrict = 0x0800, kAnnotation = 0x2000,
    kEnum = 0x4000, kModule = 0x8000,
};
// The flags the JVM keeps of each; it ignores the other bits.
inline constexpr std::uint16_t kClassFlagsKept = 0x7631;
inline constexpr std::uint16_t kInnerClassFlagsKept = kClassFlagsKept | kPrivate | kProtected | kStatic;
inline constexpr std::uint16_t kFieldFlagsKept = 0x50df;
inline constexpr std::uint16_t kMethodFlagsKept = 0x1dff;

inline constexpr std::uint16_t kJava5 = 49, kJava6 = 50, kJava7 = 51, kJava8 = 52, kJava9 = 53,
                               kJava11 = 55, kJava16 = 60, kJava17 = 61;

// Every node of a parsed class is a ValueAST (ValueAST.hpp), so no
// dynamic_cast is needed, and this is asked for every item checked.
inline ByteRange rangeOf(const RefAST& node)
{
    return node ? static_cast<const ValueAST*>(node.get())->byteRange() : ByteRange{};
}

inline std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value & 0xffffu);
    return text;
}

inline std::string hashIndex(unsigned index) { return "#" + std::to_string(index); }

inline bool moreThanOne(std::uint16_t flags, std::uint16_t bits)
{
    const unsigned set = flags & bits;
    return set != 0 && (set & (set - 1)) != 0;
}

inline bool illegalVisibility(std::uint16_t flags) { return moreThanOne(flags, kPublic | kPrivate | kProtected); }

// Which of public, private and protected are set together.
inline std::string visibilityCause(std::uint16_t flags)
{
    std::string words;
    for (const auto& [bit, word] : {std::pair<std::uint16_t, const char*>{kPublic, "public"}, {kPrivate, "private"},
                                    {kProtected, "protected"}}) {
        if (!(flags & bit))
            continue;
        words += words.empty() ? word : std::string(" and ") + word;
    }
    return words + ((flags & (kPublic | kPrivate | kProtected)) == (kPublic | kPrivate | kProtected) ? " all set" : " both set");
}

// Reads big-endian values from an attribute kept as raw bytes; a read past
// the end answers 0 and marks the reader short.
class RawReader {
public:
    explicit RawReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    std::uint32_t u1() { return take(1); }
    std::uint32_t u2() { return take(2); }
    std::uint32_t u4() { return take(4); }
    void skip(std::uint64_t count)
    {
        if (count > m_bytes.size() - std::min(m_at, m_bytes.size())) {
            m_short = true;
            m_at = m_bytes.size();
        } else {
            m_at += static_cast<std::size_t>(count);
        }
    }
    std::size_t at() const { return m_at; }
    bool isShort() const { return m_short; }

private:
    std::uint32_t take(std::size_t size)
    {
        if (m_at + size > m_bytes.size()) {
            m_short = true;
            m_at = m_bytes.size();
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | m_bytes[m_at + i];
        m_at += size;
        return value;
    }

    const std::vector<unsigned char>& m_bytes;
    std::size_t m_at = 0;
    bool m_short = false;
};

// The attributes of one owner that may appear only once: reports the second.
class OnceOnly {
public:
    bool seen(const std::string& name) { return !m_names.insert(name).second; }

private:
    std::set<std::string> m_names;
};

// Stand in for the names of items until a problem needs them (nameSince).
inline const std::string kMemberPlaceholder = "\x01";
inline const std::string kInstructionPlaceholder = "\x02";
inline const std::string kPoolPlaceholder = "\x03";

} // namespace formatcheck

#endif
