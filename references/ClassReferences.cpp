/*
 * Walks the parsed tree of one class file and gathers every reference it makes into ClassReference
 * records, sorted by the first byte of each. ReferenceWalk's constructor does all the work in a
 * fixed order. It marks pool entries that other pool entries use, and reads the BootstrapMethods
 * raw attribute so call sites can reach their entries. It then walks every top-level node
 * recursively, and finally adds bootstrap entries no call site reached and pool entries nothing
 * used. Tree items are matched against a table keyed by item type and parent type, while code
 * bytes and raw attributes go to walkCodeReferences and RawAttributeReferences, which call back
 * into add, use and the add* helpers. The member being walked is kept as shared state, so each
 * reference records the field or method that holds it.
 */
#include "ClassReferences.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"
#include "Disassembler.hpp"
#include "NodeAccess.hpp"
#include "RawAttributeReferences.hpp"
#include "ReferenceRules.hpp"

#include <algorithm>
#include <array>
#include <cstring>

using T = ClassFileTokenTypes;

namespace {

// ---- What items of the tree refer to, by their type and their parent's ----

enum class ItemUse : std::uint8_t {
    ClassIndex,      // a Class entry (0 names nothing)
    DescriptorIndex, // a Utf8 descriptor: the classes in it
    SignatureIndex,  // a Utf8 generic signature: the classes in it
    Constant,        // a String, Integer, Float, Long or Double entry
    ElementConstant, // an annotation element's constant, by its tag
    EnclosingMember, // EnclosingMethod's NameAndType, a method of its class
};

// A rule matches a node by its own type and its parent's type, and a parentType of 0 matches any
// parent. findItemRule takes the first match in table order.
struct ItemRule {
    int type;
    int parentType;
    ItemUse use;
    ReferencePlace place;
};

// One item type may have several rules, one per parent. For example, TYPE counts only under
// FIELD_INFO, LOCAL_VARIABLE_TABLE_ENTRY, ANNOTATION and VALUE, and a TYPE under any other parent
// matches nothing.
constexpr ItemRule kItemRules[] = {
    {T::CLASS_INFO, T::THIS_CLASS, ItemUse::ClassIndex, ReferencePlace::ThisClass},
    {T::CLASS_INFO, T::THIS_INTERFACE, ItemUse::ClassIndex, ReferencePlace::ThisClass},
    {T::CLASS_INFO, T::EXTENDS, ItemUse::ClassIndex, ReferencePlace::SuperClass},
    {T::CLASS_INFO, T::IMPLEMENTS, ItemUse::ClassIndex, ReferencePlace::Interfaces},
    {T::TYPE, T::FIELD_INFO, ItemUse::DescriptorIndex, ReferencePlace::Descriptor},
    {T::SIGNATURE, T::METHOD_INFO, ItemUse::DescriptorIndex, ReferencePlace::Descriptor},
    {T::SIGNATURE_INDEX, T::ATTR_SIGNATURE, ItemUse::SignatureIndex, ReferencePlace::Signature},
    {T::EXCEPTION_CLASS, T::ATTR_EXCEPTIONS, ItemUse::ClassIndex, ReferencePlace::Exceptions},
    {T::CATCH_TYPE, T::EXCEPTION_INFO, ItemUse::ClassIndex, ReferencePlace::ExceptionTable},
    {T::ATTR_CONSTANT_VALUE, 0, ItemUse::Constant, ReferencePlace::ConstantValue},
    {T::INNER_CLASS_INFO, T::INNER_CLASS, ItemUse::ClassIndex, ReferencePlace::InnerClasses},
    {T::OUTER_CLASS_INFO, T::INNER_CLASS, ItemUse::ClassIndex, ReferencePlace::InnerClasses},
    {T::CLASS_INFO, T::ATTR_ENCLOSINGMETHOD, ItemUse::ClassIndex, ReferencePlace::EnclosingMethod},
    {T::METHOD_INFO, T::ATTR_ENCLOSINGMETHOD, ItemUse::EnclosingMember, ReferencePlace::EnclosingMethod},
    {T::TYPE, T::LOCAL_VARIABLE_TABLE_ENTRY, ItemUse::DescriptorIndex, ReferencePlace::LocalVariableTable},
    {T::TYPE, T::ANNOTATION, ItemUse::DescriptorIndex, ReferencePlace::Annotation},
    {T::TYPE, T::VALUE, ItemUse::DescriptorIndex, ReferencePlace::Annotation},       // an enum's type
    {T::CLASS_INDEX, T::VALUE, ItemUse::DescriptorIndex, ReferencePlace::Annotation}, // a class literal
    {T::VALUE_INDEX, T::VALUE, ItemUse::ElementConstant, ReferencePlace::Annotation},
};

// Whether any rule is about nodes of a type: most nodes are about nothing,
// and are passed over with one look.
const std::array<bool, 256>& typesWithRules()
{
    // Filled once, on the first call, from the rule table and indexed by the type's low byte.
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> types{};
        for (const ItemRule& rule : kItemRules)
            types[static_cast<std::size_t>(rule.type) & 0xff] = true;
        return types;
    }();
    return table;
}

const ItemRule* findItemRule(int type, int parentType)
{
    // Types outside 0..255 cannot index the table and have no rule. For the rest, the table turns
    // most nodes away before the linear scan below.
    if (type < 0 || type > 255 || !typesWithRules()[static_cast<std::size_t>(type)])
        return nullptr;
    for (const ItemRule& rule : kItemRules) {
        if (rule.type == type && (rule.parentType == 0 || rule.parentType == parentType))
            return &rule;
    }
    return nullptr;
}

// Indexed by the value of ReferencePlace, so the order must follow the enum's; the static_assert
// below checks only the count.
const char* const kPlaceNames[] = {
    "code",          "this class",      "super class",         "interfaces",         "descriptor",
    "Signature",     "Exceptions",      "exception table",     "ConstantValue",      "annotation",
    "BootstrapMethods", "InnerClasses", "EnclosingMethod",     "NestHost",           "NestMembers",
    "PermittedSubclasses", "LocalVariableTable", "LocalVariableTypeTable", "Record", "constant pool",
};

// A null node reads as type 0, so a missing pool entry or a top-level node's absent parent can be
// tested without a null check.
int typeOf(const RefAST& node) { return node ? node->getType() : 0; }

bool isMemberRefType(int type)
{
    return type == T::CONSTANT_FIELDREF || type == T::CONSTANT_METHODREF || type == T::CONSTANT_INTERFACEMETHODREF;
}

// ---- The walk ----

class ReferenceWalk {
public:
    // m_used is indexed by pool index and has one slot more than count(); use() drops any index
    // past its end.
    explicit ReferenceWalk(const RefAST& classRoot) : m_pool(classRoot), m_used(m_pool.count() + 1u, false)
    {
        // A class makes about as many references as its pool has entries;
        // growing the vector would copy them.
        m_refs.reserve(m_pool.count() + m_pool.count() / 2 + 16u);
        // The order matters. Internal uses must be marked before unused entries are listed, and
        // bootstrap entries must be read before the walk meets call sites. Unreached bootstraps
        // can only be known once the walk has set their reached flags.
        markPoolInternalUses();
        readBootstrapMethods(ClassNodes(classRoot).attributes);
        // The class root and its siblings are the top-level nodes, each walked with a null parent.
        for (RefAST node = classRoot; node; node = node->getNextSibling())
            walk(node, nullAST);
        addUnreachedBootstrapMethods();
        addUnusedPoolEntries(siblingOfType(classRoot, T::CONSTANT_POOL));
        // Sorted through their order, so that each reference moves once.
        std::vector<std::uint32_t> order(m_refs.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The stable sort keeps references with the same first byte in the order they were made.
        // For example, an invokedynamic at byte 40 adds its CallSite, then its bootstrap handle,
        // then its arguments, all starting at 40, and they stay in that order.
        std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            return m_refs[a].bytes.start < m_refs[b].bytes.start;
        });
        std::vector<ClassReference> sorted;
        sorted.reserve(m_refs.size());
        for (std::uint32_t i : order)
            sorted.push_back(std::move(m_refs[i]));
        m_refs = std::move(sorted);
    }

    std::vector<ClassReference> take() { return std::move(m_refs); }

    // The walk's parts are open to the reader of raw attributes.

    // Where the references being added stand.
    struct Site {
        ReferencePlace place;
        RefAST node;
        RefAST parent;
        ByteRange bytes;
        // Stays 0 except in the sites walkCode builds for instructions.
        std::uint32_t codeOffset = 0;
    };

    // Stamps each new reference with the member being walked. The returned reference lives in
    // m_refs, so it must be filled before the next add, which may reallocate the vector.
    ClassReference& add(ReferenceKind kind, const Site& site)
    {
        m_refs.emplace_back();
        ClassReference& ref = m_refs.back();
        ref.kind = kind;
        ref.place = site.place;
        ref.node = site.node;
        ref.parent = site.parent;
        ref.bytes = site.bytes;
        ref.codeOffset = site.codeOffset;
        ref.member = m_member;
        ref.memberIndex = m_memberIndex;
        return ref;
    }

    // An index read from the class file that lies past the pool is ignored rather than written.
    void use(std::uint32_t index)
    {
        if (index < m_used.size())
            m_used[index] = true;
    }

    // Gives null both for a missing entry and for an entry of another type.
    RefAST entryOf(std::uint32_t index, int type) const
    {
        const RefAST entry = m_pool.entry(index);
        return typeOf(entry) == type ? entry : nullAST;
    }

    bool utf8(std::uint32_t index, std::string& text) const { return m_pool.utf8At(index, text); }

    // Member references name their class, and method handles their member:
    // those entries are used by the pool itself.
    void markPoolInternalUses()
    {
        // Index 0 names no entry. Child 0 of a member reference is its Class index and child 1 of
        // a method handle is its member, so those entries are never listed as unused later.
        for (std::uint32_t i = 1; i < m_pool.count(); ++i) {
            const RefAST entry = m_pool.entry(i);
            if (isMemberRefType(typeOf(entry)))
                use(shortChild(entry, 0));
            else if (typeOf(entry) == T::CONSTANT_METHODHANDLE)
                use(shortChild(entry, 1));
        }
    }

    void addClassName(std::string name, const Site& site, std::uint16_t poolIndex)
    {
        // An array class is a use of its element class; an array of
        // primitives names no class.
        if (!name.empty() && name[0] == '[') {
            // For example, "[[Ljava/lang/String;" gives start 2, 'L' there and ';' last, so the
            // substring from 3 of length 16 is "java/lang/String". "[I" stops at 'I', and "[[["
            // finds no start.
            const std::size_t start = name.find_first_not_of('[');
            if (start == std::string::npos || name[start] != 'L' || name.back() != ';')
                return;
            name = name.substr(start + 1, name.size() - start - 2);
        }
        // Catches an empty input and "[L;", whose element name comes out empty.
        if (name.empty())
            return;
        ClassReference& ref = add(ReferenceKind::Class, site);
        ref.owner = std::move(name);
        ref.poolIndex = poolIndex;
    }

    void addClassEntry(std::uint32_t index, const Site& site)
    {
        std::string name;
        // A bad index or an entry that is not a readable Class adds nothing and leaves the entry
        // unmarked.
        if (!m_pool.classNameAt(index, name))
            return;
        use(index);
        addClassName(name, site, static_cast<std::uint16_t>(index));
    }

    void addClassesOf(const std::string& signature, const Site& site, std::uint16_t poolIndex)
    {
        // Each class in the text becomes its own reference with the same site and pool index. For
        // example, "(Ljava/lang/String;I)Ljava/util/List;" gives two Class references.
        for (const std::string& name : classesInSignature(signature))
            addClassName(name, site, poolIndex);
    }

    bool nameAndType(std::uint32_t index, std::string& name, std::string& descriptor) const
    {
        const RefAST entry = entryOf(index, T::CONSTANT_NAMEANDTYPE);
        // True only when both Utf8 texts read; on failure, name may already hold text.
        return entry && utf8(shortChild(entry, 0), name) && utf8(shortChild(entry, 1), descriptor);
    }

    void addMemberEntry(std::uint32_t index, const Site& site)
    {
        const RefAST entry = m_pool.entry(index);
        const int type = typeOf(entry);
        if (!isMemberRefType(type))
            return;
        std::string owner, name, descriptor;
        // An unreadable owner or NameAndType makes no reference and leaves the entry unmarked.
        if (!m_pool.classNameAt(shortChild(entry, 0), owner) || !nameAndType(shortChild(entry, 1), name, descriptor))
            return;
        use(index);
        // Methodref and InterfaceMethodref both become Method, and the kind does not keep them
        // apart.
        ClassReference& ref = add(type == T::CONSTANT_FIELDREF ? ReferenceKind::Field : ReferenceKind::Method, site);
        ref.owner = std::move(owner);
        ref.name = std::move(name);
        ref.descriptor = std::move(descriptor);
        ref.poolIndex = static_cast<std::uint16_t>(index);
    }

    void addCallSite(std::uint32_t index, const Site& site)
    {
        const RefAST entry = m_pool.entry(index);
        // Both InvokeDynamic and Dynamic entries have a bootstrap index as child 0 and a
        // NameAndType as child 1.
        if (typeOf(entry) != T::CONSTANT_INVOKEDYNAMIC && typeOf(entry) != T::CONSTANT_DYNAMIC)
            return;
        // Marked used even when its NameAndType cannot be read; its bootstrap is still followed
        // below.
        use(index);
        std::string name, descriptor;
        if (nameAndType(shortChild(entry, 1), name, descriptor)) {
            ClassReference& ref = add(ReferenceKind::CallSite, site);
            ref.name = std::move(name);
            ref.descriptor = std::move(descriptor);
            ref.poolIndex = static_cast<std::uint16_t>(index);
        }
        const std::uint16_t bootstrap = shortChild(entry, 0);
        // A bootstrap index past the attribute's entries, including a class with no
        // BootstrapMethods attribute, reaches nothing.
        if (bootstrap >= m_bootstraps.size() || m_bootstrapDepth > 8)
            return;
        // A bootstrap argument may be a dynamic constant with a bootstrap
        // method of its own; a cycle of them ends at the depth bound.
        ++m_bootstrapDepth;
        // Setting reached keeps addUnreachedBootstrapMethods from listing this entry again. The
        // handle and arguments take the call site's site, so they stand at the instruction's
        // bytes.
        Bootstrap& entryInAttribute = m_bootstraps[bootstrap];
        entryInAttribute.reached = true;
        addLoadable(entryInAttribute.handle, site);
        for (std::uint16_t argument : entryInAttribute.arguments)
            addLoadable(argument, site);
        --m_bootstrapDepth;
    }

    void addNumber(const std::string& text, const NumberValue& number, const Site& site, std::uint16_t poolIndex)
    {
        ClassReference& ref = add(ReferenceKind::Number, site);
        ref.value = text;
        ref.number = number;
        ref.poolIndex = poolIndex;
    }

    // The Utf8 itself is never marked used, since every Utf8 is listed as Text anyway. poolIndex
    // is the String entry for ldc and the Utf8 for an annotation string.
    void addString(std::uint32_t utf8Index, const Site& site, std::uint16_t poolIndex)
    {
        std::string text;
        if (!utf8(utf8Index, text))
            return;
        ClassReference& ref = add(ReferenceKind::String, site);
        ref.value = std::move(text);
        ref.poolIndex = poolIndex;
    }

    // A constant as ldc loads it, a ConstantValue or a bootstrap argument.
    void addLoadable(std::uint32_t index, const Site& site)
    {
        const RefAST entry = m_pool.entry(index);
        const auto poolIndex = static_cast<std::uint16_t>(index);
        NumberValue number;
        // The number cases break to the shared tail below, and every other case returns from
        // itself. Any other type, such as Utf8, NameAndType or a bad index, adds nothing and marks
        // nothing.
        switch (typeOf(entry)) {
        case T::CONSTANT_CLASS:
            addClassEntry(index, site);
            return;
        case T::CONSTANT_STRING:
            use(index);
            addString(shortChild(entry, 0), site, poolIndex);
            return;
        case T::CONSTANT_INTEGER:
            // The node class is chosen by the entry's token type; a reference dynamic_cast throws
            // std::bad_cast if they disagree.
            number.integer = dynamic_cast<const IntAST&>(*entry).getValue();
            break;
        case T::CONSTANT_LONG:
            number.integer = dynamic_cast<const LongAST&>(*entry).getValue();
            break;
        case T::CONSTANT_FLOAT:
            number.integral = false;
            number.real = dynamic_cast<const FloatAST&>(*entry).getValue();
            break;
        case T::CONSTANT_DOUBLE:
            number.integral = false;
            number.real = dynamic_cast<const DoubleAST&>(*entry).getValue();
            break;
        // Marks the handle, then reports its member through addMemberEntry, which marks that entry
        // too.
        case T::CONSTANT_METHODHANDLE:
            use(index);
            addMemberEntry(shortChild(entry, 1), site);
            return;
        case T::CONSTANT_METHODTYPE: {
            use(index);
            std::string descriptor;
            // A MethodType holds its descriptor index as the node's own value, not as a child.
            if (utf8(shortValueOf(entry), descriptor))
                addClassesOf(descriptor, site, poolIndex);
            return;
        }
        case T::CONSTANT_DYNAMIC:
            addCallSite(index, site);
            return;
        default:
            return;
        }
        use(index);
        // describe supplies the javap-style text, such as 123l for a long.
        addNumber(m_pool.describe(index), number, site, poolIndex);
    }

    void walkCode(const RefAST& codeBytes, const RefAST& codeAttribute)
    {
        // A CODE_BYTES node with no byte array walks nothing.
        const std::vector<unsigned char>* code = byteArrayValue(codeBytes);
        if (!code)
            return;
        const auto& codeNode = dynamic_cast<const ValueAST&>(*codeBytes);
        walkCodeReferences(*this, code->data(), code->size(), [&](const Instruction& in) {
            // Each instruction's site has the code bytes as its node, the Code attribute as its
            // parent, its own class-file range and its offset.
            return Site{ReferencePlace::Code, codeBytes, codeAttribute, classFileRange(codeNode, in), in.offset};
        });
    }

    void addImmediateNumber(std::int32_t value, const Site& site)
    {
        NumberValue number;
        number.integer = value;
        // An immediate operand has no pool entry, so its poolIndex is 0.
        addNumber(std::to_string(value), number, site, 0);
    }

    void addImpliedNumber(const ImpliedNumber& implied, const Site& site)
    {
        NumberValue number;
        number.integral = implied.integral;
        number.integer = implied.value;
        // Both fields take the value; integral tells which one readers use.
        number.real = implied.value;
        addNumber(implied.text, number, site, 0);
    }

    void applyItemRule(const ItemRule& rule, const RefAST& node, const RefAST& parent)
    {
        // Every item a rule matches is read as a two-byte pool index, and its site covers the
        // item's own bytes.
        const std::uint16_t index = shortValueOf(node);
        const Site site{rule.place, node, parent, dynamic_cast<const ValueAST&>(*node).byteRange()};
        std::string text;
        switch (rule.use) {
        case ItemUse::ClassIndex:
            addClassEntry(index, site);
            break;
        case ItemUse::DescriptorIndex:
        case ItemUse::SignatureIndex:
            if (utf8(index, text))
                addClassesOf(text, site, index);
            break;
        case ItemUse::Constant:
            addLoadable(index, site);
            break;
        case ItemUse::ElementConstant: {
            const RefAST entry = m_pool.entry(index);
            // A string element constant is a Utf8 itself, so it goes straight to addString. Other
            // tags name a loadable entry.
            if (typeOf(entry) == T::CONSTANT_UTF8)
                addString(index, site, index);
            else
                addLoadable(index, site);
            break;
        }
        case ItemUse::EnclosingMember: {
            std::string owner, name, descriptor;
            // The class comes from child 0 of the EnclosingMethod node. An unreadable class or
            // method index adds nothing.
            if (!m_pool.classNameAt(shortChild(parent, 0), owner) || !nameAndType(index, name, descriptor))
                break;
            ClassReference& ref = add(ReferenceKind::Method, site);
            ref.owner = std::move(owner);
            ref.name = std::move(name);
            ref.descriptor = std::move(descriptor);
            ref.poolIndex = index;
            break;
        }
        }
    }

    void walk(const RefAST& node, const RefAST& parent)
    {
        const int type = node->getType();
        const int parentType = typeOf(parent);
        // The whole pool subtree is skipped; its entries are reached only through the indexes that
        // name them.
        if (type == T::CONSTANT_POOL)
            return; // entries count only where they are used
        // Saved here and restored at the end, so nodes after a member do not inherit it.
        const RefAST outerMember = m_member;
        const int outerIndex = m_memberIndex;
        // Only a FIELD_INFO under FIELDS or a METHOD_INFO under METHODS opens a member, so
        // EnclosingMethod's METHOD_INFO does not. Members are numbered in walk order.
        if ((type == T::FIELD_INFO && parentType == T::FIELDS) || (type == T::METHOD_INFO && parentType == T::METHODS)) {
            m_member = node;
            m_memberIndex = m_memberCount++;
        }
        if (const ItemRule* rule = findItemRule(type, parentType))
            applyItemRule(*rule, node, parent);
        else if (type == T::CODE_BYTES)
            walkCode(node, parent);
        else if (type == T::ATTR_UNKNOWN)
            walkRawAttribute(node);
        // Children are walked whatever matched above, so a matched item's own subtree is still
        // searched.
        for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling())
            walk(child, node);
        m_member = outerMember;
        m_memberIndex = outerIndex;
    }

    // ---- Attributes kept as raw bytes ----

    using RawOrigin = RefAST;
    using Raw = RawAttributeReferences<ReferenceWalk>;

    // What the raw attributes' reader asks of the walk.
    Site rawIndexSite(const RawSite<ReferenceWalk>& s, std::uint32_t at) const
    {
        // A raw index is two bytes at `at` in the class file, and it has no tree parent.
        return Site{s.place, s.origin, nullAST, ByteRange{at, at + 2}};
    }
    void addClassesAt(std::uint32_t utf8Index, const Site& site)
    {
        std::string text;
        if (utf8(utf8Index, text))
            addClassesOf(text, site, static_cast<std::uint16_t>(utf8Index));
    }
    // Called by the raw reader while readBootstrapMethods runs, so entries keep the attribute's
    // order and index.
    void addBootstrap(Bootstrap&& entry) { m_bootstraps.push_back(std::move(entry)); }

    void walkRawAttribute(const RefAST& node)
    {
        const RefAST name = childOfType(node, T::UNKNOWN_ATTRIBUTE_NAME);
        const std::vector<unsigned char>* bytes = byteArrayValue(node);
        const std::string& text = name ? name->getText() : std::string();
        // A raw attribute with no name child or no byte array, or with a name no raw rule knows,
        // is skipped.
        const Raw::Rule* rule = name && bytes ? Raw::find(text.data(), text.size()) : nullptr;
        if (!rule)
            return;
        RawSite<ReferenceWalk> site{*this, InfoReader(bytes->data(), bytes->size()), node,
                     dynamic_cast<const ValueAST&>(*node).byteRange().start, rule->place};
        Raw::run(site, rule->read);
    }

    void readBootstrapMethods(const RefAST& attributes)
    {
        for (const AttributeNode& attribute : attributesUnder(attributes)) {
            // Only the first raw BootstrapMethods attribute is read. Its node is kept as the site
            // of entries no call site reaches.
            if (!attribute.raw || attribute.unknownName != "BootstrapMethods")
                continue;
            m_bootstrapNode = attribute.kind;
            RawSite<ReferenceWalk> site{*this, InfoReader(attribute.raw->data(), attribute.raw->size()), attribute.kind,
                         dynamic_cast<const ValueAST&>(*attribute.kind).byteRange().start,
                         ReferencePlace::BootstrapMethods};
            Raw::run(site, Raw::readBootstrapMethods);
            return;
        }
    }

    // Bootstrap methods that no instruction reaches are still uses of what
    // they name.
    void addUnreachedBootstrapMethods()
    {
        // Added at class level, after the walk has restored the member.
        m_member = nullAST;
        m_memberIndex = -1;
        for (std::size_t i = 0; i < m_bootstraps.size(); ++i) {
            if (m_bootstraps[i].reached)
                continue;
            const Bootstrap& entry = m_bootstraps[i];
            // Each unreached entry stands at its own bytes within the attribute.
            const Site site{ReferencePlace::BootstrapMethods, m_bootstrapNode, nullAST, entry.bytes};
            addLoadable(entry.handle, site);
            for (std::uint16_t argument : entry.arguments)
                addLoadable(argument, site);
        }
    }

    void addUnusedPoolEntries(const RefAST& poolNode)
    {
        // Pool entries belong to no member.
        m_member = nullAST;
        m_memberIndex = -1;
        for (std::uint32_t i = 1; i < m_pool.count(); ++i) {
            const RefAST entry = m_pool.entry(i);
            if (!entry)
                continue;
            const Site site{ReferencePlace::ConstantPool, entry, poolNode,
                            dynamic_cast<const ValueAST&>(*entry).byteRange()};
            const int type = entry->getType();
            // Every Utf8 is listed as Text whether used or not; only other entries are filtered by
            // m_used.
            if (type == T::CONSTANT_UTF8) {
                ClassReference& ref = add(ReferenceKind::Text, site);
                ref.value = entry->getText();
                ref.poolIndex = static_cast<std::uint16_t>(i);
                continue;
            }
            if (m_used[i])
                continue;
            // Dynamic entries reach addCallSite through addLoadable's CONSTANT_DYNAMIC case. Types
            // addLoadable does not know, such as NameAndType, add nothing.
            if (isMemberRefType(type))
                addMemberEntry(i, site);
            else if (type == T::CONSTANT_INVOKEDYNAMIC)
                addCallSite(i, site);
            else
                addLoadable(i, site);
        }
    }

    ConstantPoolView m_pool;
    std::vector<ClassReference> m_refs;
    std::vector<bool> m_used;
    std::vector<Bootstrap> m_bootstraps;
    RefAST m_bootstrapNode;
    // Nesting depth of bootstrap arguments being followed; addCallSite stops once it exceeds 8.
    int m_bootstrapDepth = 0;
    RefAST m_member;
    int m_memberIndex = -1;
    // Next member number, counted across fields and methods alike.
    int m_memberCount = 0;
};

} // namespace

// Ties the names' count to the enum's last value, ConstantPool.
static_assert(sizeof kPlaceNames / sizeof kPlaceNames[0] == static_cast<int>(ReferencePlace::ConstantPool) + 1,
              "a name for every place");

const char* placeName(ReferencePlace place)
{
    // place must be one of the enum's values, since the index is not checked.
    return kPlaceNames[static_cast<int>(place)];
}

std::vector<std::string> classesInSignature(const std::string& signature)
{
    // Each class once, in the order first named.
    class Names : public SignatureClassSink {
    public:
        void found(std::string_view name) override
        {
            // The linear search keeps the first occurrence of each name and the order in which
            // names first appear.
            if (std::find(list.begin(), list.end(), name) == list.end())
                list.emplace_back(name);
        }
        std::vector<std::string> list;
    } names;
    scanSignatureClasses(signature, names);
    return std::move(names.list);
}

std::vector<ClassReference> classReferences(const RefAST& classRoot)
{
    // Each call makes one walk, and the caller owns the resulting list.
    return ReferenceWalk(classRoot).take();
}
