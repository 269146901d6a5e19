/*
 * Rebuilds a class file's constant pool from the CONSTANT_POOL node of a parsed tree as a vector
 * indexed exactly like the file, and turns its entries into javap-style text. The constructor
 * fills the vector and the this_class index once; after that, every look-up first goes through
 * entry or wrongReference, which bound the index against the vector before anything is
 * dereferenced. Descriptions are built bottom-up: entryText switches on the node type and calls
 * refText, classText, nameAndTypeText and checkedName, and each returns a Text whose ok flag stops
 * the chain at the first bad reference and carries that message outward unchanged.
 */
#include "ConstantPoolView.hpp"

#include "ClassFileTokenTypes.hpp"
#include "NodeAccess.hpp"
#include "JavapText.hpp"

#include <string>

using T = ClassFileTokenTypes;

// A description, or the text of what is wrong when ok is false.
struct ConstantPoolView::Text {
    // Holds either the description or the failure message; callers pass it outward as is, so the
    // first failure found is the one shown.
    std::string text;
    bool ok = true;
};

namespace {

// Formats an index the way javap writes it, e.g. 7 becomes "#7".
std::string hash(std::uint32_t index) { return "#" + std::to_string(index); }

// REF_getField ... REF_invokeInterface, by reference kind 1 to 9.
const char* referenceKindName(std::uint16_t kind)
{
    // Slot 0 is null so a reference kind can index the array directly.
    static const char* const names[] = {nullptr, "REF_getField", "REF_getStatic", "REF_putField",
                                        "REF_putStatic", "REF_invokeVirtual", "REF_invokeStatic",
                                        "REF_invokeSpecial", "REF_newInvokeSpecial", "REF_invokeInterface"};
    // Kind 0 and anything above 9 give null, which entryText turns into a "expected 1 to 9"
    // message.
    return kind >= 1 && kind <= 9 ? names[kind] : nullptr;
}

// The kind's word in javap -c's operand comments.
const char* instructionKindName(int type)
{
    // Differs from kindName for the numeric and member kinds ("int", "Field", "Method"); any kind
    // not listed here, such as Unicode, Module or Package, falls back to kindName's word.
    switch (type) {
    case T::CONSTANT_UTF8: return "Utf8";
    case T::CONSTANT_INTEGER: return "int";
    case T::CONSTANT_FLOAT: return "float";
    case T::CONSTANT_LONG: return "long";
    case T::CONSTANT_DOUBLE: return "double";
    case T::CONSTANT_CLASS: return "class";
    case T::CONSTANT_STRING: return "String";
    case T::CONSTANT_FIELDREF: return "Field";
    case T::CONSTANT_METHODREF: return "Method";
    case T::CONSTANT_INTERFACEMETHODREF: return "InterfaceMethod";
    case T::CONSTANT_METHODHANDLE: return "MethodHandle";
    case T::CONSTANT_METHODTYPE: return "MethodType";
    case T::CONSTANT_INVOKEDYNAMIC: return "InvokeDynamic";
    case T::CONSTANT_DYNAMIC: return "Dynamic";
    case T::CONSTANT_NAMEANDTYPE: return "NameAndType";
    default: return ConstantPoolView::kindName(type);
    }
}

bool isMemberRef(int type)
{
    // All three store a class index in child 0 and a NameAndType index in child 1; refText and
    // instructionComment rely on that layout.
    return type == T::CONSTANT_FIELDREF || type == T::CONSTANT_METHODREF || type == T::CONSTANT_INTERFACEMETHODREF;
}

} // namespace

ConstantPoolView::ConstantPoolView(const RefAST& classRoot)
{
    // Walks the top-level siblings; a tree with no CONSTANT_POOL leaves m_entries empty and
    // m_count 0, so every index then reads as past the end.
    for (RefAST node = classRoot; node; node = node->getNextSibling()) {
        const int type = node->getType();
        if (type == T::CONSTANT_POOL) {
            // Taken as the file states it; bounds checks use m_entries.size(), and m_count only
            // appears in wrongReference's message.
            m_count = shortValueOf(node);
            // The null at slot 0 keeps vector positions equal to pool indexes, since the pool
            // counts from 1.
            m_entries.push_back(nullAST);
            // A CONSTANT_CONTINUED child is the second slot of a Long or Double and is stored as
            // null, e.g. a Long at #13 leaves m_entries[14] null.
            for (RefAST entry = node->getFirstChild(); entry; entry = entry->getNextSibling())
                m_entries.push_back(entry->getType() == T::CONSTANT_CONTINUED ? nullAST : entry);
        } else if (type == T::THIS_CLASS || type == T::THIS_INTERFACE) {
            // Child 1 of the header holds the class index; any other node type there leaves
            // m_thisClassIndex at 0.
            const RefAST thisClass = childAt(node, 1);
            if (thisClass && thisClass->getType() == T::CLASS_INFO)
                m_thisClassIndex = shortValueOf(thisClass);
        }
    }
    // Needs the filled pool, so it runs after the loop; if the index does not resolve, classNameAt
    // leaves m_thisClass empty.
    classNameAt(m_thisClassIndex, m_thisClass);
}

RefAST ConstantPoolView::entry(std::uint32_t index) const
{
    // Slot 0 and continued slots already hold null, so one bounds test covers all three kinds of
    // non-entry.
    return index < m_entries.size() ? m_entries[index] : nullAST;
}

const char* ConstantPoolView::kindName(int type)
{
    switch (type) {
    case T::CONSTANT_UTF8: return "Utf8";
    case T::CONSTANT_UNICODE: return "Unicode";
    case T::CONSTANT_INTEGER: return "Integer";
    case T::CONSTANT_FLOAT: return "Float";
    case T::CONSTANT_LONG: return "Long";
    case T::CONSTANT_DOUBLE: return "Double";
    case T::CONSTANT_CLASS: return "Class";
    case T::CONSTANT_STRING: return "String";
    case T::CONSTANT_FIELDREF: return "Fieldref";
    case T::CONSTANT_METHODREF: return "Methodref";
    case T::CONSTANT_INTERFACEMETHODREF: return "InterfaceMethodref";
    case T::CONSTANT_NAMEANDTYPE: return "NameAndType";
    case T::CONSTANT_METHODHANDLE: return "MethodHandle";
    case T::CONSTANT_METHODTYPE: return "MethodType";
    case T::CONSTANT_DYNAMIC: return "Dynamic";
    case T::CONSTANT_INVOKEDYNAMIC: return "InvokeDynamic";
    case T::CONSTANT_MODULE: return "Module";
    case T::CONSTANT_PACKAGE: return "Package";
    default: return "";
    }
}

std::string ConstantPoolView::wrongReference(std::uint32_t index, int type) const
{
    // Checked first because slot 0 is null and would otherwise be reported as a second slot.
    if (index == 0)
        return "#0 is not an entry of the pool";
    if (index >= m_entries.size())
        return hash(index) + " is past the end of the pool (count " + std::to_string(m_count) + ")";
    const RefAST& node = m_entries[index];
    // A null slot past 0 can only be a continued slot, so the entry before it is the wide one; if
    // that one is null too the message says "entry".
    if (!node) {
        const RefAST& wide = m_entries[index - 1];
        return hash(index) + " is the second slot of the " + (wide ? kindName(wide->getType()) : "entry")
            + " at " + hash(index - 1);
    }
    // A type of 0 accepts any kind, as entryText and instructionComment use it; e.g. a Utf8 at #7
    // asked for as Class gives "#7 is Utf8, expected Class".
    if (type != 0 && node->getType() != type)
        return hash(index) + " is " + kindName(node->getType()) + ", expected " + kindName(type);
    // Empty means the reference is good; every caller tests empty().
    return std::string();
}

bool ConstantPoolView::checkedUtf8(std::uint32_t index, std::string& text) const
{
    // The same string serves as the error message and, on success, the Utf8 text.
    text = wrongReference(index, T::CONSTANT_UTF8);
    if (!text.empty())
        return false;
    text = m_entries[index]->getText();
    // A negative result means valid; otherwise it is the offending byte position, reported in the
    // message.
    const long bad = invalidModifiedUtf8At(text);
    if (bad < 0)
        return true;
    text = hash(index) + " is not valid modified UTF-8 (byte " + std::to_string(bad) + ")";
    return false;
}

ConstantPoolView::Text ConstantPoolView::checkedName(std::uint32_t index) const
{
    Text name;
    name.ok = checkedUtf8(index, name.text);
    // Only a successful name goes through javapName; a failure message passes through untouched.
    if (name.ok)
        name.text = javapName(name.text);
    return name;
}

ConstantPoolView::Text ConstantPoolView::classText(std::uint32_t index) const
{
    const std::string wrong = wrongReference(index, T::CONSTANT_CLASS);
    if (!wrong.empty())
        return {wrong, false};
    // The Class entry's value is the index of its name's Utf8 entry, checked by checkedName as a
    // second hop.
    return checkedName(shortValueOf(m_entries[index]));
}

ConstantPoolView::Text ConstantPoolView::nameAndTypeText(std::uint32_t index) const
{
    const std::string wrong = wrongReference(index, T::CONSTANT_NAMEANDTYPE);
    if (!wrong.empty())
        return {wrong, false};
    const RefAST& node = m_entries[index];
    // Child 0 is the name, which goes through javapName; child 1 is the descriptor, which is kept
    // as the raw Utf8 text.
    Text name = checkedName(shortChild(node, 0));
    if (!name.ok)
        return name;
    Text type;
    type.ok = checkedUtf8(shortChild(node, 1), type.text);
    if (!type.ok)
        return type;
    // Joined as name:descriptor, the form the header shows for a NameAndType.
    return {name.text + ":" + type.text, true};
}

// Fieldref, Methodref and InterfaceMethodref: class.name:type.
ConstantPoolView::Text ConstantPoolView::refText(std::uint32_t index) const
{
    // Does no bounds check of its own: both callers have already confirmed that a node exists at
    // index.
    const RefAST& node = m_entries[index];
    // The owner is resolved first, so a bad class index is reported even when the NameAndType is
    // also bad.
    Text owner = classText(shortChild(node, 0));
    if (!owner.ok)
        return owner;
    Text member = nameAndTypeText(shortChild(node, 1));
    if (!member.ok)
        return member;
    return {owner.text + "." + member.text, true};
}

ConstantPoolView::Text ConstantPoolView::entryText(std::uint32_t index) const
{
    // Type 0 accepts any kind here; the switch below sorts the kinds.
    const std::string wrong = wrongReference(index, 0);
    if (!wrong.empty())
        return {wrong, false};
    const RefAST& node = m_entries[index];
    Text text;
    switch (node->getType()) {
    case T::CONSTANT_UTF8:
        text.ok = checkedUtf8(index, text.text);
        if (text.ok)
            text.text = javapStringText(text.text);
        return text;
    case T::CONSTANT_UNICODE:
        // Unicode text is returned as stored, with no UTF-8 check.
        return {node->getText(), true};
    case T::CONSTANT_INTEGER:
        // The reference casts expect the parser to build IntAST, FloatAST, LongAST and DoubleAST
        // for these types; a reference dynamic_cast throws std::bad_cast otherwise.
        return {std::to_string(dynamic_cast<const IntAST&>(*node).getValue()), true};
    case T::CONSTANT_FLOAT:
        // The f, l and d suffixes mark the literal's type as javap does; Integer gets none.
        return {javaFloatText(dynamic_cast<const FloatAST&>(*node).getValue()) + "f", true};
    case T::CONSTANT_LONG:
        return {std::to_string(dynamic_cast<const LongAST&>(*node).getValue()) + "l", true};
    case T::CONSTANT_DOUBLE:
        return {javaDoubleText(dynamic_cast<const DoubleAST&>(*node).getValue()) + "d", true};
    case T::CONSTANT_CLASS:
    case T::CONSTANT_MODULE:
    case T::CONSTANT_PACKAGE:
        // These three kinds all hold one Utf8 index, resolved through checkedName.
        return checkedName(shortValueOf(node));
    case T::CONSTANT_STRING:
        // String reads its Utf8 index from child 0 and quotes it like a Utf8 entry.
        text.ok = checkedUtf8(shortChild(node, 0), text.text);
        if (text.ok)
            text.text = javapStringText(text.text);
        return text;
    case T::CONSTANT_FIELDREF:
    case T::CONSTANT_METHODREF:
    case T::CONSTANT_INTERFACEMETHODREF:
        return refText(index);
    case T::CONSTANT_NAMEANDTYPE:
        return nameAndTypeText(index);
    case T::CONSTANT_METHODTYPE:
        // A MethodType shows its descriptor text raw, without javapStringText.
        text.ok = checkedUtf8(shortValueOf(node), text.text);
        return text;
    case T::CONSTANT_METHODHANDLE: {
        // The kind is checked before the target, so a bad kind is reported even when the target is
        // fine.
        const std::uint16_t kind = shortChild(node, 0);
        const char* kindText = referenceKindName(kind);
        if (!kindText)
            return {hash(index) + " has reference kind " + std::to_string(kind) + ", expected 1 to 9", false};
        const std::uint16_t target = shortChild(node, 1);
        const RefAST targetNode = entry(target);
        // Any of the three member-reference kinds is accepted; a missing or wrong-kind target gets
        // wrongReference's message, measured against Methodref.
        if (!targetNode || !isMemberRef(targetNode->getType())) {
            const std::string wrongTarget = wrongReference(target, T::CONSTANT_METHODREF);
            return {wrongTarget.empty() ? hash(target) + " is not a member reference" : wrongTarget, false};
        }
        text = refText(target);
        if (text.ok)
            text.text = std::string(kindText) + " " + text.text;
        return text;
    }
    case T::CONSTANT_DYNAMIC:
    case T::CONSTANT_INVOKEDYNAMIC:
        // Child 0 is written as a bare #n and is not looked up in the pool; only the NameAndType
        // in child 1 is resolved.
        text = nameAndTypeText(shortChild(node, 1));
        if (text.ok)
            text.text = hash(shortChild(node, 0)) + ":" + text.text;
        return text;
    default:
        // Reached for node types that are no pool kind, e.g. a stray node placed among the pool's
        // children.
        return {hash(index) + " is no constant-pool entry", false};
    }
}

std::string ConstantPoolView::describe(std::uint32_t index) const
{
    // Drops the ok flag, so callers get the description and the failure message the same way.
    return entryText(index).text;
}

std::string ConstantPoolView::instructionComment(std::uint32_t index) const
{
    const RefAST node = entry(index);
    // A missing entry gets wrongReference's message with no kind word in front.
    if (!node)
        return wrongReference(index, 0);
    const int type = node->getType();
    Text text;
    // Members of the class itself go without the class name, as javap
    // writes them; the test is on the index, as javap makes it.
    if (isMemberRef(type) && m_thisClassIndex != 0 && shortChild(node, 0) == m_thisClassIndex)
        text = nameAndTypeText(shortChild(node, 1));
    else
        text = entryText(index);
    // A failure is shown without the kind word, so it reads the same as describe's message.
    if (!text.ok)
        return text.text;
    // E.g. a Methodref of the class itself becomes "Method " plus name:type, and a String becomes
    // "String " plus its quoted text.
    return std::string(instructionKindName(type)) + " " + text.text;
}

bool ConstantPoolView::utf8At(std::uint32_t index, std::string& text) const
{
    // Cleared first so a false return always leaves ""; unlike checkedUtf8 this neither checks
    // modified UTF-8 nor says what is wrong.
    text.clear();
    const RefAST node = entry(index);
    if (!node || node->getType() != T::CONSTANT_UTF8)
        return false;
    text = node->getText();
    return true;
}

bool ConstantPoolView::classNameAt(std::uint32_t index, std::string& internalName) const
{
    internalName.clear();
    const RefAST node = entry(index);
    if (!node || node->getType() != T::CONSTANT_CLASS)
        return false;
    // Two hops, Class then Utf8, giving the raw internal name without javapName.
    return utf8At(shortValueOf(node), internalName);
}
