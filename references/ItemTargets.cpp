/*
 * Turns an item of a parsed class tree, or a bytecode instruction, into an ItemTarget naming what
 * it refers to, and turns that target into a title and a ReferenceQuery. Most paths end in
 * targetOfPoolEntry, which reads one constant pool entry. A class entry gives a class, a field or
 * method ref gives a member through its NameAndType, and string, Utf8 and numeric entries give
 * values. An entry that cannot be read whole yields a default ItemTarget of kind None, never a
 * half-filled one. targetOfNode first handles the items that are not pool indices themselves:
 * this_class and the class's own field and method declarations.
 */
#include "ItemTargets.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "JavaTypes.hpp"
#include "JavapText.hpp"
#include "NodeAccess.hpp"

using T = ClassFileTokenTypes;

namespace {

// The items whose value is an index of a pool entry worth following.
bool isPoolIndexItem(int type, int parentType)
{
    // A CLASS_INFO under THIS_CLASS or THIS_INTERFACE gives false here; targetOfNode answers those
    // before it asks this function, using the pool's own class name.
    switch (type) {
    case T::CLASS_INFO:
        return parentType != T::THIS_CLASS && parentType != T::THIS_INTERFACE;
    case T::EXCEPTION_CLASS:
    case T::CATCH_TYPE:
    case T::INNER_CLASS_INFO:
    case T::OUTER_CLASS_INFO:
    case T::STRING_INDEX:
    case T::ATTR_CONSTANT_VALUE:
    case T::REFERENCE_INDEX:
        return true;
    case T::CLASS_INDEX:
        return parentType != T::VALUE; // an element value's class is a descriptor
    default:
        return false;
    }
}

// Both name and descriptor must read as Utf8 entries, or the result is None, so a Member target
// always carries both strings. poolIndex stays 0 and the caller sets it.
ItemTarget memberTarget(const ConstantPoolView& pool, const std::string& owner, std::uint16_t name,
                        std::uint16_t descriptor, bool field)
{
    ItemTarget target;
    if (!pool.utf8At(name, target.name) || !pool.utf8At(descriptor, target.descriptor))
        return ItemTarget();
    target.kind = ItemTarget::Kind::Member;
    target.owner = owner;
    target.field = field;
    return target;
}

} // namespace

// A field's title is owner.name, while a method's also gets its descriptor, as in the header's
// example; kind None gives an empty title.
std::string ItemTarget::title() const
{
    switch (kind) {
    case Kind::Class:
        return javaClassName(owner);
    case Kind::Member:
        return javaClassName(owner) + "." + name + (field ? std::string() : descriptor);
    case Kind::String:
        return "\"" + javapStringText(value) + "\"";
    case Kind::Text:
        return "text \"" + javapStringText(value) + "\"";
    case Kind::Number:
        return number.integral ? std::to_string(number.integer) : javaDoubleText(number.real);
    case Kind::None:
        break;
    }
    return std::string();
}

// Strings and texts are queried for exact matches; kind None falls through to a class query with
// an empty name.
ReferenceQuery ItemTarget::query() const
{
    switch (kind) {
    case Kind::Class:
        return ReferenceQuery::forClass(owner);
    case Kind::Member:
        return ReferenceQuery::forMember(owner, name, descriptor);
    case Kind::String:
        return ReferenceQuery::forString(value, TextMatch::Exact, false);
    case Kind::Text:
        return ReferenceQuery::forText(value, TextMatch::Exact, false);
    case Kind::Number:
        return ReferenceQuery::forNumber(number);
    case Kind::None:
        break;
    }
    return ReferenceQuery::forClass(std::string());
}

ItemTarget targetOfPoolEntry(const ConstantPoolView& pool, std::uint32_t index)
{
    const RefAST entry = pool.entry(index);
    ItemTarget target;
    if (!entry)
        return target;
    target.poolIndex = index;
    switch (entry->getType()) {
    case T::CONSTANT_CLASS: {
        std::string name;
        if (!pool.classNameAt(index, name))
            return ItemTarget();
        // An array class stands for its element class.
        const std::size_t start = name.find_first_not_of('[');
        if (start != 0 && start != std::string::npos && name[start] == 'L' && name.back() == ';')
            name = name.substr(start + 1, name.size() - start - 2);
        else if (start != 0)
            return ItemTarget();
        target.kind = ItemTarget::Kind::Class;
        target.owner = name;
        return target;
    }
    case T::CONSTANT_FIELDREF:
    case T::CONSTANT_METHODREF:
    case T::CONSTANT_INTERFACEMETHODREF: {
        std::string owner;
        // Child 0 is the owning class entry and child 1 the NameAndType entry; both must resolve,
        // and the second must really be a NameAndType, or the target is None.
        const RefAST nameAndType = pool.entry(shortChild(entry, 1));
        if (!pool.classNameAt(shortChild(entry, 0), owner) || !nameAndType
            || nameAndType->getType() != T::CONSTANT_NAMEANDTYPE)
            return ItemTarget();
        // Only a Fieldref gives a field; Methodref and InterfaceMethodref both give methods.
        ItemTarget member = memberTarget(pool, owner, shortChild(nameAndType, 0), shortChild(nameAndType, 1),
                                         entry->getType() == T::CONSTANT_FIELDREF);
        member.poolIndex = index;
        return member;
    }
    case T::CONSTANT_METHODHANDLE: {
        // Child 1 is the handle's reference entry, followed by recursion. Only a member result is
        // kept, and its poolIndex is the referenced entry's index, not the handle's.
        ItemTarget member = targetOfPoolEntry(pool, shortChild(entry, 1));
        return member.kind == ItemTarget::Kind::Member ? member : ItemTarget();
    }
    case T::CONSTANT_STRING:
        if (!pool.utf8At(shortChild(entry, 0), target.value))
            return ItemTarget();
        target.kind = ItemTarget::Kind::String;
        return target;
    case T::CONSTANT_UTF8:
        target.kind = ItemTarget::Kind::Text;
        target.value = entry->getText();
        return target;
    case T::CONSTANT_INTEGER:
        target.kind = ItemTarget::Kind::Number;
        // Integers and longs both land in number.integer; floats below are widened into
        // number.real with integral cleared.
        target.number.integer = dynamic_cast<const IntAST&>(*entry).getValue();
        return target;
    case T::CONSTANT_LONG:
        target.kind = ItemTarget::Kind::Number;
        target.number.integer = dynamic_cast<const LongAST&>(*entry).getValue();
        return target;
    case T::CONSTANT_FLOAT:
        target.kind = ItemTarget::Kind::Number;
        target.number.integral = false;
        target.number.real = dynamic_cast<const FloatAST&>(*entry).getValue();
        return target;
    case T::CONSTANT_DOUBLE:
        target.kind = ItemTarget::Kind::Number;
        target.number.integral = false;
        target.number.real = dynamic_cast<const DoubleAST&>(*entry).getValue();
        return target;
    default:
        return ItemTarget();
    }
}

ItemTarget targetOfNode(const ConstantPoolView& pool, const RefAST& node, const RefAST& parent, int poolIndex)
{
    if (!node)
        return ItemTarget();
    // A positive poolIndex from the caller wins over anything the node's own type would say.
    if (poolIndex > 0)
        return targetOfPoolEntry(pool, static_cast<std::uint32_t>(poolIndex));
    const int type = node->getType();
    const int parentType = parent ? parent->getType() : 0;
    if (type == T::THIS_CLASS || type == T::THIS_INTERFACE
        || (type == T::CLASS_INFO && (parentType == T::THIS_CLASS || parentType == T::THIS_INTERFACE))) {
        ItemTarget target;
        target.kind = ItemTarget::Kind::Class;
        target.owner = pool.thisClassName();
        // With no readable class name the result is None rather than a class with an empty name.
        return target.owner.empty() ? ItemTarget() : target;
    }
    // Only declarations sitting directly in the fields or methods list count, and their owner is
    // always this class.
    if ((type == T::FIELD_INFO && parentType == T::FIELDS) || (type == T::METHOD_INFO && parentType == T::METHODS)) {
        const MemberNodes member(node);
        return memberTarget(pool, pool.thisClassName(), member.nameIndex, member.descriptorIndex, type == T::FIELD_INFO);
    }
    // Otherwise the node's own short value is taken as the pool index to follow.
    if (isPoolIndexItem(type, parentType))
        return targetOfPoolEntry(pool, shortValueOf(node));
    return ItemTarget();
}

ItemTarget targetOfInstruction(const ConstantPoolView& pool, const Instruction& in)
{
    // Layouts with a pool operand follow that entry; bipush and sipush give their immediate as an
    // integer; any other layout gives None.
    switch (in.info->layout) {
    case OperandLayout::PoolIndexByte:
    case OperandLayout::PoolIndex:
    case OperandLayout::InterfaceCall:
    case OperandLayout::MultiArray:
        return targetOfPoolEntry(pool, in.poolIndex);
    case OperandLayout::SignedByte:
    case OperandLayout::SignedShort: {
        ItemTarget target;
        target.kind = ItemTarget::Kind::Number;
        target.number.integer = in.value;
        return target;
    }
    default:
        return ItemTarget();
    }
}
