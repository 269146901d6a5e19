/*
 * Renders annotation trees as Java source text. annotationText writes @Type and, when there are
 * pairs, name=value items whose values come from elementValueText. elementValueText picks a form
 * by the value's tag, recurses into nested annotations and arrays, and hands plain constants to
 * constantText. Each pool lookup shows a bad index as its problem in angle brackets in place of
 * the value, so a damaged class still yields one line of text.
 */
#include "Annotations.hpp"

#include "ClassFileTokenTypes.hpp"
#include "NodeAccess.hpp"
#include "JavaTypes.hpp"
#include "JavapText.hpp"

#include <cstdio>

using T = ClassFileTokenTypes;

namespace {

// The Java form of the field descriptor in the Utf8 entry at `index`.
std::string typeAt(const ConstantPoolView& pool, std::uint16_t index)
{
    std::string descriptor, type, error;
    if (!pool.checkedUtf8(index, descriptor))
        return "<" + descriptor + ">";
    // A class value of void.class has descriptor V, which is no field type, so it is answered here
    // before the field-descriptor parser sees it: tag 'c' with V gives "void.class".
    if (descriptor == "V")
        return "void";
    if (!parseFieldDescriptor(descriptor, type, error))
        return "<malformed field descriptor: " + error + ">";
    return type;
}

std::string utf8At(const ConstantPoolView& pool, std::uint16_t index)
{
    std::string text;
    // On a failed check the out string holds the problem, which is shown in angle brackets in
    // place of the text.
    return pool.checkedUtf8(index, text) ? text : "<" + text + ">";
}

std::string constantText(char tag, const ConstantPoolView& pool, std::uint16_t index)
{
    // The entry's kind is checked against the tag before anything is read, so the IntAST casts for
    // Z and C below only meet integer entries.
    const std::string wrong = pool.wrongReference(index, elementConstantType(tag));
    if (!wrong.empty())
        return "<" + wrong + ">";
    const RefAST entry = pool.entry(index);
    switch (tag) {
    case 'Z':
        return dynamic_cast<const IntAST&>(*entry).getValue() ? "true" : "false";
    case 'C': {
        const std::int32_t c = dynamic_cast<const IntAST&>(*entry).getValue();
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\')
            return std::string("'") + static_cast<char>(c) + "'";
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "'\\u%04x'", static_cast<unsigned>(c & 0xFFFF));
        return escaped;
    }
    case 'B': return "(byte)" + pool.describe(index);
    case 'S': return "(short)" + pool.describe(index);
    // The long's description loses its last character and gets an upper-case L suffix instead.
    case 'J': return pool.describe(index).substr(0, pool.describe(index).size() - 1) + "L";
    case 's': return "\"" + javapStringText(utf8At(pool, index)) + "\"";
    default: return pool.describe(index); // I F D as javap writes them: 4, 1.5f, 2.5d
    }
}

} // namespace

int elementConstantType(char tag)
{
    switch (tag) {
    case 'B': case 'C': case 'I': case 'S': case 'Z': return T::CONSTANT_INTEGER;
    case 'J': return T::CONSTANT_LONG;
    case 'F': return T::CONSTANT_FLOAT;
    case 'D': return T::CONSTANT_DOUBLE;
    case 's': return T::CONSTANT_UTF8;
    default: return 0;
    }
}

char elementValueTag(const RefAST& value)
{
    const RefAST tag = value ? value->getFirstChild() : nullAST;
    if (!tag || tag->getType() != T::TAG)
        return 0;
    const std::string text = tag->getText();
    // The TAG text is quoted, as in "'I' - int", so its second character is the tag; a shorter
    // text yields 0.
    return text.size() > 1 ? text[1] : 0;
}

std::string annotationText(const RefAST& annotation, const ConstantPoolView& pool)
{
    const RefAST type = annotation->getFirstChild();
    std::string text = "@" + typeAt(pool, shortValueOf(type));
    const RefAST pairs = type ? type->getNextSibling() : nullAST;
    // An annotation without pairs, or with an empty pairs node, prints without parentheses, as
    // "@java.lang.Deprecated".
    if (!pairs || !pairs->getFirstChild())
        return text;
    text += "(";
    for (RefAST pair = pairs->getFirstChild(); pair; pair = pair->getNextSibling()) {
        const RefAST name = pair->getFirstChild();
        if (pair != pairs->getFirstChild())
            text += ", ";
        text += utf8At(pool, shortValueOf(name)) + "=" + elementValueText(name ? name->getNextSibling() : nullAST, pool);
    }
    return text + ")";
}

std::string elementValueText(const RefAST& value, const ConstantPoolView& pool)
{
    const char tag = elementValueTag(value);
    // The operand is the node after TAG; a value missing either one gives an empty string.
    const RefAST operand = value && value->getFirstChild() ? value->getFirstChild()->getNextSibling() : nullAST;
    if (!operand)
        return std::string();
    switch (tag) {
    case 'e':
        // An enum constant is its type index followed by the constant's name index: "a.E" and "B"
        // give "a.E.B".
        return typeAt(pool, shortValueOf(operand)) + "." + utf8At(pool, shortValueOf(operand->getNextSibling()));
    case 'c':
        return typeAt(pool, shortValueOf(operand)) + ".class";
    case '@':
        return annotationText(operand, pool);
    case '[': {
        std::string text = "{";
        // Items are separated by ", ", and an empty array gives "{}".
        for (RefAST item = operand->getFirstChild(); item; item = item->getNextSibling())
            text += (item == operand->getFirstChild() ? "" : ", ") + elementValueText(item, pool);
        return text + "}";
    }
    default:
        return constantText(tag, pool, shortValueOf(operand));
    }
}
