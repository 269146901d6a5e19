/*
 * Builds javap -p style declaration lines for a class header, a field and a method from their tree
 * nodes and a ConstantPoolView. Each one prefers the member's Signature attribute when it resolves
 * and parses, and otherwise falls back to the descriptor or to the header's own indexes. Any index
 * that does not resolve is written as the pool's message in angle brackets, so the line is still
 * produced. All index checking is left to ConstantPoolView, and findAttribute is the shared way to
 * reach an attribute's kind node.
 */
#include "Declarations.hpp"

#include "AccessFlags.hpp"
#include "ClassFileTokenTypes.hpp"
#include "NodeAccess.hpp"
#include "JavaTypes.hpp"

#include <vector>

using T = ClassFileTokenTypes;

namespace {

RefAST topLevel(const RefAST& classRoot, int type)
{
    // Returns the first top-level sibling of the given type, or null when there is none.
    for (RefAST node = classRoot; node; node = node->getNextSibling())
        if (node->getType() == type)
            return node;
    return nullAST;
}

// The Utf8 text at `index`, or what is wrong with it in angle brackets.
std::string utf8OrWrong(const ConstantPoolView& pool, std::uint16_t index)
{
    std::string text;
    // E.g. an index of 0 gives "<#0 is not an entry of the pool>".
    return pool.checkedUtf8(index, text) ? text : "<" + text + ">";
}

std::string classNameOrWrong(const ConstantPoolView& pool, std::uint16_t index)
{
    // The Class check comes before entry(), so shortValueOf below only ever sees a Class node.
    const std::string wrong = pool.wrongReference(index, T::CONSTANT_CLASS);
    if (!wrong.empty())
        return "<" + wrong + ">";
    return javaClassName(utf8OrWrong(pool, shortValueOf(pool.entry(index))));
}

// The text of the Utf8 entry that a member's or class's Signature attribute
// names; false when there is none or it does not resolve.
bool signatureOf(const RefAST& attributeList, const ConstantPoolView& pool, std::string& signature)
{
    const RefAST attribute = findAttribute(attributeList, T::ATTR_SIGNATURE);
    // The Signature's Utf8 index is child 0 of the kind node; with no attribute the && skips the
    // pool look-up.
    return attribute && pool.checkedUtf8(shortChild(attribute, 0), signature);
}

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? separator : "") + items[i];
    return text;
}

} // namespace

RefAST findAttribute(const RefAST& attributeList, int kindType)
{
    // A null list yields null; each attribute's first child is its kind node, and that node is
    // what gets returned, so callers read operands from it.
    for (RefAST attribute = attributeList ? attributeList->getFirstChild() : nullAST; attribute;
         attribute = attribute->getNextSibling()) {
        const RefAST kind = attribute->getFirstChild();
        if (kind && kind->getType() == kindType)
            return kind;
    }
    return nullAST;
}

std::string classDeclaration(const RefAST& classRoot, const ConstantPoolView& pool, bool verbose)
{
    // THIS_CLASS is looked for first, then THIS_INTERFACE; a tree with neither yields "".
    RefAST header = topLevel(classRoot, T::THIS_CLASS);
    if (!header)
        header = topLevel(classRoot, T::THIS_INTERFACE);
    if (!header)
        return std::string();
    const std::uint16_t flags = shortChild(header, 0);
    // Bit 0x0200 selects "interface" and the "extends" wording for the supertype list.
    const bool isInterface = (flags & 0x0200) != 0;
    const std::string name = classNameOrWrong(pool, shortChild(header, 1));
    // A module gets only its name: no modifiers and no supertypes.
    if (flags & 0x8000)
        return "module " + name;
    std::string text = modifiersText(flags, FlagContext::Class) + (isInterface ? "interface " : "class ") + name;

    std::string signature, error;
    JavaClassType generic;
    // Takes the generic path only when the Signature parses; it returns early, so the descriptor
    // path below runs only when it fails or is absent.
    if (signatureOf(topLevel(classRoot, T::ATTRIBUTES), pool, signature)
        && parseClassSignature(signature, generic, error, verbose)) {
        text += generic.typeParameters;
        // java.lang.Object is dropped unless verbose, e.g. plain "class a.B<T>".
        if (verbose || generic.superclass != "java.lang.Object")
            text += " extends " + generic.superclass;
        if (!generic.interfaces.empty())
            text += (isInterface ? " extends " : " implements ") + joined(generic.interfaces, ", ");
        return text;
    }
    // Child 2 holds the superclass index, 0 meaning none; an interface skips it and shows only its
    // interface list.
    const std::uint16_t super = shortChild(childAt(header, 2), 0);
    if (!isInterface && super != 0) {
        const std::string superName = classNameOrWrong(pool, super);
        if (superName != "java.lang.Object")
            text += " extends " + superName;
    }
    int i = 0;
    // Child 3 holds the interface list; these names are joined by "," without a space, e.g. "
    // implements a.B,c.D".
    for (RefAST item = childAt(childAt(header, 3), 0); item; item = item->getNextSibling(), ++i)
        text += (i ? "," : (isInterface ? " extends " : " implements ")) + classNameOrWrong(pool, shortValueOf(item));
    return text;
}

std::string fieldDeclaration(const RefAST& fieldInfo, const ConstantPoolView& pool)
{
    const std::uint16_t flags = shortChild(fieldInfo, 0);
    std::string type, signature, error;
    // Falls back to the descriptor at child 2 when there is no Signature or it fails to parse; a
    // bad descriptor index or text shows in brackets.
    if (!signatureOf(childAt(fieldInfo, 3), pool, signature) || !parseFieldSignature(signature, type, error)) {
        std::string descriptor;
        if (!pool.checkedUtf8(shortChild(fieldInfo, 2), descriptor))
            type = "<" + descriptor + ">";
        else if (!parseFieldDescriptor(descriptor, type, error))
            type = "<malformed field descriptor: " + error + ">";
    }
    // Child 1 is the field's name index; no Signature result is needed for it.
    return modifiersText(flags, FlagContext::Field) + type + " " + utf8OrWrong(pool, shortChild(fieldInfo, 1));
}

std::string methodDeclaration(const RefAST& methodInfo, const ConstantPoolView& pool, bool inInterface)
{
    const std::uint16_t flags = shortChild(methodInfo, 0);
    const std::string name = utf8OrWrong(pool, shortChild(methodInfo, 1));
    const RefAST attributes = childAt(methodInfo, 3);
    std::string text = modifiersText(flags, FlagContext::Method);
    // A method of an interface gets "default" only when none of the three tested flag bits is set,
    // and never for <clinit>.
    if (inInterface && !(flags & (0x0400 | 0x0008 | 0x0002)) && name != "<clinit>")
        text += "default ";

    JavaMethodType method;
    std::string signature, descriptor, error;
    const bool generic = signatureOf(attributes, pool, signature) && parseMethodSignature(signature, method, error);
    // method is filled either by the Signature or by the descriptor; on a descriptor failure the
    // line ends with the message and no parameter list.
    if (!generic) {
        if (!pool.checkedUtf8(shortChild(methodInfo, 2), descriptor))
            return text + name + " <" + descriptor + ">";
        if (!parseMethodDescriptor(descriptor, method, error))
            return text + name + " <malformed method descriptor: " + error + ">";
    }
    std::string parameters = "(" + joined(method.parameters, ", ") + ")";
    if (flags & 0x0080) { // varargs: the last [] becomes ..., as javap finds it
        // Only the last "[]" is replaced, e.g. "(int, java.lang.String[])" becomes "(int,
        // java.lang.String...)".
        const std::size_t last = parameters.rfind("[]");
        if (last != std::string::npos && last > 0)
            parameters.replace(last, 2, "...");
    }
    if (!method.typeParameters.empty())
        text += method.typeParameters + " ";
    // A constructor is named after the class through this_class and has no return type; <clinit>
    // prints only "{}".
    if (name == "<init>")
        text += classNameOrWrong(pool, pool.thisClassIndex()) + parameters;
    else if (name == "<clinit>")
        text += "{}";
    else
        text += method.returnType + " " + name + parameters;

    // A throws clause appears only when an Exceptions attribute exists; the Signature's exception
    // list is preferred, and otherwise the attribute's Class entries are listed.
    if (const RefAST exceptions = findAttribute(attributes, T::ATTR_EXCEPTIONS)) {
        if (!method.exceptions.empty()) {
            text += " throws " + joined(method.exceptions, ", ");
        } else {
            std::vector<std::string> names;
            for (RefAST item = exceptions->getFirstChild(); item; item = item->getNextSibling())
                names.push_back(classNameOrWrong(pool, shortValueOf(item)));
            text += " throws " + joined(names, ", ");
        }
    }
    return text;
}
