/*
 * Turns javap's operand comments into constant-pool indexes, reusing an entry that already means
 * the same thing or appending new ones. An entry's meaning is a key string: its tag byte followed
 * by its resolved content, parts joined by NUL characters, so entries with equal content share a
 * key whatever their indexes. index fills the key map from the existing pool on the first lookup,
 * and add records each appended entry there too. fromComment parses the comment and calls utf8,
 * classEntry, nameAndType, memberRef or findOrAdd, which find or add the referenced entries before
 * the entry itself.
 */
#include "PoolEditor.hpp"

#include "TextEscapes.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PoolTag {
const char* name(std::uint8_t tag)
{
    // Tags not listed here, 0 among them, give "".
    switch (tag) {
    case Utf8: return "Utf8";
    case Unicode: return "Unicode";
    case Integer: return "Integer";
    case Float: return "Float";
    case Long: return "Long";
    case Double: return "Double";
    case Class: return "Class";
    case String: return "String";
    case Fieldref: return "Fieldref";
    case Methodref: return "Methodref";
    case InterfaceMethodref: return "InterfaceMethodref";
    case NameAndType: return "NameAndType";
    case MethodHandle: return "MethodHandle";
    case MethodType: return "MethodType";
    case Dynamic: return "Dynamic";
    case InvokeDynamic: return "InvokeDynamic";
    case Module: return "Module";
    case Package: return "Package";
    default: return "";
    }
}
} // namespace PoolTag

namespace {

// Position k holds reference kind k+1: REF_getField is 1 and REF_invokeInterface is 9.
const char* const kReferenceKinds[] = {"REF_getField", "REF_getStatic", "REF_putField",
                                       "REF_putStatic", "REF_invokeVirtual", "REF_invokeStatic",
                                       "REF_invokeSpecial", "REF_newInvokeSpecial", "REF_invokeInterface"};

std::string key(std::uint8_t tag, const std::string& meaning)
{
    // The tag as the first character keeps a Utf8 "Foo" and a Class "Foo" apart.
    return std::string(1, static_cast<char>(tag)) + meaning;
}

std::string bitsKey(std::uint8_t tag, std::uint64_t bits)
{
    // Numbers are keyed by their raw bit pattern in decimal, so +0.0 and -0.0 are different
    // entries.
    return key(tag, std::to_string(bits));
}

// A name as javap writes it: plain, or quoted with \\ \" \n \t escaped.
// Reads up to one of `stops` when plain.
bool readName(const std::string& text, std::size_t& at, const char* stops, std::string& name, std::string& error)
{
    name.clear();
    if (at < text.size() && text[at] == '"') {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) {
                const char c = text[++at];
                name += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                name += text[at];
            }
        }
        if (at >= text.size()) {
            error = "the quoted name has no closing quote";
            return false;
        }
        ++at;
        return true;
    }
    const std::size_t start = at;
    // Unquoted: reads up to a stop character, left at `at` for the caller to check, or to the end;
    // with "" as stops, to the end.
    while (at < text.size() && !std::strchr(stops, text[at]))
        ++at;
    name = text.substr(start, at - start);
    if (name.empty()) {
        error = "expected a name";
        return false;
    }
    return true;
}

// "[owner.]name:descriptor" of a member reference.
bool readMember(const std::string& text, std::size_t& at, bool ownerAllowed, std::string& owner, std::string& name,
                std::string& descriptor, std::string& error)
{
    // "java/io/PrintStream.println:(Ljava/lang/String;)V" gives owner "java/io/PrintStream", name
    // "println" and descriptor "(Ljava/lang/String;)V"; without a '.' the owner stays "".
    owner.clear();
    std::string first;
    if (!readName(text, at, ".:", first, error))
        return false;
    if (at < text.size() && text[at] == '.') {
        if (!ownerAllowed) {
            error = "expected ':' after the name";
            return false;
        }
        owner = first;
        ++at;
        if (!readName(text, at, ":", name, error))
            return false;
    } else {
        name = first;
    }
    if (at >= text.size() || text[at] != ':') {
        error = "expected ':' and the descriptor";
        return false;
    }
    // The descriptor is the rest of the text with trailing blanks removed, and `at` moves to the
    // end.
    descriptor = text.substr(++at);
    while (!descriptor.empty() && descriptor.back() == ' ')
        descriptor.pop_back();
    if (descriptor.empty()) {
        error = "expected the descriptor";
        return false;
    }
    at = text.size();
    return true;
}

bool readReal(std::string text, char suffix, bool single, std::uint64_t& bits)
{
    // One trailing suffix of either case goes: "1.5f" becomes "1.5". The exact words "nan" and
    // "inf" are refused, "NaN" is taken.
    if (!text.empty() && (text.back() == suffix || text.back() == suffix - 'a' + 'A'))
        text.pop_back();
    if (text.empty() || text == "nan" || text == "inf")
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = text == "NaN" ? std::nan("") : std::strtod(text.c_str(), &end);
    // strtod must use the whole text, so "1.5x" is refused.
    if (text != "NaN" && (end != text.c_str() + text.size()))
        return false;
    if (single) {
        // A float is parsed from the text itself rather than narrowed from the double. Every NaN
        // is stored as one fixed bit pattern, so all NaN constants share a key.
        const float narrow = text == "NaN" ? std::nanf("") : std::strtof(text.c_str(), nullptr);
        std::uint32_t raw = 0x7FC00000u;
        if (!std::isnan(narrow))
            std::memcpy(&raw, &narrow, sizeof raw);
        bits = raw;
    } else {
        std::uint64_t raw = 0x7FF8000000000000ull;
        if (!std::isnan(value))
            std::memcpy(&raw, &value, sizeof raw);
        bits = raw;
    }
    return true;
}

} // namespace

PoolEditor::PoolEditor(ConstantPoolModel& pool, std::uint16_t thisClass) : m_pool(pool), m_thisClass(thisClass) {}

std::uint8_t PoolEditor::tagAt(std::uint32_t index) const
{
    // An index past the pool gives tag 0, so lookups through a bad index yield "" instead of
    // reading outside the slots.
    return index < m_pool.slots.size() ? m_pool.slots[index].tag : 0;
}

std::string PoolEditor::utf8At(std::uint32_t index) const
{
    return tagAt(index) == PoolTag::Utf8 ? m_pool.slots[index].bytes : std::string();
}

std::string PoolEditor::classNameAt(std::uint32_t index) const
{
    return tagAt(index) == PoolTag::Class ? utf8At(m_pool.slots[index].first) : std::string();
}

std::string PoolEditor::natKey(std::uint32_t index) const
{
    if (tagAt(index) != PoolTag::NameAndType)
        return std::string();
    const PoolEntry& entry = m_pool.slots[index];
    // name, NUL, descriptor; "" when the entry is no NameAndType.
    return utf8At(entry.first) + '\0' + utf8At(entry.second);
}

std::string PoolEditor::descriptorOf(std::uint16_t index) const
{
    std::uint32_t nat = index;
    const std::uint8_t tag = tagAt(index);
    // A member reference or a Dynamic entry is followed through its second index to its
    // NameAndType; a NameAndType index is read directly.
    if (tag == PoolTag::Fieldref || tag == PoolTag::Methodref || tag == PoolTag::InterfaceMethodref ||
        tag == PoolTag::Dynamic || tag == PoolTag::InvokeDynamic)
        nat = m_pool.slots[index].second;
    return tagAt(nat) == PoolTag::NameAndType ? utf8At(m_pool.slots[nat].second) : std::string();
}

std::string PoolEditor::keyOf(std::uint32_t index) const
{
    // Builds the same keys that the adding paths build, from resolved content rather than indexes.
    // An entry whose references do not resolve, and the Unicode, Module and Package tags, give ""
    // and are never reused.
    const PoolEntry& entry = m_pool.slots[index];
    switch (entry.tag) {
    case PoolTag::Utf8: return key(entry.tag, entry.bytes);
    case PoolTag::Integer:
    case PoolTag::Float:
    case PoolTag::Long:
    case PoolTag::Double: return bitsKey(entry.tag, entry.bits);
    case PoolTag::Class:
    case PoolTag::String:
    case PoolTag::MethodType:
        return tagAt(entry.first) == PoolTag::Utf8 ? key(entry.tag, utf8At(entry.first)) : std::string();
    case PoolTag::NameAndType: {
        const std::string nat = natKey(index);
        return nat.empty() ? nat : key(entry.tag, nat);
    }
    case PoolTag::Fieldref:
    case PoolTag::Methodref:
    case PoolTag::InterfaceMethodref: {
        const std::string nat = natKey(entry.second);
        if (tagAt(entry.first) != PoolTag::Class || nat.empty())
            return std::string();
        return key(entry.tag, classNameAt(entry.first) + '\0' + nat);
    }
    case PoolTag::MethodHandle: {
        const std::uint8_t refTag = tagAt(entry.second);
        // Only tags 9 to 11, the member references, are taken as a MethodHandle's target.
        if (refTag < PoolTag::Fieldref || refTag > PoolTag::InterfaceMethodref)
            return std::string();
        const std::string ref = keyOf(entry.second);
        // kind number, NUL, the target's own key: the key fromComment builds for a MethodHandle.
        return ref.empty() ? ref : key(entry.tag, std::to_string(entry.first) + '\0' + ref);
    }
    case PoolTag::Dynamic:
    case PoolTag::InvokeDynamic: {
        const std::string nat = natKey(entry.second);
        // The bootstrap index as a number, NUL, name, NUL, descriptor, matching the key
        // fromComment builds.
        return nat.empty() ? nat : key(entry.tag, std::to_string(entry.first) + '\0' + nat);
    }
    default:
        return std::string();
    }
}

void PoolEditor::index()
{
    if (m_indexed)
        return;
    // Runs once. Slots go in ascending order and emplace keeps the first index for a key, so among
    // duplicates the lowest index is found.
    for (std::uint32_t index = 1; index < m_pool.slots.size(); ++index) {
        const std::string meaning = keyOf(index);
        if (!meaning.empty())
            m_byMeaning.emplace(meaning, static_cast<std::uint16_t>(index));
    }
    m_indexed = true;
}

std::uint16_t PoolEditor::find(const std::string& meaning)
{
    index();
    const auto found = m_byMeaning.find(meaning);
    // 0 means not found.
    return found == m_byMeaning.end() ? 0 : found->second;
}

std::uint16_t PoolEditor::add(PoolEntry entry, const std::string& meaning)
{
    const bool wide = entry.tag == PoolTag::Long || entry.tag == PoolTag::Double;
    // The slot count must stay within 0xFFFF: with 65534 slots a Utf8 fits (65535) but a Long or
    // Double (65536) does not.
    if (m_pool.slots.size() + (wide ? 2 : 1) > 0xFFFF)
        return 0;
    const auto index = static_cast<std::uint16_t>(m_pool.slots.size());
    m_pool.slots.push_back(std::move(entry));
    // A Long or Double takes two slots; the second is left empty, so its key is "".
    if (wide)
        m_pool.slots.emplace_back();
    // Recorded at once, so a later lookup finds the new entry.
    m_byMeaning.emplace(meaning, index);
    return index;
}

template <class Make>
std::uint16_t PoolEditor::findOrAdd(const std::string& meaning, Make make)
{
    // `make` runs only when nothing matches, so referenced entries are added only when needed.
    if (const std::uint16_t found = find(meaning))
        return found;
    PoolEntry entry = make();
    // A tag of 0 from `make` means a part could not be added; nothing more is added, but parts
    // added before stay in the pool.
    return entry.tag == 0 ? 0 : add(std::move(entry), meaning);
}

namespace {

// An entry of `tag` with its indexes; no entry (tag 0) when one is missing.
PoolEntry entryOf(std::uint8_t tag, std::uint16_t first, std::uint16_t second = 1)
{
    // `second` defaults to 1, so an entry with one reference passes the check.
    PoolEntry entry;
    if (first != 0 && second != 0) {
        entry.tag = tag;
        entry.first = first;
        entry.second = second;
    }
    return entry;
}

} // namespace

std::uint16_t PoolEditor::utf8(const std::string& bytes)
{
    return findOrAdd(key(PoolTag::Utf8, bytes), [&] {
        PoolEntry entry;
        entry.tag = PoolTag::Utf8;
        entry.bytes = bytes;
        return entry;
    });
}

std::uint16_t PoolEditor::classEntry(const std::string& internalName)
{
    // utf8 runs inside the lambda, so no Utf8 is looked up or added when the Class entry already
    // exists.
    return findOrAdd(key(PoolTag::Class, internalName), [&] { return entryOf(PoolTag::Class, utf8(internalName)); });
}

std::uint16_t PoolEditor::nameAndType(const std::string& name, const std::string& descriptor)
{
    return findOrAdd(key(PoolTag::NameAndType, name + '\0' + descriptor),
                     [&] { return entryOf(PoolTag::NameAndType, utf8(name), utf8(descriptor)); });
}

std::uint16_t PoolEditor::memberRef(std::uint8_t tag, const std::string& owner, const std::string& name,
                                    const std::string& descriptor)
{
    index();
    // An empty owner becomes this class's name, so the key matches a reference that spells the
    // name out.
    const std::string ownerName = owner.empty() ? classNameAt(m_thisClass) : owner;
    return findOrAdd(key(tag, ownerName + '\0' + name + '\0' + descriptor), [&] {
        // For an empty owner, the class's own Class entry is used as it is, when it is one.
        const std::uint16_t ownerIndex =
            owner.empty() && tagAt(m_thisClass) == PoolTag::Class ? m_thisClass : classEntry(ownerName);
        return entryOf(tag, ownerIndex, nameAndType(name, descriptor));
    });
}

bool PoolEditor::fromComment(const std::string& comment, std::uint16_t& index, std::string& error, std::size_t& errorAt)
{
    index = 0;
    // The kind is the text before the first space and the rest follows it; errors in the rest are
    // reported at the rest's offset plus the reader's position.
    std::size_t at = comment.find(' ');
    const std::string kind = comment.substr(0, at);
    const std::string rest = at == std::string::npos ? std::string() : comment.substr(at + 1);
    const std::size_t restAt = at == std::string::npos ? comment.size() : at + 1;
    errorAt = restAt;
    std::size_t in = 0;
    std::string owner, name, descriptor;
    PoolEntry entry;

    if (kind == "Field" || kind == "Method" || kind == "InterfaceMethod") {
        // "Method Foo.bar" has no ':': the reader stops at the end of the rest, 7, so errorAt is 7
        // + 7 = 14.
        if (!readMember(rest, in, true, owner, name, descriptor, error)) {
            errorAt = restAt + in;
            return false;
        }
        const std::uint8_t tag =
            kind == "Field" ? PoolTag::Fieldref : kind == "Method" ? PoolTag::Methodref : PoolTag::InterfaceMethodref;
        index = memberRef(tag, owner, name, descriptor);
    } else if (kind == "class") {
        if (!readName(rest, in, "", name, error)) {
            errorAt = restAt + in;
            return false;
        }
        index = classEntry(name);
    } else if (kind == "String") {
        std::string bytes;
        // The rest is the string unquoted, its escapes read by modifiedUtf8FromText.
        if (!modifiedUtf8FromText(rest, bytes, error, in)) {
            errorAt = restAt + in;
            return false;
        }
        index = findOrAdd(key(PoolTag::String, bytes), [&] { return entryOf(PoolTag::String, utf8(bytes)); });
    } else if (kind == "int" || kind == "long") {
        std::string digits = rest;
        const bool isLong = kind == "long";
        // Decimal only; a long may end in l or L, and an int must fit 32 bits.
        if (isLong && !digits.empty() && (digits.back() == 'l' || digits.back() == 'L'))
            digits.pop_back();
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(digits.c_str(), &end, 10);
        if (digits.empty() || end != digits.c_str() + digits.size() || errno != 0 ||
            (!isLong && (value < INT32_MIN || value > INT32_MAX))) {
            error = std::string("expected ") + (isLong ? "a long, as 12l" : "an int");
            return false;
        }
        entry.tag = isLong ? PoolTag::Long : PoolTag::Integer;
        // An int is kept as its 32-bit pattern: -1 becomes 4294967295.
        entry.bits = isLong ? static_cast<std::uint64_t>(value) : static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
        index = findOrAdd(bitsKey(entry.tag, entry.bits), [&] { return entry; });
    } else if (kind == "float" || kind == "double") {
        const bool single = kind == "float";
        if (!readReal(rest, single ? 'f' : 'd', single, entry.bits)) {
            error = single ? "expected a float, as 1.5f" : "expected a double, as 2.5d";
            return false;
        }
        entry.tag = single ? PoolTag::Float : PoolTag::Double;
        index = findOrAdd(bitsKey(entry.tag, entry.bits), [&] { return entry; });
    } else if (kind == "MethodType") {
        if (rest.empty()) {
            error = "expected a method descriptor";
            return false;
        }
        // The rest is taken as the descriptor as written, without checks.
        index = findOrAdd(key(PoolTag::MethodType, rest), [&] { return entryOf(PoolTag::MethodType, utf8(rest)); });
    } else if (kind == "MethodHandle") {
        const std::size_t blank = rest.find(' ');
        const std::string referenceKind = rest.substr(0, blank);
        int kindNumber = 0;
        for (int k = 0; k < 9; ++k)
            if (referenceKind == kReferenceKinds[k])
                kindNumber = k + 1;
        if (kindNumber == 0 || blank == std::string::npos) {
            error = "expected a reference kind (REF_invokeStatic, ...) and a member";
            return false;
        }
        in = blank + 1;
        if (!readMember(rest, in, true, owner, name, descriptor, error)) {
            errorAt = restAt + in;
            return false;
        }
        // Kinds 1 to 4 refer to a Fieldref, 9 to an InterfaceMethodref, the others to a Methodref.
        const std::uint8_t refTag = kindNumber <= 4 ? PoolTag::Fieldref
                                    : kindNumber == 9 ? PoolTag::InterfaceMethodref
                                                      : PoolTag::Methodref;
        const std::uint16_t reference = memberRef(refTag, owner, name, descriptor);
        // When memberRef returns 0 the index stays 0 and the pool-full error follows.
        if (reference)
            index = findOrAdd(key(PoolTag::MethodHandle, std::to_string(kindNumber) + '\0' + keyOf(reference)),
                              [&] { return entryOf(PoolTag::MethodHandle, static_cast<std::uint16_t>(kindNumber), reference); });
    } else if (kind == "InvokeDynamic" || kind == "Dynamic") {
        char* end = nullptr;
        // "#3:run:()Ljava/lang/Runnable;" gives bootstrap 3; without a leading '#' `end` stays
        // null and the text is refused.
        const unsigned long bootstrap = rest.size() > 1 && rest[0] == '#' ? std::strtoul(rest.c_str() + 1, &end, 10) : 0;
        if (!end || *end != ':' || bootstrap > 0xFFFF) {
            error = "expected the bootstrap method's index, as #0:";
            return false;
        }
        in = static_cast<std::size_t>(end - rest.c_str()) + 1;
        if (!readMember(rest, in, false, owner, name, descriptor, error)) {
            errorAt = restAt + in;
            return false;
        }
        const std::uint8_t tag = kind == "Dynamic" ? PoolTag::Dynamic : PoolTag::InvokeDynamic;
        index = findOrAdd(key(tag, std::to_string(bootstrap) + '\0' + name + '\0' + descriptor), [&] {
            // The 1 only passes entryOf's check; the bootstrap number, which may be 0, replaces
            // it.
            PoolEntry dynamic = entryOf(tag, 1, nameAndType(name, descriptor));
            dynamic.first = static_cast<std::uint16_t>(bootstrap);
            return dynamic;
        });
    } else {
        errorAt = 0;
        error = "expected what the operand names, as javap writes it: Field, Method, InterfaceMethod, String, class, "
                "int, float, long, double, MethodType, MethodHandle, InvokeDynamic or Dynamic";
        return false;
    }
    // Every branch that reaches here with index 0 failed to add an entry for lack of room.
    if (index == 0) {
        errorAt = 0;
        error = "the constant pool is full: no entry can be added";
        return false;
    }
    return true;
}
