/*
 * Builds javap-style declaration text from constant pool entries: the class from its own name, a
 * field as descriptor then name, a method as name then descriptor.
 */
#include "JavapDeclarations.hpp"

std::string javapClassDeclaration(const RefAST&, const ConstantPoolView& pool)
{
    return "class " + pool.thisClassName();
}

std::string javapFieldDeclaration(const MemberNodes& field, const ConstantPoolView& pool)
{
    std::string name, descriptor;
    pool.utf8At(field.nameIndex, name);
    pool.utf8At(field.descriptorIndex, descriptor);
    return descriptor + " " + name + ";";
}

std::string javapMethodDeclaration(const MemberNodes& method, const ConstantPoolView& pool)
{
    std::string name, descriptor;
    pool.utf8At(method.nameIndex, name);
    pool.utf8At(method.descriptorIndex, descriptor);
    return name + descriptor + ";";
}
