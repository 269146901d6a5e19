#include "Declarations.hpp"

#include "ClassNodes.hpp"

std::string classDeclaration(const RefAST&, const ConstantPoolView& pool, bool)
{
    return "class " + pool.thisClassName();
}

std::string fieldDeclaration(const RefAST& fieldInfo, const ConstantPoolView& pool)
{
    const MemberNodes field(fieldInfo);
    std::string name, descriptor;
    pool.utf8At(field.nameIndex, name);
    pool.utf8At(field.descriptorIndex, descriptor);
    return descriptor + " " + name;
}

std::string methodDeclaration(const RefAST& methodInfo, const ConstantPoolView& pool, bool)
{
    const MemberNodes method(methodInfo);
    std::string name, descriptor;
    pool.utf8At(method.nameIndex, name);
    pool.utf8At(method.descriptorIndex, descriptor);
    return name + descriptor;
}
