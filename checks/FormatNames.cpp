#include "FormatNames.hpp"

#include <cstring>

namespace {

constexpr std::uint16_t kJava5 = 49;
constexpr std::uint16_t kJava7 = 51;

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of the character of modified UTF-8 that starts at `at` (1 for
// a byte that starts none).
std::size_t characterLength(const char* at, const char* end)
{
    const auto lead = static_cast<unsigned char>(*at);
    std::size_t length = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 1;
    if (static_cast<std::size_t>(end - at) < length)
        length = static_cast<std::size_t>(end - at);
    return length;
}

// The longest part of [name, end) that makes a Java identifier (with '/'
// between identifiers when `slashes`), as the rules before version 49
// read names; null when not even one character is one.
const char* skipIdentifier(const char* name, const char* end, bool slashes)
{
    bool lastWasSlash = false;
    bool notFirst = false;
    for (const char* p = name; p != end; notFirst = true) {
        const char* before = p;
        const auto c = static_cast<unsigned char>(*p);
        if (c < 128) {
            ++p;
            if (isAsciiLetter(c) || c == '_' || c == '$' || (notFirst && c >= '0' && c <= '9')) {
                lastWasSlash = false;
                continue;
            }
            if (slashes && c == '/') {
                if (lastWasSlash)
                    return nullptr;
                lastWasSlash = true;
                continue;
            }
            return notFirst ? before : nullptr;
        }
        p += characterLength(p, end);
        lastWasSlash = false;
    }
    return notFirst ? end : nullptr;
}

enum class NameKind { Class, Field, Method };

// An unqualified name (version 49 on): no '.', ';' or '['; '/' only
// between the parts of a class name; '<' and '>' not in method names.
bool isUnqualifiedName(const char* name, std::size_t length, NameKind kind)
{
    if (length == 0)
        return false;
    for (const char* p = name; p != name + length; ++p) {
        switch (*p) {
        case '.':
        case ';':
        case '[':
            return false;
        case '/':
            if (kind != NameKind::Class || p == name || p + 1 >= name + length || p[1] == '/')
                return false;
            break;
        case '<':
        case '>':
            if (kind == NameKind::Method)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Past one field type at `p`, or null when none stands there.
const char* skipFieldType(const char* p, const char* end, bool voidAllowed, std::uint16_t major)
{
    unsigned dimensions = 0;
    while (p != end) {
        switch (*p) {
        case 'V':
            if (!voidAllowed)
                return nullptr;
            return p + 1;
        case 'Z': case 'B': case 'C': case 'S': case 'I': case 'F': case 'J': case 'D':
            return p + 1;
        case 'L': {
            if (major < kJava5) {
                const char* q = skipIdentifier(p + 1, end, true);
                if (q && q - p > 1 && q != end && *q == ';')
                    return q + 1;
                return nullptr;
            }
            const char* semicolon = static_cast<const char*>(std::memchr(p + 1, ';', static_cast<std::size_t>(end - p - 1)));
            if (!semicolon || !isUnqualifiedName(p + 1, static_cast<std::size_t>(semicolon - p - 1), NameKind::Class))
                return nullptr;
            return semicolon + 1;
        }
        case '[':
            if (++dimensions > 255)
                return nullptr;
            ++p;
            voidAllowed = false;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

bool isLegalUtf8(const std::string& bytes, std::uint16_t major)
{
    const bool loose = major <= 47;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (b[i] == 0)
            return false;
        if (b[i] < 128)
            continue;
        switch (b[i] >> 4) {
        case 0x8: case 0x9: case 0xA: case 0xB: case 0xF:
            return false;
        case 0xC: case 0xD: {
            unsigned c = (b[i] & 0x1Fu) << 6;
            ++i;
            if (i < length && (b[i] & 0xC0) == 0x80) {
                c += b[i] & 0x3Fu;
                if (loose || c == 0 || c >= 0x80)
                    break;
            }
            return false;
        }
        case 0xE: {
            unsigned c = (b[i] & 0xFu) << 12;
            i += 2;
            if (i < length && (b[i - 1] & 0xC0) == 0x80 && (b[i] & 0xC0) == 0x80) {
                c += ((b[i - 1] & 0x3Fu) << 6) + (b[i] & 0x3Fu);
                if (loose || c >= 0x800)
                    break;
            }
            return false;
        }
        default:
            break;
        }
    }
    return true;
}

bool isLegalClassName(const std::string& name, std::uint16_t major)
{
    if (name.empty())
        return false;
    const char* begin = name.data();
    const char* end = begin + name.size();
    if (name[0] == '[')
        return skipFieldType(begin, end, false, major) == end;
    if (major < kJava5)
        return name[0] != '<' && skipIdentifier(begin, end, true) == end;
    return isUnqualifiedName(begin, name.size(), NameKind::Class);
}

bool isLegalFieldName(const std::string& name, std::uint16_t major)
{
    if (name.empty())
        return false;
    if (major < kJava5)
        return name[0] != '<' && skipIdentifier(name.data(), name.data() + name.size(), false) == name.data() + name.size();
    return isUnqualifiedName(name.data(), name.size(), NameKind::Field);
}

bool isLegalMethodName(const std::string& name, std::uint16_t major)
{
    if (name.empty())
        return false;
    if (name[0] == '<')
        return name == "<init>" || name == "<clinit>";
    if (major < kJava5)
        return skipIdentifier(name.data(), name.data() + name.size(), false) == name.data() + name.size();
    return isUnqualifiedName(name.data(), name.size(), NameKind::Method);
}

bool isLegalFieldDescriptor(const std::string& descriptor, std::uint16_t major)
{
    const char* end = descriptor.data() + descriptor.size();
    return !descriptor.empty() && skipFieldType(descriptor.data(), end, false, major) == end;
}

int methodDescriptorSlots(const std::string& name, const std::string& descriptor, std::uint16_t major)
{
    if (name == "<clinit>" && descriptor != "()V" && major >= kJava7)
        return -1;
    const char* p = descriptor.data();
    const char* end = p + descriptor.size();
    if (p == end || *p++ != '(')
        return -1;
    int slots = 0;
    for (const char* next = skipFieldType(p, end, false, major); p != end && next; next = skipFieldType(p, end, false, major)) {
        slots += (*p == 'J' || *p == 'D') ? 2 : 1;
        p = next;
    }
    if (p == end || *p++ != ')')
        return -1;
    if (!name.empty() && name[0] == '<')
        return (end - p == 1 && *p == 'V') ? slots : -1;
    const char* next = skipFieldType(p, end, true, major);
    return next == end && p != end ? slots : -1;
}
