// Finding one's way in a parsed class: the children of a node by token
// type, the values of ShortAST nodes, the members and the attributes. Every
// function accepts a null or unexpected node and answers null, 0 or empty,
// so that a damaged tree reads as missing parts, never as a crash.
#ifndef QUILLON_INSPECT_CLASSNODES_HPP
#define QUILLON_INSPECT_CLASSNODES_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The first child of `parent` whose token type is `type`, or null.
RefAST childOfType(const RefAST& parent, int type);

// The first node of type `type` among `first` and its following siblings.
RefAST siblingOfType(const RefAST& first, int type);

// Every child of `parent` whose token type is `type`, in order.
std::vector<RefAST> childrenOfType(const RefAST& parent, int type);

// The value of a ShortAST node; 0 for null or another kind of node.
std::uint16_t shortValue(const RefAST& node);

// The bytes of a ByteArrayAST node (code, an unknown attribute's info);
// null for another kind of node.
const std::vector<unsigned char>* byteArrayValue(const RefAST& node);

// One attribute of a class, member or Code attribute: the kind node under
// its ATTRIBUTE_INFO_LENGTH node, and for the kinds the grammar keeps as
// raw bytes (ATTR_UNKNOWN) the name and the bytes.
struct AttributeNode {
    RefAST lengthNode;                                // ATTRIBUTE_INFO_LENGTH
    RefAST kind;                                      // its only child: ATTR_CODE, ATTR_UNKNOWN, ...
    std::string unknownName;                          // the name of an ATTR_UNKNOWN, else ""
    const std::vector<unsigned char>* raw = nullptr;  // the bytes of an ATTR_UNKNOWN, else null
};

// The attributes under a node that counts them (ATTRIBUTES,
// FIELD_ATTRIBUTES, METHOD_ATTRIBUTES, DEBUG_ATTRIBUTES).
std::vector<AttributeNode> attributesUnder(const RefAST& countNode);

// The raw attribute called `name` among them, or null.
const AttributeNode* findRawAttribute(const std::vector<AttributeNode>& attributes, const std::string& name);

// The top-level nodes of a parsed class (the tree a parse returns starts at
// MAGIC_NUMBER; the others are its siblings).
struct ClassNodes {
    explicit ClassNodes(const RefAST& classRoot);
    RefAST header;     // THIS_CLASS or THIS_INTERFACE: ACCESS_FLAGS, CLASS_INFO, EXTENDS, IMPLEMENTS
    RefAST fields;     // FIELDS
    RefAST methods;    // METHODS
    RefAST attributes; // ATTRIBUTES
};

// A field or method: its FIELD_INFO or METHOD_INFO node and its parts.
struct MemberNodes {
    explicit MemberNodes(const RefAST& info);
    std::uint16_t accessFlags = 0;
    std::uint16_t nameIndex = 0;
    std::uint16_t descriptorIndex = 0;
    std::vector<AttributeNode> attributes;
    RefAST code; // the method's ATTR_CODE, or null
};

// The name an attribute has in its class file, from its kind node (the only
// child of ATTRIBUTE_INFO_LENGTH): "Code", "LineNumberTable", or the name
// kept with an attribute the grammar holds as raw bytes.
std::string attributeName(const RefAST& kind);

#endif
