#include "ClassChecks.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"
#include "Declarations.hpp"
#include "Disassembler.hpp"
#include "FormatNames.hpp"
#include "NodeAccess.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>

using T = ClassFileTokenTypes;

namespace {

enum Rule {
#define QUILLON_FORMAT_RULE(id, section, level, from, until, message) id,
#include "FormatRules.def"
#undef QUILLON_FORMAT_RULE
};

// Access flags as the class file spells them.
enum : std::uint16_t {
    kPublic = 0x0001, kPrivate = 0x0002, kProtected = 0x0004, kStatic = 0x0008, kFinal = 0x0010,
    kSuper = 0x0020, kSynchronized = 0x0020, kVolatile = 0x0040, kBridge = 0x0040, kTransient = 0x0080,
    kNative = 0x0100, kInterface = 0x0200, kAbstract = 0x0400, kStrict = 0x0800, kAnnotation = 0x2000,
    kEnum = 0x4000, kModule = 0x8000,
};
// The flags the JVM keeps of each; it ignores the other bits.
constexpr std::uint16_t kClassFlagsKept = 0x7631;
constexpr std::uint16_t kInnerClassFlagsKept = kClassFlagsKept | kPrivate | kProtected | kStatic;
constexpr std::uint16_t kFieldFlagsKept = 0x50df;
constexpr std::uint16_t kMethodFlagsKept = 0x1dff;

constexpr std::uint16_t kJava5 = 49, kJava6 = 50, kJava7 = 51, kJava8 = 52, kJava9 = 53, kJava11 = 55,
                        kJava16 = 60, kJava17 = 61;

// Every node of a parsed class is a ValueAST (ValueAST.hpp), so no
// dynamic_cast is needed, and this is asked for every item checked.
ByteRange rangeOf(const RefAST& node)
{
    return node ? static_cast<const ValueAST*>(node.get())->byteRange() : ByteRange{};
}

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value & 0xffffu);
    return text;
}

std::string hashIndex(unsigned index) { return "#" + std::to_string(index); }

bool moreThanOne(std::uint16_t flags, std::uint16_t bits)
{
    const unsigned set = flags & bits;
    return set != 0 && (set & (set - 1)) != 0;
}

bool illegalVisibility(std::uint16_t flags) { return moreThanOne(flags, kPublic | kPrivate | kProtected); }

// Which of public, private and protected are set together.
std::string visibilityCause(std::uint16_t flags)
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
const std::string kMemberPlaceholder = "\x01";
const std::string kInstructionPlaceholder = "\x02";
const std::string kPoolPlaceholder = "\x03";

class Checker {
public:
    explicit Checker(const RefAST& root) : m_root(root), m_pool(root), m_nodes(root)
    {
        if (RefAST version = siblingOfType(root, T::VERSION))
            m_major = shortValue(childOfType(version, T::MAJOR));
        // Every look-up goes through these: a RefAST copy per look-up costs
        // more than the checks themselves.
        m_types.assign(m_pool.count(), 0);
        m_entries.assign(m_pool.count(), nullptr);
        for (std::uint32_t index = 1; index < m_pool.count(); ++index) {
            const RefAST entry = m_pool.entry(index);
            m_entries[index] = entry.get();
            m_types[index] = entry ? entry->getType() : 0;
        }
        m_isInterface = m_nodes.header && m_nodes.header->getType() == T::THIS_INTERFACE;
        const std::uint16_t flags = shortValue(childOfType(m_nodes.header, T::ACCESS_FLAGS));
        m_isModule = m_major >= kJava9 && (flags & kModule);
    }

    std::vector<Problem> run()
    {
        if (!m_root)
            return {};
        checkPool();
        checkHeader();
        checkFields();
        checkMethods();
        checkClassAttributes();
        return std::move(m_problems);
    }

private:
    // ---- Reporting ------------------------------------------------------------

    bool applies(Rule rule) const
    {
        const FormatRule& row = formatRules()[rule];
        return (row.from == 0 || m_major >= row.from) && (row.until == 0 || m_major < row.until);
    }

    void report(Rule rule, ByteRange range, std::string item, std::string detail)
    {
        if (!applies(rule))
            return;
        m_problems.push_back(Problem{&formatRules()[rule], range, std::move(item), std::move(detail)});
    }

    // Items are named when a problem needs them: a member's declaration and
    // an instruction's text cost more than checking them. Checks report under
    // a placeholder, which this replaces, in the problems reported since
    // `mark`, by what `label` makes.
    template <class Label>
    void nameSince(std::size_t mark, const std::string& placeholder, const Label& label)
    {
        if (mark == m_problems.size())
            return;
        std::string text;
        for (std::size_t i = mark; i < m_problems.size(); ++i) {
            std::string& item = m_problems[i].item;
            if (item.compare(0, placeholder.size(), placeholder) != 0)
                continue;
            if (text.empty())
                text = label();
            item.replace(0, placeholder.size(), text);
        }
    }

    // The values of the first children of `node`, which must be ShortAST
    // nodes of the given types in that order (as the grammar makes them);
    // false when they are not.
    static bool readShorts(const antlr::AST* node, std::initializer_list<int> types, std::uint16_t* values)
    {
        const antlr::AST* child = node->getFirstChild().get();
        for (const int type : types) {
            if (!child || child->getType() != type)
                return false;
            *values++ = static_cast<const ShortAST*>(child)->getValue();
            child = child->getNextSibling().get();
        }
        return true;
    }

    // ---- The pool ----------------------------------------------------------------

    int typeAt(std::uint32_t index) const { return index < m_types.size() ? m_types[index] : 0; }

    bool isUtf8(std::uint32_t index) const { return typeAt(index) == T::CONSTANT_UTF8; }
    bool isClass(std::uint32_t index) const { return typeAt(index) == T::CONSTANT_CLASS; }

    // The text of a Utf8 entry, or "" (no copy: the node holds it).
    const std::string& utf8(std::uint32_t index) const
    {
        static const std::string none;
        if (typeAt(index) != T::CONSTANT_UTF8)
            return none;
        return static_cast<const StringAST*>(m_entries[index])->getValue();
    }

    // The value of a pool entry that is a ShortAST (Class, MethodType...).
    std::uint16_t entryShort(std::uint32_t index) const
    {
        const auto* value = index < m_entries.size() ? dynamic_cast<const ShortAST*>(m_entries[index]) : nullptr;
        return value ? value->getValue() : 0;
    }

    // The value of child `n` of a pool entry (a NameAndType's name and type).
    std::uint16_t entryChild(std::uint32_t index, int n) const
    {
        const antlr::AST* child = index < m_entries.size() && m_entries[index] ? m_entries[index]->getFirstChild().get() : nullptr;
        for (; child && n > 0; --n)
            child = child->getNextSibling().get();
        const auto* value = dynamic_cast<const ShortAST*>(child);
        return value ? value->getValue() : 0;
    }

    // The name a Class entry gives, or "" when it gives none.
    const std::string& className(std::uint32_t index) const
    {
        static const std::string none;
        return isClass(index) ? utf8(entryShort(index)) : none;
    }

    // Reports `node` (a ShortAST holding an index) unless the index names an
    // entry of `type`; true when it does.
    bool requireEntry(Rule rule, const RefAST& node, int type, const std::string& item)
    {
        return requireIndex(rule, shortValue(node), type, rangeOf(node), item);
    }

    bool requireIndex(Rule rule, std::uint32_t index, int type, ByteRange range, const std::string& item)
    {
        if (typeAt(index) == type)
            return true;
        report(rule, range, item, m_pool.wrongReference(index, type));
        return false;
    }

    std::string poolItem(std::uint32_t index) const { return "CONSTANT_POOL / " + hashIndex(index); }

    void checkPool()
    {
        const std::uint16_t count = m_pool.count();
        for (std::uint32_t index = 1; index < count; ++index) {
            if (m_types[index] == 0)
                continue;
            const std::size_t mark = m_problems.size();
            checkPoolEntry(index, m_pool.entry(index));
            nameSince(mark, kPoolPlaceholder, [&] { return poolItem(index); });
        }
    }

    void checkPoolEntry(std::uint32_t index, const RefAST& entry)
    {
        const std::string& item = kPoolPlaceholder;
        const ByteRange range = rangeOf(entry);
        const int type = entry->getType();
        switch (type) {
        case T::CONSTANT_UNICODE:
            report(PoolTagUnknown, range, item, "tag 2 (Unicode)");
            break;
        case T::CONSTANT_MODULE:
        case T::CONSTANT_PACKAGE:
            if (!m_isModule)
                report(PoolTagUnknown, range, item, type == T::CONSTANT_MODULE ? "tag 19 (Module)" : "tag 20 (Package)");
            break;
        case T::CONSTANT_LONG:
        case T::CONSTANT_DOUBLE:
            if (index + 1 >= m_pool.count())
                report(PoolWideLast, range, item, "the pool has " + std::to_string(m_pool.count()) + " slots");
            break;
        case T::CONSTANT_UTF8:
            if (!isLegalUtf8(entry->getText(), m_major))
                report(PoolUtf8, range, item, "");
            break;
        case T::CONSTANT_CLASS:
            if (requireEntry(PoolReference, entry, T::CONSTANT_UTF8, item)) {
                const std::string& name = utf8(shortValueOf(entry));
                if (!isLegalClassName(name, m_major))
                    report(PoolClassName, range, item, "\"" + name + "\"");
            }
            break;
        case T::CONSTANT_STRING:
            requireEntry(PoolReference, childAt(entry, 0), T::CONSTANT_UTF8, item);
            break;
        case T::CONSTANT_FIELDREF:
        case T::CONSTANT_METHODREF:
        case T::CONSTANT_INTERFACEMETHODREF:
            checkMemberRef(entry, item);
            break;
        case T::CONSTANT_NAMEANDTYPE:
            checkNameAndType(entry, item);
            break;
        case T::CONSTANT_METHODHANDLE:
            if (m_major < kJava7)
                report(PoolTagVersion, range, item, "MethodHandle in version " + std::to_string(m_major));
            checkMethodHandle(entry, item);
            break;
        case T::CONSTANT_METHODTYPE:
            if (m_major < kJava7)
                report(PoolTagVersion, range, item, "MethodType in version " + std::to_string(m_major));
            if (requireEntry(PoolReference, entry, T::CONSTANT_UTF8, item)) {
                const std::string& descriptor = utf8(shortValueOf(entry));
                if (methodDescriptorSlots("type", descriptor, m_major) < 0)
                    report(PoolMethodType, range, item, "\"" + descriptor + "\"");
            }
            break;
        case T::CONSTANT_DYNAMIC:
        case T::CONSTANT_INVOKEDYNAMIC: {
            const bool dynamic = type == T::CONSTANT_DYNAMIC;
            if (m_major < (dynamic ? kJava11 : kJava7))
                report(PoolTagVersion, range, item,
                       std::string(dynamic ? "Dynamic" : "InvokeDynamic") + " in version " + std::to_string(m_major));
            const RefAST bootstrap = childOfType(entry, T::BOOTSTRAP_METHOD_ATTR_INDEX);
            const int bootstrapIndex = shortValue(bootstrap);
            if (bootstrapIndex > m_maxBootstrapIndex) {
                m_maxBootstrapIndex = bootstrapIndex;
                m_maxBootstrapNode = bootstrap;
            }
            const RefAST nat = childOfType(entry, T::NAME_AND_TYPE_INDEX);
            if (requireEntry(PoolReference, nat, T::CONSTANT_NAMEANDTYPE, item)) {
                const std::string& descriptor = natDescriptor(shortValue(nat));
                const bool isMethod = !descriptor.empty() && descriptor[0] == '(';
                if (isMethod == dynamic)
                    report(PoolMemberKind, range, item, "descriptor \"" + descriptor + "\"");
            }
            break;
        }
        default:
            break;
        }
    }

    const std::string& natName(std::uint32_t nat) const { return utf8(entryChild(nat, 0)); }
    const std::string& natDescriptor(std::uint32_t nat) const { return utf8(entryChild(nat, 1)); }

    void checkMemberRef(const RefAST& entry, const std::string& item)
    {
        requireEntry(PoolReference, childOfType(entry, T::CLASS_INDEX), T::CONSTANT_CLASS, item);
        const RefAST natNode = childOfType(entry, T::NAME_AND_TYPE_INDEX);
        if (!requireEntry(PoolReference, natNode, T::CONSTANT_NAMEANDTYPE, item))
            return;
        const std::string& name = natName(shortValue(natNode));
        const std::string& descriptor = natDescriptor(shortValue(natNode));
        const bool isMethod = !descriptor.empty() && descriptor[0] == '(';
        if (isMethod == (entry->getType() == T::CONSTANT_FIELDREF))
            report(PoolMemberKind, rangeOf(entry), item, name + " \"" + descriptor + "\"");
        if (entry->getType() == T::CONSTANT_METHODREF && !name.empty() && name[0] == '<' && name != "<init>")
            report(PoolMethodrefSpecial, rangeOf(entry), item, "\"" + name + "\"");
    }

    void checkNameAndType(const RefAST& entry, const std::string& item)
    {
        const bool nameOk = requireEntry(PoolReference, childOfType(entry, T::NAME), T::CONSTANT_UTF8, item);
        const bool typeOk = requireEntry(PoolReference, childOfType(entry, T::TYPE), T::CONSTANT_UTF8, item);
        if (!nameOk || !typeOk)
            return;
        const std::string& name = utf8(shortValue(childOfType(entry, T::NAME)));
        const std::string& descriptor = utf8(shortValue(childOfType(entry, T::TYPE)));
        std::string wrong;
        if (name.empty() || descriptor.empty())
            wrong = "empty name or descriptor";
        else if (descriptor[0] == '(') {
            if (!isLegalMethodName(name, m_major))
                wrong = "illegal method name \"" + name + "\"";
            else if (methodDescriptorSlots(name, descriptor, m_major) < 0)
                wrong = "illegal method descriptor \"" + descriptor + "\" for " + name;
        } else if (!isLegalFieldName(name, m_major))
            wrong = "illegal field name \"" + name + "\"";
        else if (!isLegalFieldDescriptor(descriptor, m_major))
            wrong = "illegal field descriptor \"" + descriptor + "\"";
        if (!wrong.empty())
            report(PoolNameAndType, rangeOf(entry), item, wrong);
    }

    void checkMethodHandle(const RefAST& entry, const std::string& item)
    {
        const RefAST kindNode = childOfType(entry, T::REFERENCE_KIND);
        const RefAST refNode = childOfType(entry, T::REFERENCE_INDEX);
        const unsigned kind = shortValue(kindNode);
        const std::uint32_t ref = shortValue(refNode);
        if (ref == 0 || ref >= m_pool.count()) {
            report(PoolReference, rangeOf(refNode), item, m_pool.wrongReference(ref, T::CONSTANT_METHODREF));
            return;
        }
        const int target = typeAt(ref);
        bool fits = false;
        switch (kind) {
        case 1: case 2: case 3: case 4:
            fits = target == T::CONSTANT_FIELDREF;
            break;
        case 5: case 8:
            fits = target == T::CONSTANT_METHODREF;
            break;
        case 6: case 7:
            fits = target == T::CONSTANT_METHODREF || (m_major >= kJava8 && target == T::CONSTANT_INTERFACEMETHODREF);
            break;
        case 9:
            fits = target == T::CONSTANT_INTERFACEMETHODREF;
            break;
        default:
            report(PoolHandleKind, rangeOf(kindNode), item, "kind " + std::to_string(kind));
            return;
        }
        if (!fits) {
            const char* found = target ? ConstantPoolView::kindName(target) : "no entry";
            report(PoolHandleTarget, rangeOf(refNode), item,
                   "kind " + std::to_string(kind) + " refers to " + hashIndex(ref) + ", " + found);
            return;
        }
        if (kind < 5)
            return;
        // The member's own entry is checked where it stands; here only its name.
        const RefAST member = m_pool.entry(ref);
        const std::uint32_t nat = shortValue(childOfType(member, T::NAME_AND_TYPE_INDEX));
        if (typeAt(nat) != T::CONSTANT_NAMEANDTYPE || !isUtf8(entryChild(nat, 0)))
            return;
        const std::string& name = natName(nat);
        if ((kind == 8) != (name == "<init>"))
            report(PoolHandleName, rangeOf(entry), item, "kind " + std::to_string(kind) + " names \"" + name + "\"");
    }

    // ---- The class ------------------------------------------------------------------

    void checkHeader()
    {
        const RefAST header = m_nodes.header;
        if (!header)
            return;
        const RefAST flagsNode = childOfType(header, T::ACCESS_FLAGS);
        std::uint16_t flags = shortValue(flagsNode) & kClassFlagsKept;
        if ((flags & kInterface) && m_major < kJava6)
            flags |= kAbstract;
        const std::string classCause = classFlagsCause(flags);
        if (!classCause.empty())
            report(ClassFlags, rangeOf(flagsNode), "ACCESS_FLAGS", classCause + " (" + hex4(shortValue(flagsNode)) + ")");

        const RefAST thisNode = childOfType(header, T::CLASS_INFO);
        if (requireEntry(ThisClass, thisNode, T::CONSTANT_CLASS, "THIS_CLASS")) {
            m_className = className(shortValue(thisNode));
            if (!m_className.empty() && m_className[0] == '[')
                report(ThisClass, rangeOf(thisNode), "THIS_CLASS", "\"" + m_className + "\" is an array type");
        }

        const RefAST superNode = childOfType(childOfType(header, T::EXTENDS), T::CLASS_INFO);
        const std::uint16_t superIndex = shortValue(superNode);
        if (superIndex == 0) {
            if (m_className != "java/lang/Object" && !m_isModule)
                report(SuperClass, rangeOf(superNode), "EXTENDS", "0, but the class is not java/lang/Object");
        } else if (requireEntry(SuperClass, superNode, T::CONSTANT_CLASS, "EXTENDS")) {
            const std::string name = className(superIndex);
            if (!name.empty() && name[0] == '[')
                report(SuperClass, rangeOf(superNode), "EXTENDS", "\"" + name + "\" is an array type");
            else if (m_isInterface && name != "java/lang/Object")
                report(InterfaceSuper, rangeOf(superNode), "EXTENDS", "\"" + name + "\"");
        }

        std::set<std::string> seen;
        for (const RefAST& node : childrenOfType(childOfType(header, T::IMPLEMENTS), T::CLASS_INFO)) {
            const std::uint16_t index = shortValue(node);
            const std::string item = "IMPLEMENTS / " + m_pool.describe(index);
            if (!requireEntry(InterfaceEntry, node, T::CONSTANT_CLASS, item))
                continue;
            const std::string name = className(index);
            if (!name.empty() && name[0] == '[')
                report(InterfaceEntry, rangeOf(node), item, "\"" + name + "\" is an array type");
            else if (!seen.insert(name).second)
                report(InterfaceTwice, rangeOf(node), item, "\"" + name + "\"");
        }
    }

    // What makes the class's flags illegal, or "".
    std::string classFlagsCause(std::uint16_t flags) const
    {
        const bool isInterface = flags & kInterface;
        const bool isAbstract = flags & kAbstract;
        if (isAbstract && (flags & kFinal))
            return "abstract and final both set";
        if (isInterface && !isAbstract)
            return "an interface without abstract";
        if (isInterface && m_major >= kJava5 && (flags & kSuper))
            return "an interface with super";
        if (isInterface && m_major >= kJava5 && (flags & kEnum))
            return "an interface with enum";
        if (!isInterface && m_major >= kJava5 && (flags & kAnnotation))
            return "annotation without interface";
        return "";
    }

    // ---- Fields ----------------------------------------------------------------------

    void checkFields()
    {
        std::set<std::pair<std::string, std::string>> seen;
        for (const RefAST& info : childrenOfType(m_nodes.fields, T::FIELD_INFO)) {
            const std::size_t mark = m_problems.size();
            const std::string item = kMemberPlaceholder;
            const RefAST flagsNode = childOfType(info, T::ACCESS_FLAGS);
            const std::uint16_t flags = shortValue(flagsNode) & kFieldFlagsKept;
            const std::string fieldCause = fieldFlagsCause(flags);
            if (!fieldCause.empty())
                report(FieldFlags, rangeOf(flagsNode), item, fieldCause + " (" + hex4(flags) + ")");

            const RefAST nameNode = childOfType(info, T::NAME);
            const RefAST typeNode = childOfType(info, T::TYPE);
            std::string name, descriptor;
            const bool nameOk = requireEntry(FieldName, nameNode, T::CONSTANT_UTF8, item);
            if (nameOk) {
                name = utf8(shortValue(nameNode));
                if (!isLegalFieldName(name, m_major))
                    report(FieldName, rangeOf(nameNode), item, "\"" + name + "\"");
            }
            const bool typeOk = requireEntry(FieldDescriptor, typeNode, T::CONSTANT_UTF8, item);
            if (typeOk) {
                descriptor = utf8(shortValue(typeNode));
                if (!isLegalFieldDescriptor(descriptor, m_major))
                    report(FieldDescriptor, rangeOf(typeNode), item, "\"" + descriptor + "\"");
            }
            checkFieldAttributes(info, item, (flags & kStatic) != 0, typeOk ? descriptor : std::string());
            if (nameOk && typeOk && !seen.insert({name, descriptor}).second)
                report(FieldTwice, rangeOf(info), item, name + " " + descriptor);
            nameSince(mark, kMemberPlaceholder, [&] { return "FIELDS / " + fieldDeclaration(info, m_pool); });
        }
    }

    // What makes a field's flags illegal, or "".
    std::string fieldFlagsCause(std::uint16_t flags) const
    {
        if (m_isInterface) {
            const std::uint16_t required = kPublic | kStatic | kFinal;
            if ((flags & required) != required)
                return "an interface's field not public static final";
            if (flags & (kPrivate | kProtected))
                return std::string("an interface's field ") + ((flags & kPrivate) ? "private" : "protected");
            if (flags & (kVolatile | kTransient))
                return std::string("an interface's field ") + ((flags & kVolatile) ? "volatile" : "transient");
            if (m_major >= kJava5 && (flags & kEnum))
                return "an interface's field enum";
            return "";
        }
        if (illegalVisibility(flags))
            return visibilityCause(flags);
        if ((flags & kFinal) && (flags & kVolatile))
            return "final and volatile both set";
        return "";
    }

    void checkFieldAttributes(const RefAST& info, const std::string& owner, bool isStatic, const std::string& descriptor)
    {
        OnceOnly once;
        for (const AttributeNode& attribute : attributesUnder(childOfType(info, T::FIELD_ATTRIBUTES))) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = owner + " / " + name;
            checkDeclaredLength(attribute, item);
            if (name == "ConstantValue" && isStatic) {
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                checkConstantValue(attribute, item, descriptor);
            } else if (m_major >= kJava5) {
                checkCommonAttribute(attribute, name, item, once, {"RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations",
                                                                   "RuntimeVisibleTypeAnnotations",
                                                                   "RuntimeInvisibleTypeAnnotations"});
            }
        }
    }

    void checkConstantValue(const AttributeNode& attribute, const std::string& item, const std::string& descriptor)
    {
        const RefAST valueNode = attribute.kind;
        const std::uint32_t index = attribute.raw ? 0 : shortValue(valueNode);
        if (attribute.raw || descriptor.empty())
            return;
        if (index == 0 || index >= m_pool.count()) {
            report(ConstantValueKind, rangeOf(valueNode), item, m_pool.wrongReference(index, T::CONSTANT_INTEGER));
            return;
        }
        const int type = typeAt(index);
        int expected = 0;
        switch (descriptor[0]) {
        case 'J': expected = T::CONSTANT_LONG; break;
        case 'F': expected = T::CONSTANT_FLOAT; break;
        case 'D': expected = T::CONSTANT_DOUBLE; break;
        case 'B': case 'C': case 'S': case 'Z': case 'I': expected = T::CONSTANT_INTEGER; break;
        case 'L':
            if (descriptor == "Ljava/lang/String;")
                expected = T::CONSTANT_STRING;
            break;
        default: break;
        }
        if (expected == 0 || type != expected) {
            const char* found = type ? ConstantPoolView::kindName(type) : "no entry";
            report(ConstantValueKind, rangeOf(valueNode), item,
                   hashIndex(index) + " is " + found + " for a field of type " + descriptor);
        }
    }

    // Signature and the attributes of `onceOnly` (each at most once), from
    // version 49 on; the attributes the JVM reads the same way on fields,
    // methods and the class.
    void checkCommonAttribute(const AttributeNode& attribute, const std::string& name, const std::string& item,
                              OnceOnly& once, std::initializer_list<const char*> onceOnly)
    {
        if (name == "Signature") {
            if (once.seen(name))
                report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
            if (!attribute.raw && declaredLength(attribute) == 2)
                requireEntry(AttributeIndex, childOfType(attribute.kind, T::SIGNATURE_INDEX), T::CONSTANT_UTF8, item);
            return;
        }
        for (const char* each : onceOnly) {
            if (name == each && once.seen(name))
                report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
        }
    }

    std::uint32_t declaredLength(const AttributeNode& attribute) const
    {
        const auto* length = dynamic_cast<const IntAST*>(attribute.lengthNode.get());
        return length ? static_cast<std::uint32_t>(length->getValue()) : 0;
    }

    // The grammar reads the attributes it knows by their structure, not by
    // their stated length; the JVM reads by the length, so the two must agree.
    void checkDeclaredLength(const AttributeNode& attribute, const std::string& item)
    {
        if (attribute.raw)
            return;
        const ByteRange range = rangeOf(attribute.lengthNode);
        const std::uint32_t contents = range.size() >= 6 ? range.size() - 6 : 0;
        if (declaredLength(attribute) != contents)
            report(AttributeLength, ByteRange{range.start + 2, range.start + 6}, item,
                   "length " + std::to_string(declaredLength(attribute)) + ", contents " + std::to_string(contents));
    }

    // ---- Methods -----------------------------------------------------------------------

    void checkMethods()
    {
        std::set<std::pair<std::string, std::string>> seen;
        for (const RefAST& info : childrenOfType(m_nodes.methods, T::METHOD_INFO)) {
            const std::size_t mark = m_problems.size();
            const std::string item = kMemberPlaceholder;
            const RefAST flagsNode = childOfType(info, T::ACCESS_FLAGS);
            const RefAST nameNode = childOfType(info, T::NAME);
            const RefAST typeNode = childOfType(info, T::SIGNATURE);
            std::uint16_t flags = shortValue(flagsNode);

            std::string name, descriptor;
            const bool nameOk = requireEntry(MethodName, nameNode, T::CONSTANT_UTF8, item);
            if (nameOk) {
                name = utf8(shortValue(nameNode));
                if (!isLegalMethodName(name, m_major))
                    report(MethodName, rangeOf(nameNode), item, "\"" + name + "\"");
            }
            const bool typeOk = requireEntry(MethodDescriptor, typeNode, T::CONSTANT_UTF8, item);
            if (typeOk)
                descriptor = utf8(shortValue(typeNode));

            if (name == "<clinit>") {
                if (m_major < kJava7)
                    flags = kStatic;
                else if (flags & kStatic)
                    flags &= kStatic | (m_major < kJava17 ? kStrict : 0);
                else
                    report(ClinitNotStatic, rangeOf(flagsNode), item, hex4(flags));
            } else if (nameOk) {
                checkMethodFlags(flags, name, rangeOf(flagsNode), item);
            }
            if (name == "<init>" && m_isInterface)
                report(InitInInterface, rangeOf(nameNode), item, "");

            int argumentSlots = -1;
            if (typeOk && nameOk) {
                const int slots = methodDescriptorSlots(name, descriptor, m_major);
                if (slots < 0)
                    report(MethodDescriptor, rangeOf(typeNode), item, "\"" + descriptor + "\" for " + name);
                else {
                    argumentSlots = slots + ((flags & kStatic) ? 0 : 1);
                    if (argumentSlots > 255)
                        report(MethodArguments, rangeOf(typeNode), item, std::to_string(argumentSlots) + " slots");
                }
            }
            checkMethodAttributes(info, item, static_cast<std::uint16_t>(flags & kMethodFlagsKept), argumentSlots);
            if (nameOk && typeOk && !seen.insert({name, descriptor}).second)
                report(MethodTwice, rangeOf(info), item, name + descriptor);
            nameSince(mark, kMemberPlaceholder,
                      [&] { return "METHODS / " + methodDeclaration(info, m_pool, m_isInterface); });
        }
    }

    void checkMethodFlags(std::uint16_t flags, const std::string& name, ByteRange range, const std::string& item)
    {
        const bool isPublic = flags & kPublic, isPrivate = flags & kPrivate, isProtected = flags & kProtected;
        const bool isStatic = flags & kStatic, isFinal = flags & kFinal, isNative = flags & kNative;
        const bool isAbstract = flags & kAbstract, isStrict = flags & kStrict;
        const bool isSynchronized = flags & kSynchronized, isBridge = flags & kBridge;
        const bool strictCounts = m_major < kJava17;
        // The first flag of `names` that is set, in its order.
        auto firstSet = [](std::initializer_list<std::pair<bool, const char*>> names) -> std::string {
            for (const auto& [set, word] : names)
                if (set)
                    return word;
            return "";
        };
        std::string cause;
        Rule rule = MethodFlags;
        if (m_isInterface) {
            if (m_major >= kJava8) {
                rule = InterfaceMethodFlags;
                if (isPublic == isPrivate)
                    cause = isPublic ? "public and private both set" : "neither public nor private";
                else if (const std::string set = firstSet({{isProtected, "protected"}, {isFinal, "final"},
                                                           {isNative, "native"}, {isSynchronized, "synchronized"}});
                         !set.empty())
                    cause = "an interface's method " + set;
                else if (isAbstract && (isPrivate || isStatic || (strictCounts && isStrict)))
                    cause = "abstract and " + firstSet({{isPrivate, "private"}, {isStatic, "static"}, {isStrict, "strict"}}) +
                            " both set";
            } else if (m_major >= kJava5) {
                rule = InterfaceMethodFlags49;
                if (!isPublic || !isAbstract)
                    cause = "an interface's method not public abstract";
                else if (const std::string set = firstSet({{isPrivate, "private"}, {isProtected, "protected"},
                                                           {isStatic, "static"}, {isFinal, "final"},
                                                           {isSynchronized, "synchronized"}, {isNative, "native"},
                                                           {isStrict, "strict"}});
                         !set.empty())
                    cause = "an interface's method " + set;
            } else {
                rule = InterfaceMethodFlagsOld;
                if (!isPublic || !isAbstract)
                    cause = "an interface's method not public abstract";
                else if (const std::string set = firstSet({{isStatic, "static"}, {isFinal, "final"}, {isNative, "native"}});
                         !set.empty())
                    cause = "an interface's method " + set;
            }
        } else if (illegalVisibility(flags)) {
            cause = visibilityCause(flags);
        } else if (name == "<init>") {
            const std::string set = firstSet({{isStatic, "static"}, {isFinal, "final"}, {isSynchronized, "synchronized"},
                                              {isNative, "native"}, {isAbstract, "abstract"},
                                              {m_major >= kJava5 && isBridge, "bridge"}});
            if (!set.empty())
                cause = "<init> " + set;
        } else if (isAbstract) {
            const std::string set =
                firstSet({{isFinal, "final"}, {isNative, "native"}, {isPrivate, "private"}, {isStatic, "static"},
                          {m_major >= kJava5 && isSynchronized, "synchronized"},
                          {m_major >= kJava5 && strictCounts && isStrict, "strict"}});
            if (!set.empty())
                cause = "abstract and " + set + " both set";
        }
        if (!cause.empty())
            report(rule, range, item, cause + " (" + hex4(flags) + ")");
    }

    void checkMethodAttributes(const RefAST& info, const std::string& owner, std::uint16_t flags, int argumentSlots)
    {
        OnceOnly once;
        bool hasCode = false;
        for (const AttributeNode& attribute : attributesUnder(childOfType(info, T::METHOD_ATTRIBUTES))) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = owner + " / " + name;
            checkDeclaredLength(attribute, item);
            if (name == "Code" && attribute.kind && attribute.kind->getType() == T::ATTR_CODE) {
                hasCode = true;
                if (flags & (kNative | kAbstract))
                    report(CodePresence, rangeOf(attribute.lengthNode), item, "code in a native or abstract method");
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                checkCode(attribute.kind, item, argumentSlots);
            } else if (name == "Exceptions") {
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                for (const RefAST& each : childrenOfType(attribute.kind, T::EXCEPTION_CLASS))
                    requireEntry(AttributeIndex, each, T::CONSTANT_CLASS, item);
            } else if (name == "MethodParameters") {
                if (once.seen(name))
                    report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
                const std::uint32_t expected = attribute.raw && !attribute.raw->empty() ? 1 + 4u * (*attribute.raw)[0] : 1;
                if (attribute.raw && attribute.raw->size() != expected)
                    report(AttributeLength, rangeOf(attribute.lengthNode), item,
                           "length " + std::to_string(attribute.raw->size()) + ", its count needs " + std::to_string(expected));
            } else if (m_major >= kJava5) {
                checkCommonAttribute(attribute, name, item, once,
                                     {"RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations",
                                      "RuntimeVisibleParameterAnnotations", "RuntimeInvisibleParameterAnnotations",
                                      "AnnotationDefault", "RuntimeVisibleTypeAnnotations",
                                      "RuntimeInvisibleTypeAnnotations"});
            }
        }
        if (!hasCode && !(flags & (kNative | kAbstract)))
            report(CodePresence, rangeOf(info), owner, "no Code attribute");
    }

    // ---- Code ---------------------------------------------------------------------------

    void checkCode(const RefAST& code, const std::string& owner, int argumentSlots)
    {
        const std::uint16_t maxLocals = shortValue(childOfType(code, T::MAXLOCALS));
        const RefAST codeNode = childOfType(code, T::CODE_BYTES);
        const std::vector<unsigned char>* bytes = byteArrayValue(codeNode);
        const std::uint32_t codeLength = bytes ? static_cast<std::uint32_t>(bytes->size()) : 0;
        const ByteRange codeRange = rangeOf(codeNode);
        if (argumentSlots >= 0 && argumentSlots > maxLocals)
            report(CodeMaxLocals, rangeOf(childOfType(code, T::MAXLOCALS)), owner,
                   "max_locals " + std::to_string(maxLocals) + ", parameters " + std::to_string(argumentSlots));
        if (codeLength == 0 || codeLength > 65535) {
            const ByteRange lengthRange{codeRange.start >= 4 ? codeRange.start - 4 : 0, codeRange.start};
            report(CodeLength, lengthRange, owner, std::to_string(codeLength));
        }

        const RefAST handlers = childOfType(code, T::ATTR_EXCEPTIONS);
        const std::vector<RefAST> entries = childrenOfType(handlers, T::EXCEPTION_INFO);
        for (const RefAST& entry : entries) {
            const std::uint16_t start = shortValue(childOfType(entry, T::START_PC));
            const std::uint16_t end = shortValue(childOfType(entry, T::END_PC));
            const std::uint16_t handler = shortValue(childOfType(entry, T::HANDLER_PC));
            const std::string item = owner + " / EXCEPTION_TABLE";
            if (!(start < end && end <= codeLength))
                report(ExceptionRange, rangeOf(entry), item,
                       "range [" + std::to_string(start) + ", " + std::to_string(end) + ") in code of length " +
                           std::to_string(codeLength));
            else if (handler >= codeLength)
                report(ExceptionRange, rangeOf(entry), item,
                       "handler " + std::to_string(handler) + " in code of length " + std::to_string(codeLength));
            const RefAST catchType = childOfType(entry, T::CATCH_TYPE);
            if (shortValue(catchType) != 0)
                requireEntry(AttributeIndex, catchType, T::CONSTANT_CLASS, item);
        }

        OnceOnly once;
        LocalVariableKeys keys;
        for (const AttributeNode& attribute : attributesUnder(childOfType(code, T::DEBUG_ATTRIBUTES))) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = owner + " / " + name;
            checkDeclaredLength(attribute, item);
            if (name == "LineNumberTable") {
                for (const antlr::AST* line = attribute.kind->getFirstChild().get(); line;
                     line = line->getNextSibling().get()) {
                    std::uint16_t pc = 0;
                    if (line->getType() == T::LINE_NUMBER_ENTRY && readShorts(line, {T::START_PC}, &pc) && pc >= codeLength)
                        report(LineNumberPc, static_cast<const ValueAST*>(line->getFirstChild().get())->byteRange(), item,
                               "start_pc " + std::to_string(pc));
                }
            } else if (name == "LocalVariableTable" && !attribute.raw) {
                for (const antlr::AST* entry = attribute.kind->getFirstChild().get(); entry;
                     entry = entry->getNextSibling().get()) {
                    std::uint16_t v[5] = {};
                    if (entry->getType() != T::LOCAL_VARIABLE_TABLE_ENTRY ||
                        !readShorts(entry, {T::START_PC, T::LENGTH, T::NAME, T::TYPE, T::INDEX}, v))
                        continue;
                    const ByteRange range = static_cast<const ValueAST*>(entry)->byteRange();
                    const LocalVariableKey key{v[0], v[1], v[2], v[4]};
                    checkLocalVariable(key.start, key.length, key.name, v[3], key.slot, codeLength, maxLocals, false, range,
                                       item);
                    keys.variables.push_back({key, range});
                }
            } else if (name == "LocalVariableTypeTable" && attribute.raw && m_major >= kJava5) {
                checkLocalVariableTypes(attribute, codeLength, maxLocals, item, keys);
            } else if (name == "StackMapTable" && m_major >= kJava6 && once.seen(name)) {
                report(AttributeTwice, rangeOf(attribute.lengthNode), item, name);
            }
        }

        checkLocalVariableKeys(keys, owner);
        if (bytes && codeLength > 0)
            checkInstructions(*bytes, codeNode, entries, maxLocals, owner);
    }

    void checkLocalVariable(std::uint32_t start, std::uint32_t length, std::uint32_t nameIndex, std::uint32_t typeIndex,
                            std::uint32_t slot, std::uint32_t codeLength, std::uint16_t maxLocals, bool typeTable,
                            ByteRange range, const std::string& item)
    {
        std::string wrong;
        if (start >= codeLength)
            wrong = "start_pc " + std::to_string(start) + " in code of length " + std::to_string(codeLength);
        else if (start + length > codeLength)
            wrong = "range ends at " + std::to_string(start + length) + " past the code";
        else if (!isUtf8(nameIndex))
            wrong = "name: " + m_pool.wrongReference(nameIndex, T::CONSTANT_UTF8);
        else if (!isUtf8(typeIndex))
            wrong = "descriptor: " + m_pool.wrongReference(typeIndex, T::CONSTANT_UTF8);
        else if (!isLegalFieldName(utf8(nameIndex), m_major))
            wrong = "name \"" + utf8(nameIndex) + "\"";
        else if (!typeTable && !isLegalFieldDescriptor(utf8(typeIndex), m_major))
            wrong = "descriptor \"" + utf8(typeIndex) + "\"";
        else {
            const std::string descriptor = utf8(typeIndex);
            const std::uint32_t extra = !typeTable && (descriptor == "J" || descriptor == "D") ? 1 : 0;
            if (slot + extra >= maxLocals)
                wrong = "slot " + std::to_string(slot) + " with max_locals " + std::to_string(maxLocals);
        }
        if (!wrong.empty())
            report(LocalVariable, range, item, wrong);
    }

    // What the JVM matches the entries of LocalVariableTable and
    // LocalVariableTypeTable by: the name by its index, not its text.
    struct LocalVariableKey {
        std::uint32_t start, length, name, slot;
        bool operator<(const LocalVariableKey& other) const
        {
            return std::tie(start, length, name, slot) < std::tie(other.start, other.length, other.name, other.slot);
        }
    };
    struct KeyedEntry {
        LocalVariableKey key;
        ByteRange range;
        bool operator<(const KeyedEntry& other) const { return key < other.key; }
    };
    struct LocalVariableKeys {
        std::vector<KeyedEntry> variables, types;
    };

    // Checked only when the method has LocalVariableTable entries at all.
    void checkLocalVariableKeys(LocalVariableKeys& keys, const std::string& owner)
    {
        if (keys.variables.empty())
            return;
        const std::string variables = owner + " / LocalVariableTable";
        const std::string types = owner + " / LocalVariableTypeTable";
        // Sorted, so that equal keys stand together and are found by halves.
        std::stable_sort(keys.variables.begin(), keys.variables.end());
        for (std::size_t i = 1; i < keys.variables.size(); ++i) {
            const KeyedEntry& entry = keys.variables[i];
            if (!(keys.variables[i - 1].key < entry.key) && m_major >= kJava5)
                report(LocalVariableMatch, entry.range, variables, "local " + std::to_string(entry.key.slot) + " listed twice");
        }
        std::vector<bool> typed(keys.variables.size(), false);
        for (const KeyedEntry& entry : keys.types) {
            const auto found = std::lower_bound(keys.variables.begin(), keys.variables.end(), entry);
            const std::size_t at = static_cast<std::size_t>(found - keys.variables.begin());
            if (found == keys.variables.end() || entry.key < found->key)
                report(LocalVariableMatch, entry.range, types,
                       "local " + std::to_string(entry.key.slot) + " has no LocalVariableTable entry");
            else if (typed[at])
                report(LocalVariableMatch, entry.range, types, "local " + std::to_string(entry.key.slot) + " typed twice");
            else
                typed[at] = true;
        }
    }

    void checkLocalVariableTypes(const AttributeNode& attribute, std::uint32_t codeLength, std::uint16_t maxLocals,
                                 const std::string& item, LocalVariableKeys& keys)
    {
        RawReader in(*attribute.raw);
        const std::uint32_t count = in.u2();
        if (attribute.raw->size() != 2 + 10ull * count) {
            report(AttributeLength, rangeOf(attribute.lengthNode), item,
                   "length " + std::to_string(attribute.raw->size()) + ", its count needs " + std::to_string(2 + 10ull * count));
            return;
        }
        const std::uint32_t base = rangeOf(attribute.kind).start;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            const std::uint32_t start = in.u2(), length = in.u2(), name = in.u2(), type = in.u2(), slot = in.u2();
            checkLocalVariable(start, length, name, type, slot, codeLength, maxLocals, true, ByteRange{at, at + 10}, item);
            keys.types.push_back({LocalVariableKey{start, length, name, slot}, ByteRange{at, at + 10}});
        }
    }

    // The static constraints on the instructions of one code array.
    void checkInstructions(const std::vector<unsigned char>& code, const RefAST& codeNode,
                           const std::vector<RefAST>& handlers, std::uint16_t maxLocals, const std::string& owner)
    {
        const auto* codeValue = dynamic_cast<const ValueAST*>(codeNode.get());
        const std::uint32_t base = rangeOf(codeNode).start;
        std::vector<Instruction> instructions;
        instructions.reserve(code.size() / 2);
        std::vector<bool> starts(code.size() + 1, false);
        CodeReader reader(code.data(), code.size());
        Instruction instruction;
        while (reader.next(instruction)) {
            starts[instruction.offset] = true;
            instructions.push_back(std::move(instruction));
        }
        if (reader.faulted()) {
            const std::uint32_t at = base + reader.fault().offset;
            report(CodeDecoding, ByteRange{at, at + 1}, owner + " / " + std::to_string(reader.fault().offset),
                   reader.fault().text());
            return;
        }
        starts[code.size()] = true;
        for (const Instruction& each : instructions) {
            const std::size_t mark = m_problems.size();
            checkInstruction(each, code, starts, maxLocals, classFileRange(*codeValue, each), kInstructionPlaceholder);
            nameSince(mark, kInstructionPlaceholder,
                      [&] { return owner + " / " + std::to_string(each.offset) + ": " + each.mnemonic(); });
        }

        for (const RefAST& entry : handlers) {
            const std::uint32_t start = shortValue(childOfType(entry, T::START_PC));
            const std::uint32_t end = shortValue(childOfType(entry, T::END_PC));
            const std::uint32_t handler = shortValue(childOfType(entry, T::HANDLER_PC));
            if (!(start < end && end <= code.size() && handler < code.size()))
                continue; // a format problem already
            std::string wrong;
            if (!starts[start])
                wrong = "start_pc " + std::to_string(start);
            else if (!starts[end])
                wrong = "end_pc " + std::to_string(end);
            else if (!starts[handler])
                wrong = "handler_pc " + std::to_string(handler);
            if (!wrong.empty())
                report(HandlerBoundary, rangeOf(entry), owner + " / EXCEPTION_TABLE", wrong + " is inside an instruction");
        }
    }

    void checkInstruction(const Instruction& in, const std::vector<unsigned char>& code, const std::vector<bool>& starts,
                          std::uint16_t maxLocals, ByteRange range, const std::string& item)
    {
        const std::uint8_t op = in.opcode;
        if (op == 0xca || op >= 0xfe) {
            report(CodeDecoding, range, item, "reserved opcode");
            return;
        }
        const OperandLayout layout = in.info->layout;
        auto target = [&](std::uint32_t offset) {
            if (!starts[offset])
                report(BranchTarget, range, item, "target " + std::to_string(offset) + " is inside an instruction");
        };
        if (layout == OperandLayout::Branch || layout == OperandLayout::WideBranch)
            target(in.target);
        if (layout == OperandLayout::TableSwitch || layout == OperandLayout::LookupSwitch) {
            target(in.target);
            for (const SwitchCase& each : in.cases)
                target(each.target);
            for (std::uint32_t at = in.offset + 1; at % 4 != 0; ++at) {
                if (code[at] != 0) {
                    report(SwitchPadding, range, item, "padding byte at " + std::to_string(at));
                    break;
                }
            }
            if (layout == OperandLayout::LookupSwitch) {
                for (std::size_t i = 1; i < in.cases.size(); ++i) {
                    if (in.cases[i - 1].match >= in.cases[i].match) {
                        report(LookupswitchOrder, range, item,
                               std::to_string(in.cases[i - 1].match) + " before " + std::to_string(in.cases[i].match));
                        break;
                    }
                }
            }
        }
        checkLocalIndex(in, maxLocals, range, item);
        checkPoolOperand(in, code, range, item);
    }

    void checkLocalIndex(const Instruction& in, std::uint16_t maxLocals, ByteRange range, const std::string& item)
    {
        const std::uint8_t op = in.opcode;
        std::uint32_t local = 0;
        bool wide = false; // long and double take two slots
        if (in.info->layout == OperandLayout::Local || in.info->layout == OperandLayout::LocalIncrement) {
            local = in.local;
            wide = op == 0x16 || op == 0x18 || op == 0x37 || op == 0x39;
        } else if (op >= 0x1a && op <= 0x2d) { // iload_0 ... aload_3
            local = (op - 0x1a) % 4;
            wide = (op >= 0x1e && op <= 0x21) || (op >= 0x26 && op <= 0x29);
        } else if (op >= 0x3b && op <= 0x4e) { // istore_0 ... astore_3
            local = (op - 0x3b) % 4;
            wide = (op >= 0x3f && op <= 0x42) || (op >= 0x47 && op <= 0x4a);
        } else {
            return;
        }
        if (local + (wide ? 1 : 0) >= maxLocals)
            report(LocalIndex, range, item, "local " + std::to_string(local) + " with max_locals " + std::to_string(maxLocals));
    }

    void checkPoolOperand(const Instruction& in, const std::vector<unsigned char>& code, ByteRange range,
                          const std::string& item)
    {
        const std::uint8_t op = in.opcode;
        const std::uint32_t index = in.poolIndex;
        const int type = typeAt(index);
        auto wrongKind = [&](const char* expected) {
            const char* found = type ? ConstantPoolView::kindName(type) : nullptr;
            report(OperandKind, range, item,
                   hashIndex(index) + (found ? std::string(" is ") + found : " is no entry") + ", expected " + expected);
        };
        switch (op) {
        case 0x12: // ldc
        case 0x13: // ldc_w
        {
            const bool fits = type == T::CONSTANT_INTEGER || type == T::CONSTANT_FLOAT || type == T::CONSTANT_STRING ||
                              (type == T::CONSTANT_CLASS && m_major >= kJava5) ||
                              ((type == T::CONSTANT_METHODTYPE || type == T::CONSTANT_METHODHANDLE) && m_major >= kJava7) ||
                              (type == T::CONSTANT_DYNAMIC && m_major >= kJava11 && !isWideDynamic(index));
            if (!fits)
                wrongKind("a constant of one slot");
            return;
        }
        case 0x14: // ldc2_w
            if (!(type == T::CONSTANT_LONG || type == T::CONSTANT_DOUBLE ||
                  (type == T::CONSTANT_DYNAMIC && m_major >= kJava11 && isWideDynamic(index))))
                wrongKind("Long or Double");
            return;
        case 0xb2: case 0xb3: case 0xb4: case 0xb5:
            if (type != T::CONSTANT_FIELDREF)
                wrongKind("Fieldref");
            return;
        case 0xb6: // invokevirtual
        case 0xb7: // invokespecial
        case 0xb8: // invokestatic
        case 0xb9: // invokeinterface
        {
            bool fits = op == 0xb9 ? type == T::CONSTANT_INTERFACEMETHODREF : type == T::CONSTANT_METHODREF;
            if (!fits && (op == 0xb7 || op == 0xb8))
                fits = m_major >= kJava8 && type == T::CONSTANT_INTERFACEMETHODREF;
            if (!fits) {
                wrongKind(op == 0xb9 ? "InterfaceMethodref" : "Methodref");
                return;
            }
            const std::uint32_t nat = entryChild(index, 1);
            if (typeAt(nat) != T::CONSTANT_NAMEANDTYPE)
                return;
            const std::string& name = natName(nat);
            if (!name.empty() && name[0] == '<' && !(op == 0xb7 && name == "<init>"))
                report(InternalMethodCall, range, item, "\"" + name + "\"");
            if (op == 0xb9) {
                const std::uint8_t count = code[in.offset + 3];
                const int slots = methodDescriptorSlots("m", natDescriptor(nat), m_major);
                if (code[in.offset + 4] != 0)
                    report(InvokeOperandBytes, range, item, "fourth operand byte " + std::to_string(code[in.offset + 4]));
                else if (slots >= 0 && count != slots + 1)
                    report(InvokeOperandBytes, range, item,
                           "count " + std::to_string(count) + ", the arguments take " + std::to_string(slots + 1));
            }
            return;
        }
        case 0xba: // invokedynamic
            if (type != T::CONSTANT_INVOKEDYNAMIC)
                wrongKind("InvokeDynamic");
            else if (code[in.offset + 3] != 0 || code[in.offset + 4] != 0)
                report(InvokeOperandBytes, range, item, "third and fourth operand bytes not 0");
            return;
        case 0xbb: // new
        case 0xbd: // anewarray
        case 0xc0: // checkcast
        case 0xc1: // instanceof
        case 0xc5: // multianewarray
        {
            if (type != T::CONSTANT_CLASS) {
                wrongKind("Class");
                return;
            }
            const std::string name = className(index);
            std::size_t dimensions = 0;
            while (dimensions < name.size() && name[dimensions] == '[')
                ++dimensions;
            if (op == 0xbb && dimensions > 0)
                report(ArrayClassOperand, range, item, "new of \"" + name + "\"");
            else if (op == 0xbd && dimensions >= 255)
                report(ArrayClassOperand, range, item, "anewarray of \"" + name + "\"");
            else if (op == 0xc5 && (in.value < 1 || static_cast<std::size_t>(in.value) > dimensions))
                report(ArrayClassOperand, range, item,
                       std::to_string(in.value) + " dimensions of \"" + name + "\"");
            return;
        }
        default:
            return;
        }
    }

    // A Dynamic entry whose type is long or double (loaded by ldc2_w).
    bool isWideDynamic(std::uint32_t index) const
    {
        const std::uint32_t nat = entryChild(index, 1);
        const std::string& descriptor = natDescriptor(nat);
        return descriptor == "J" || descriptor == "D";
    }

    // ---- The class's attributes ----------------------------------------------------------

    void checkClassAttributes()
    {
        OnceOnly once;
        const AttributeNode* innerClasses = nullptr;
        const AttributeNode* enclosing = nullptr;
        bool bootstrapSeen = false;
        bool nestHost = false, nestMembers = false;
        const std::uint16_t classFlags = shortValue(childOfType(m_nodes.header, T::ACCESS_FLAGS)) & kClassFlagsKept;
        const std::vector<AttributeNode> attributes = attributesUnder(m_nodes.attributes);
        for (const AttributeNode& attribute : attributes) {
            const std::string name = attributeName(attribute.kind);
            const std::string item = "ATTRIBUTES / " + name;
            const ByteRange whole = rangeOf(attribute.lengthNode);
            checkDeclaredLength(attribute, item);
            auto twice = [&] {
                if (once.seen(name))
                    report(AttributeTwice, whole, item, name);
            };
            if (name == "SourceFile") {
                if (attribute.raw)
                    report(AttributeLength, whole, item, "SourceFile length " + std::to_string(declaredLength(attribute)) + ", expected 2");
                twice();
                if (!attribute.raw)
                    requireEntry(AttributeIndex, attribute.kind, T::CONSTANT_UTF8, item);
            } else if (name == "SourceDebugExtension") {
                twice();
            } else if (name == "InnerClasses") {
                twice();
                if (!innerClasses && !attribute.raw)
                    innerClasses = &attribute;
            } else if (m_major < kJava5) {
                continue;
            } else if (name == "EnclosingMethod") {
                twice();
                if (!attribute.raw && declaredLength(attribute) == 4)
                    checkEnclosingMethod(attribute, item);
                if (!enclosing)
                    enclosing = &attribute;
            } else if (name == "BootstrapMethods" && m_major >= kJava7) {
                twice();
                bootstrapSeen = true;
                if (attribute.raw)
                    checkBootstrapMethods(attribute, item);
            } else if (name == "Signature" || name == "RuntimeVisibleAnnotations" || name == "RuntimeInvisibleAnnotations" ||
                       name == "RuntimeVisibleTypeAnnotations" || name == "RuntimeInvisibleTypeAnnotations") {
                checkCommonAttribute(attribute, name, item, once,
                                     {"RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations",
                                      "RuntimeVisibleTypeAnnotations", "RuntimeInvisibleTypeAnnotations"});
            } else if (m_major < kJava11) {
                continue;
            } else if (name == "NestMembers" || name == "NestHost") {
                twice();
                const bool members = name == "NestMembers";
                if (members ? nestHost : nestMembers)
                    report(NestConflict, whole, item, "");
                (members ? nestMembers : nestHost) = true;
                if (attribute.raw)
                    checkClassList(attribute, item, members);
            } else if (name == "Record" && m_major >= kJava16) {
                twice();
                if (attribute.raw)
                    checkRecord(attribute, item);
            } else if (name == "PermittedSubclasses" && m_major >= kJava17) {
                twice();
                if (classFlags & kFinal)
                    report(PermittedInFinal, whole, item, "");
                if (attribute.raw)
                    checkClassList(attribute, item, true);
            }
        }
        if (innerClasses || enclosing)
            checkInnerClasses(innerClasses);
        if (m_maxBootstrapIndex >= 0) {
            if (!bootstrapSeen)
                report(PoolBootstrapMissing, rangeOf(m_maxBootstrapNode), "ATTRIBUTES", "");
            else if (m_bootstrapCount >= 0 && m_maxBootstrapIndex >= m_bootstrapCount)
                report(PoolBootstrapIndex, rangeOf(m_maxBootstrapNode), "CONSTANT_POOL",
                       "index " + std::to_string(m_maxBootstrapIndex) + " with " + std::to_string(m_bootstrapCount) +
                           " bootstrap methods");
        }
    }

    void checkEnclosingMethod(const AttributeNode& attribute, const std::string& item)
    {
        const RefAST classNode = childOfType(attribute.kind, T::CLASS_INFO);
        const RefAST methodNode = childOfType(attribute.kind, T::METHOD_INFO);
        if (shortValue(classNode) == 0)
            report(EnclosingMethodEntry, rangeOf(classNode), item, "");
        else
            requireEntry(AttributeIndex, classNode, T::CONSTANT_CLASS, item);
        if (shortValue(methodNode) != 0)
            requireEntry(AttributeIndex, methodNode, T::CONSTANT_NAMEANDTYPE, item);
    }

    // NestMembers, PermittedSubclasses (a count and Class entries) and
    // NestHost (one Class entry).
    void checkClassList(const AttributeNode& attribute, const std::string& item, bool counted)
    {
        const std::vector<unsigned char>& raw = *attribute.raw;
        RawReader in(raw);
        const std::uint32_t count = counted ? in.u2() : 1;
        const std::uint64_t expected = counted ? 2 + 2ull * count : 2;
        if (raw.size() != expected) {
            report(AttributeLength, rangeOf(attribute.lengthNode), item,
                   "length " + std::to_string(raw.size()) + ", expected " + std::to_string(expected));
            return;
        }
        const std::uint32_t base = rangeOf(attribute.kind).start;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            requireIndex(AttributeIndex, in.u2(), T::CONSTANT_CLASS, ByteRange{at, at + 2}, item);
        }
    }

    void checkBootstrapMethods(const AttributeNode& attribute, const std::string& item)
    {
        const std::vector<unsigned char>& raw = *attribute.raw;
        const ByteRange whole = rangeOf(attribute.lengthNode);
        const std::uint32_t base = rangeOf(attribute.kind).start;
        if (raw.size() < 2) {
            report(AttributeLength, whole, item, "length " + std::to_string(raw.size()));
            return;
        }
        RawReader in(raw);
        const std::uint32_t count = in.u2();
        m_bootstrapCount = static_cast<int>(count);
        // The JVM copies the attribute into one array of u2: two per entry,
        // then the rest; an entry whose arguments would run past it fails.
        const std::uint64_t operands = 2ull * count + (raw.size() - 2) / 2;
        std::uint64_t fill = 2ull * count;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            const std::uint32_t handle = in.u2();
            const std::uint32_t arguments = in.u2();
            if (in.isShort()) {
                report(AttributeLength, whole, item, "entry " + std::to_string(i) + " runs past the attribute");
                return;
            }
            requireIndex(BootstrapEntry, handle, T::CONSTANT_METHODHANDLE, ByteRange{at, at + 2}, item);
            if (fill + 1 + arguments >= operands) {
                report(AttributeLength, whole, item, "entry " + std::to_string(i) + " runs past the attribute");
                return;
            }
            fill += 2 + arguments;
            for (std::uint32_t k = 0; k < arguments; ++k) {
                const std::uint32_t argumentAt = base + static_cast<std::uint32_t>(in.at());
                const std::uint32_t argument = in.u2();
                if (in.isShort()) {
                    report(AttributeLength, whole, item, "entry " + std::to_string(i) + " runs past the attribute");
                    return;
                }
                const int type = typeAt(argument);
                const bool loadable = type == T::CONSTANT_INTEGER || type == T::CONSTANT_FLOAT || type == T::CONSTANT_LONG ||
                                      type == T::CONSTANT_DOUBLE || type == T::CONSTANT_CLASS || type == T::CONSTANT_STRING ||
                                      type == T::CONSTANT_METHODHANDLE || type == T::CONSTANT_METHODTYPE ||
                                      type == T::CONSTANT_DYNAMIC;
                if (!loadable)
                    report(BootstrapEntry, ByteRange{argumentAt, argumentAt + 2}, item,
                           "argument " + hashIndex(argument) + " is " + (type ? ConstantPoolView::kindName(type) : "no entry"));
            }
        }
        if (in.at() != raw.size())
            report(AttributeLength, whole, item,
                   "entries end at " + std::to_string(in.at()) + " of " + std::to_string(raw.size()) + " bytes");
    }

    void checkRecord(const AttributeNode& attribute, const std::string& item)
    {
        const std::vector<unsigned char>& raw = *attribute.raw;
        const std::uint32_t base = rangeOf(attribute.kind).start;
        RawReader in(raw);
        const std::uint32_t count = in.u2();
        for (std::uint32_t i = 0; i < count && !in.isShort(); ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(in.at());
            const std::uint32_t name = in.u2();
            const std::uint32_t descriptor = in.u2();
            const std::uint32_t attributes = in.u2();
            if (in.isShort())
                break;
            const std::string component = item + " / " + std::to_string(i);
            if (requireIndex(AttributeIndex, name, T::CONSTANT_UTF8, ByteRange{at, at + 2}, component) &&
                !isLegalFieldName(utf8(name), m_major))
                report(RecordComponent, ByteRange{at, at + 2}, component, "name \"" + utf8(name) + "\"");
            if (requireIndex(AttributeIndex, descriptor, T::CONSTANT_UTF8, ByteRange{at + 2, at + 4}, component) &&
                !isLegalFieldDescriptor(utf8(descriptor), m_major))
                report(RecordComponent, ByteRange{at + 2, at + 4}, component, "descriptor \"" + utf8(descriptor) + "\"");
            OnceOnly once;
            for (std::uint32_t k = 0; k < attributes && !in.isShort(); ++k) {
                const std::uint32_t attributeAt = base + static_cast<std::uint32_t>(in.at());
                const std::uint32_t nameIndex = in.u2();
                const std::uint32_t length = in.u4();
                if (in.isShort())
                    break;
                const ByteRange range{attributeAt, attributeAt + 6};
                if (!requireIndex(AttributeIndex, nameIndex, T::CONSTANT_UTF8, range, component)) {
                    in.skip(length);
                    continue;
                }
                const std::string attributeName = utf8(nameIndex);
                if (attributeName == "Signature") {
                    if (once.seen(attributeName))
                        report(AttributeTwice, range, component, attributeName);
                    if (length != 2)
                        report(AttributeLength, range, component, "Signature length " + std::to_string(length) + ", expected 2");
                    else {
                        const std::uint32_t signatureAt = base + static_cast<std::uint32_t>(in.at());
                        requireIndex(AttributeIndex, in.u2(), T::CONSTANT_UTF8, ByteRange{signatureAt, signatureAt + 2}, component);
                        continue;
                    }
                } else if ((attributeName == "RuntimeVisibleAnnotations" || attributeName == "RuntimeInvisibleAnnotations" ||
                            attributeName == "RuntimeVisibleTypeAnnotations" ||
                            attributeName == "RuntimeInvisibleTypeAnnotations") &&
                           once.seen(attributeName)) {
                    report(AttributeTwice, range, component, attributeName);
                }
                in.skip(length);
            }
        }
        if (in.isShort() || in.at() != raw.size())
            report(AttributeLength, rangeOf(attribute.lengthNode), item,
                   in.isShort() ? "components run past the attribute"
                                : "components end at " + std::to_string(in.at()) + " of " + std::to_string(raw.size()) + " bytes");
    }

    void checkInnerClasses(const AttributeNode* attribute)
    {
        if (!attribute)
            return;
        const std::string item = "ATTRIBUTES / InnerClasses";
        struct Entry {
            std::uint16_t inner, outer, name, flags;
        };
        std::vector<Entry> entries;
        for (const RefAST& node : childrenOfType(attribute->kind, T::INNER_CLASS)) {
            const RefAST innerNode = childOfType(node, T::INNER_CLASS_INFO);
            const RefAST outerNode = childOfType(node, T::OUTER_CLASS_INFO);
            const RefAST nameNode = childOfType(node, T::INNER_CLASS_NAME);
            const RefAST flagsNode = childOfType(node, T::INNER_ACCESS_FLAGS);
            const Entry entry{shortValue(innerNode), shortValue(outerNode), shortValue(nameNode), shortValue(flagsNode)};
            entries.push_back(entry);
            const std::string entryItem = item + " / " + m_pool.describe(entry.inner);
            requireEntry(AttributeIndex, innerNode, T::CONSTANT_CLASS, entryItem);
            if (entry.outer != 0 && requireEntry(AttributeIndex, outerNode, T::CONSTANT_CLASS, entryItem)) {
                const std::string outer = className(entry.outer);
                if (!outer.empty() && outer[0] == '[')
                    report(InnerClassEntry, rangeOf(outerNode), entryItem, "outer class \"" + outer + "\" is an array type");
            }
            if (entry.name != 0)
                requireEntry(AttributeIndex, nameNode, T::CONSTANT_UTF8, entryItem);
            if (entry.inner == entry.outer)
                report(InnerClassEntry, rangeOf(node), entryItem, "inner and outer class are both " + hashIndex(entry.inner));
            std::uint16_t flags = entry.flags & (kInnerClassFlagsKept | (m_major >= kJava9 ? kModule : 0));
            if ((flags & kInterface) && m_major < kJava6)
                flags |= kAbstract;
            const std::string cause = (flags & kModule) ? std::string() : classFlagsCause(flags);
            if (!cause.empty())
                report(InnerClassEntry, rangeOf(flagsNode), entryItem, "flags " + cause + " (" + hex4(entry.flags) + ")");
        }
        if (m_major >= kJava5)
            checkInnerClassDuplicates(entries, *attribute, item);
    }

    // The JVM looks for an entry listed twice only until it meets an inner
    // class that is its own outer class (through the chain of entries) or
    // one inner class listed twice; then it drops the attribute silently.
    template <class Entry>
    void checkInnerClassDuplicates(const std::vector<Entry>& entries, const AttributeNode& attribute, const std::string& item)
    {
        auto sameClass = [&](std::uint16_t a, std::uint16_t b) { return className(a) == className(b); };
        auto outerOf = [&](std::uint16_t inner) -> int {
            if (inner == 0)
                return -1;
            for (const Entry& each : entries) {
                if (sameClass(each.inner, inner))
                    return each.outer;
            }
            return -1;
        };
        auto circular = [&](const Entry& start) {
            int slow = start.inner;
            int fast = start.outer;
            for (std::size_t steps = 0; fast != -1 && fast != 0 && steps <= 2 * entries.size() + 2; ++steps) {
                if (slow != 0 && sameClass(static_cast<std::uint16_t>(slow), static_cast<std::uint16_t>(fast)))
                    return true;
                fast = outerOf(static_cast<std::uint16_t>(fast));
                if (fast == -1)
                    return false;
                fast = outerOf(static_cast<std::uint16_t>(fast));
                if (fast == -1)
                    return false;
                slow = outerOf(static_cast<std::uint16_t>(slow));
            }
            return false;
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (circular(entries[i]))
                return;
            for (std::size_t k = i + 1; k < entries.size(); ++k) {
                const Entry& a = entries[i];
                const Entry& b = entries[k];
                if (a.inner == b.inner && a.outer == b.outer && a.name == b.name && a.flags == b.flags) {
                    report(InnerClassTwice, rangeOf(attribute.lengthNode), item, "entries " + std::to_string(i) + " and " +
                                                                                     std::to_string(k));
                    return;
                }
                if (a.inner == b.inner)
                    return;
            }
        }
    }

    RefAST m_root;
    ConstantPoolView m_pool;
    std::vector<int> m_types;                 // of each pool entry, 0 for none
    std::vector<const antlr::AST*> m_entries; // held by m_pool
    ClassNodes m_nodes;
    std::uint16_t m_major = 0;
    bool m_isInterface = false;
    bool m_isModule = false;
    std::string m_className;
    int m_maxBootstrapIndex = -1;
    RefAST m_maxBootstrapNode;
    int m_bootstrapCount = -1;
    std::vector<Problem> m_problems;
};

} // namespace

const std::vector<FormatRule>& formatRules()
{
    static const std::vector<FormatRule> rules = {
#define QUILLON_FORMAT_RULE(id, section, level, from, until, message) \
    {#id, section, ProblemLevel::level, from, until, message},
#include "FormatRules.def"
#undef QUILLON_FORMAT_RULE
    };
    return rules;
}

const FormatRule* findFormatRule(const std::string& id)
{
    for (const FormatRule& rule : formatRules())
        if (id == rule.id)
            return &rule;
    return nullptr;
}

std::string Problem::text() const
{
    // With a detail that names the cause, the rule's list of the cases it
    // covers (its message's closing parenthesis) is left out.
    std::string line = rule->message;
    if (!detail.empty()) {
        const std::size_t open = line.rfind(" (");
        if (open != std::string::npos && line.back() == ')')
            line.erase(open);
        line += ": " + detail;
    }
    if (*rule->section)
        line += std::string(" (JVMS \xc2\xa7") + rule->section + ")";
    return line;
}

const char* Problem::levelName() const
{
    switch (rule->level) {
    case ProblemLevel::Format: return "format";
    case ProblemLevel::Code: return "code";
    case ProblemLevel::Unresolved: return "unresolved";
    case ProblemLevel::Path: return "path";
    }
    return "?";
}

std::vector<Problem> checkClass(const RefAST& classRoot)
{
    return Checker(classRoot).run();
}
