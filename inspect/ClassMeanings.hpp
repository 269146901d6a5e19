// What each node of a parsed class means to a reader, in one line: what an
// index into the constant pool points at (or what is wrong with it), access
// flags by their context, the Java release of the version, descriptors and
// signatures in Java form, the declarations of the class and its members,
// and the entries of the tables of a Code attribute.
//
// Everything is computed from the syntax tree and its constant pool; nothing
// is parsed again, and nothing is read past the bytes a node holds.
#ifndef QUILLON_INSPECT_CLASSMEANINGS_HPP
#define QUILLON_INSPECT_CLASSMEANINGS_HPP

#include "ConstantPoolView.hpp"

#include <cstdint>
#include <string>
#include <vector>

class ClassMeanings {
public:
    // The class whose first top-level node is `classRoot`. The tree must
    // outlive this object.
    explicit ClassMeanings(const RefAST& classRoot);

    // The meaning of `node`, a child of `parent` (null for a top-level
    // node). `poolIndex` is the entry's number for a direct child of
    // CONSTANT_POOL, -1 otherwise. "" when the item needs no explanation.
    std::string meaningOf(const RefAST& node, const RefAST& parent, int poolIndex) const;

    const ConstantPoolView& pool() const { return m_pool; }

private:
    std::string indexMeaning(std::uint32_t index, int type) const;
    std::string descriptorIndexMeaning(std::uint32_t index) const;
    // The descriptor of a field (a local variable) or of a method: one of
    // the other kind is wrong there, and the JVM refuses it.
    std::string memberDescriptorMeaning(std::uint32_t index, bool method) const;
    std::string referenceIndexMeaning(const RefAST& node, const RefAST& parent) const;
    std::string bootstrapMeaning(std::uint16_t index) const;
    std::string innerClassMeaning(const RefAST& entry) const;
    std::string enclosingMethodMeaning(const RefAST& attribute) const;

    ConstantPoolView m_pool;
    std::string m_classDeclaration;
    bool m_isInterface = false;
    // The method handle of each entry of the BootstrapMethods attribute;
    // m_hasBootstrapMethods is false when the class has none.
    std::vector<std::uint16_t> m_bootstrapMethods;
    bool m_hasBootstrapMethods = false;
};

// The Java release of class-file version `major` ("Java 8" for 52), or
// "unknown release" for a number before 45 or after the newest known.
std::string javaReleaseName(std::uint16_t major);

#endif
