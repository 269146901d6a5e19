/*
 * Small lookups over the class tree, each tolerating null nodes. The child and sibling searches
 * scan a sibling chain for a token type. attributesUnder turns each ATTRIBUTE_INFO_LENGTH child
 * into an AttributeNode, and ClassNodes and MemberNodes build on these searches to expose the
 * top-level sections and a member's parts. attributeName maps a kind node back to the name an
 * attribute carries in the file.
 */
#include "ClassNodes.hpp"

#include "ClassFileTokenTypes.hpp"

using T = ClassFileTokenTypes;

RefAST siblingOfType(const RefAST& first, int type)
{
    // Scans from `first` itself, not from its first child, and stops at the first match.
    for (RefAST node = first; node; node = node->getNextSibling()) {
        if (node->getType() == type)
            return node;
    }
    return nullAST;
}

RefAST childOfType(const RefAST& parent, int type)
{
    // A null parent gives null rather than being dereferenced.
    return parent ? siblingOfType(parent->getFirstChild(), type) : nullAST;
}

std::vector<RefAST> childrenOfType(const RefAST& parent, int type)
{
    std::vector<RefAST> found;
    if (!parent)
        return found;
    for (RefAST node = parent->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getType() == type)
            found.push_back(node);
    }
    return found;
}

std::uint16_t shortValue(const RefAST& node)
{
    // dynamic_cast of a null pointer yields null, so a null node and a node of another class both
    // give 0.
    const auto* value = dynamic_cast<const ShortAST*>(node.get());
    return value ? value->getValue() : 0;
}

const std::vector<unsigned char>* byteArrayValue(const RefAST& node)
{
    const auto* value = dynamic_cast<const ByteArrayAST*>(node.get());
    // The pointer refers to the node's own vector and stays valid while the tree lives.
    return value ? &value->getValue() : nullptr;
}

std::vector<AttributeNode> attributesUnder(const RefAST& countNode)
{
    std::vector<AttributeNode> found;
    for (const RefAST& length : childrenOfType(countNode, T::ATTRIBUTE_INFO_LENGTH)) {
        AttributeNode attribute;
        attribute.lengthNode = length;
        attribute.kind = length->getFirstChild();
        // The name and bytes are taken only for ATTR_UNKNOWN kinds; if such a kind is no
        // ByteArrayAST, raw stays null.
        if (attribute.kind && attribute.kind->getType() == T::ATTR_UNKNOWN) {
            if (RefAST name = childOfType(attribute.kind, T::UNKNOWN_ATTRIBUTE_NAME))
                attribute.unknownName = name->getText();
            attribute.raw = byteArrayValue(attribute.kind);
        }
        found.push_back(attribute);
    }
    return found;
}

const AttributeNode* findRawAttribute(const std::vector<AttributeNode>& attributes, const std::string& name)
{
    for (const AttributeNode& attribute : attributes) {
        // Both a non-null raw and a matching name are needed, so known attribute kinds never
        // match, even by name; the result points into `attributes`.
        if (attribute.raw && attribute.unknownName == name)
            return &attribute;
    }
    return nullptr;
}

ClassNodes::ClassNodes(const RefAST& classRoot)
{
    // The header is THIS_CLASS, or THIS_INTERFACE when the former is absent; any missing section
    // stays null.
    header = siblingOfType(classRoot, T::THIS_CLASS);
    if (!header)
        header = siblingOfType(classRoot, T::THIS_INTERFACE);
    fields = siblingOfType(classRoot, T::FIELDS);
    methods = siblingOfType(classRoot, T::METHODS);
    attributes = siblingOfType(classRoot, T::ATTRIBUTES);
}

MemberNodes::MemberNodes(const RefAST& info)
{
    accessFlags = shortValue(childOfType(info, T::ACCESS_FLAGS));
    nameIndex = shortValue(childOfType(info, T::NAME));
    // Fields keep their descriptor under TYPE, methods under SIGNATURE.
    RefAST descriptor = childOfType(info, T::TYPE);
    if (!descriptor)
        descriptor = childOfType(info, T::SIGNATURE);
    descriptorIndex = shortValue(descriptor);
    // Methods count their attributes under METHOD_ATTRIBUTES and fields under FIELD_ATTRIBUTES;
    // with neither, the list stays empty.
    RefAST attributeCount = childOfType(info, T::METHOD_ATTRIBUTES);
    if (!attributeCount)
        attributeCount = childOfType(info, T::FIELD_ATTRIBUTES);
    attributes = attributesUnder(attributeCount);
    for (const AttributeNode& attribute : attributes) {
        // The first Code attribute wins, and code stays null when there is none.
        if (attribute.kind && attribute.kind->getType() == T::ATTR_CODE) {
            code = attribute.kind;
            break;
        }
    }
}

std::string attributeName(const RefAST& kind)
{
    if (!kind)
        return std::string();
    switch (kind->getType()) {
    case T::ATTR_CODE: return "Code";
    case T::ATTR_CONSTANT_VALUE: return "ConstantValue";
    case T::ATTR_EXCEPTIONS: return "Exceptions";
    case T::ATTR_LINE_NUMBER_TABLE: return "LineNumberTable";
    case T::ATTR_LOCAL_VARIABLE_TABLE: return "LocalVariableTable";
    case T::ATTR_SOURCE_FILE: return "SourceFile";
    case T::ATTR_STACK_MAP: return "StackMap";
    case T::ATTR_INNER_CLASSES: return "InnerClasses";
    case T::ATTR_SYNTHETIC: return "Synthetic";
    case T::ATTR_DEPRECATED: return "Deprecated";
    case T::ATTR_PMG: return "PMGClass";
    case T::ATTR_SIGNATURE: return "Signature";
    case T::ATTR_ENCLOSINGMETHOD: return "EnclosingMethod";
    case T::ATTR_RUNTIMEVISIBLEANNOTATIONS: return "RuntimeVisibleAnnotations";
    case T::ATTR_RUNTIMEINVISIBLEANNOTATIONS: return "RuntimeInvisibleAnnotations";
    case T::ANNOTATION_DEFAULT: return "AnnotationDefault";
    default: break;
    }
    // Kinds missing from the table fall back to the kept name child, then to the token type's
    // name, then to its number in angle brackets.
    if (RefAST name = childOfType(kind, T::UNKNOWN_ATTRIBUTE_NAME))
        return name->getText();
    const char* typeName = kind->typeName();
    return typeName ? typeName : "<" + std::to_string(kind->getType()) + ">";
}
