#include "FormatNames.hpp"

#include <algorithm>
#include <string_view>

namespace {

// How the parts of names are judged. From version 49 on a part is an
// unqualified name, which may hold almost any character; before, the JVM
// still asks for a Java identifier.
enum class NameSyntax { JavaIdentifier, Unqualified };

NameSyntax syntaxOf(std::uint16_t major)
{
    return major >= 49 ? NameSyntax::Unqualified : NameSyntax::JavaIdentifier;
}

// From this version on, <clinit> must be ()V; before, its descriptor is
// only read as a method descriptor that returns void.
constexpr std::uint16_t kClinitIsExactlyVoid = 51;
constexpr std::size_t kMostArrayDimensions = 255;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A byte of a Java identifier as the JVM reads old class files: an ASCII
// letter or digit, '_' or '$', or any byte of a character beyond ASCII
// (all of which it takes for identifier characters).
bool isIdentifierByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || isAsciiDigit(c) ||
           c == '_' || c == '$';
}

// What no unqualified name holds; '/' only parts a class name.
bool endsUnqualifiedName(char c) { return c == '.' || c == ';' || c == '[' || c == '/'; }

// One name, or one part of a class name between slashes.
bool isLegalPart(std::string_view part, NameSyntax syntax, bool digitFirstAllowed)
{
    if (part.empty())
        return false;
    if (syntax == NameSyntax::Unqualified)
        return std::none_of(part.begin(), part.end(), endsUnqualifiedName);
    if (!digitFirstAllowed && isAsciiDigit(part.front()))
        return false;
    return std::all_of(part.begin(), part.end(), isIdentifierByte);
}

// A class or interface name in internal form: parts between slashes
// ("java/lang/Object"). An old class file's name may also begin or end
// with a slash; only its first character may not be a digit.
bool isLegalInternalName(std::string_view name, NameSyntax syntax)
{
    if (name.empty())
        return false;
    const bool old = syntax == NameSyntax::JavaIdentifier;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const bool first = start == 0;
        const bool last = slash == std::string_view::npos;
        const std::string_view part = name.substr(start, last ? std::string_view::npos : slash - start);
        const bool mayBeEmpty = old && (first || last);
        if (!(part.empty() && mayBeEmpty) && !isLegalPart(part, syntax, !first))
            return false;
        if (last)
            return true;
        start = slash + 1;
    }
}

// Reads descriptors from the front: FieldType, and the parts of a method
// descriptor around it.
class DescriptorReader {
public:
    DescriptorReader(std::string_view text, NameSyntax syntax) : m_rest(text), m_syntax(syntax) {}

    bool atEnd() const { return m_rest.empty(); }

    // Reads `c` when it comes next.
    bool take(char c)
    {
        if (m_rest.empty() || m_rest.front() != c)
            return false;
        m_rest.remove_prefix(1);
        return true;
    }

    // Reads one field type, or V where `voidAllowed` (a return type);
    // `first` is its first character ('[' for an array). False when none
    // stands next.
    bool readType(bool voidAllowed, char& first)
    {
        if (m_rest.empty())
            return false;
        first = m_rest.front();
        const std::size_t dimensions = std::min(m_rest.find_first_not_of('['), m_rest.size());
        if (dimensions > kMostArrayDimensions)
            return false;
        m_rest.remove_prefix(dimensions);
        if (m_rest.empty())
            return false;
        const char kind = m_rest.front();
        m_rest.remove_prefix(1);
        switch (kind) {
        case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z':
            return true;
        case 'V':
            return voidAllowed && dimensions == 0;
        case 'L': {
            const std::size_t semicolon = m_rest.find(';');
            if (semicolon == std::string_view::npos || !isLegalInternalName(m_rest.substr(0, semicolon), m_syntax))
                return false;
            m_rest.remove_prefix(semicolon + 1);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::string_view m_rest;
    NameSyntax m_syntax;
};

bool isWholeFieldType(std::string_view text, NameSyntax syntax)
{
    DescriptorReader reader(text, syntax);
    char first = 0;
    return reader.readType(false, first) && reader.atEnd();
}

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the character a lead byte starts: 1 to 3, or 0 for a byte
// that starts none (a continuation byte, or F0 to FF, which modified UTF-8
// never uses).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    return 0;
}

} // namespace

bool isLegalUtf8(const std::string& bytes, std::uint16_t major)
{
    // The JVM lets the oldest class files write a character in more bytes
    // than it needs.
    const bool longerFormsAllowed = major <= 47;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = at + bytes.size();
    while (at != end) {
        const std::size_t length = sequenceLength(*at);
        if (*at == 0 || length == 0 || length > static_cast<std::size_t>(end - at))
            return false;
        std::uint32_t character = *at & (0x7Fu >> (length == 1 ? 0 : length));
        for (std::size_t k = 1; k < length; ++k) {
            if (!isContinuationByte(at[k]))
                return false;
            character = character << 6 | (at[k] & 0x3Fu);
        }
        // Two bytes carry 0x80 to 0x7FF, and NUL (C0 80); three 0x800 on.
        const bool shortestForm = length == 1 || (length == 2 && (character >= 0x80 || character == 0)) ||
                                  (length == 3 && character >= 0x800);
        if (!shortestForm && !longerFormsAllowed)
            return false;
        at += length;
    }
    return true;
}

bool isLegalClassName(const std::string& name, std::uint16_t major)
{
    if (!name.empty() && name.front() == '[')
        return isWholeFieldType(name, syntaxOf(major));
    return isLegalInternalName(name, syntaxOf(major));
}

bool isLegalFieldName(const std::string& name, std::uint16_t major)
{
    return isLegalPart(name, syntaxOf(major), false);
}

bool isLegalMethodName(const std::string& name, std::uint16_t major)
{
    if (name == "<init>" || name == "<clinit>")
        return true;
    const bool angleBracket = name.find_first_of("<>") != std::string::npos;
    return !angleBracket && isLegalPart(name, syntaxOf(major), false);
}

bool isLegalFieldDescriptor(const std::string& descriptor, std::uint16_t major)
{
    return isWholeFieldType(descriptor, syntaxOf(major));
}

int methodDescriptorSlots(const std::string& name, const std::string& descriptor, std::uint16_t major)
{
    if (name == "<clinit>" && major >= kClinitIsExactlyVoid && descriptor != "()V")
        return -1;
    DescriptorReader reader(descriptor, syntaxOf(major));
    if (!reader.take('('))
        return -1;
    int slots = 0;
    while (!reader.take(')')) {
        char first = 0;
        if (!reader.readType(false, first))
            return -1;
        slots += first == 'J' || first == 'D' ? 2 : 1;
    }
    // <init> and <clinit> (and any name of the kind) return void.
    if (!name.empty() && name.front() == '<')
        return reader.take('V') && reader.atEnd() ? slots : -1;
    char first = 0;
    return reader.readType(true, first) && reader.atEnd() ? slots : -1;
}
