/*
 * Chooses between decoded text and an explaining sentence for one attribute node. Only
 * ATTR_UNKNOWN nodes holding a byte array, whose name has a registered decoder, are decoded and
 * rendered by javapText. Every other case returns decoded false with a sentence.
 */
#include "AttributeDetails.hpp"

#include "AttributeDecoders.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"

AttributeDetails attributeDetails(const RefAST& attribute, const ConstantPoolView& pool)
{
    using T = ClassFileTokenTypes;
    if (!attribute || attribute->getType() != T::ATTR_UNKNOWN)
        return {false, "The selected item has no decoded form: only attributes kept as raw bytes are decoded here."};
    const RefAST nameNode = childOfType(attribute, T::UNKNOWN_ATTRIBUTE_NAME);
    // A missing name node gives an empty name, which then fails the decoder check.
    const std::string name = nameNode ? nameNode->getText() : std::string();
    const std::vector<unsigned char>* bytes = byteArrayValue(attribute);
    if (!bytes || !hasAttributeDecoder(name))
        return {false, "The attribute " + name + " has no decoded form: Quillon has no decoder for it, and its bytes are shown as they are."};
    return {true, javapText(decodeAttribute(name, *bytes, pool), 0)};
}
