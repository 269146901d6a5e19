/*
 * Writes one class as javap -c -p text from its parsed tree. It writes the "Compiled from" line,
 * then the module or class declaration, and the fields, but only when every method is selected.
 * Each method that the selector accepts follows, with its code through writeJavapCode. Names and
 * descriptors come from the ConstantPoolView built over the same root. The summary counts the
 * methods written and those whose code stopped at a fault.
 */
#include "JavapClassListing.hpp"

#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"
#include "JavapCode.hpp"
#include "ModuleAttribute.hpp"
#include "Declarations.hpp"

#include "ClassFileTokenTypes.hpp"

using T = ClassFileTokenTypes;

namespace {
const std::uint16_t kAccInterface = 0x0200;
}

MethodSelector::MethodSelector(const std::string& text)
{
    // The text splits at the first '('. For example, "<init>(CCZ)V" gives name "<init>" and
    // descriptor "(CCZ)V". Text without '(' leaves the descriptor empty, so any descriptor
    // matches. Empty text selects everything.
    const std::size_t paren = text.find('(');
    name = text.substr(0, paren);
    if (paren != std::string::npos)
        descriptor = text.substr(paren);
}

bool MethodSelector::matches(const std::string& methodName, const std::string& methodDescriptor) const
{
    return all() || (methodName == name && (descriptor.empty() || descriptor == methodDescriptor));
}

ListingSummary writeJavapClass(std::ostream& out, const RefAST& classRoot, const MethodSelector& selector)
{
    const ConstantPoolView pool(classRoot);
    const ClassNodes parts(classRoot);

    // javap keeps one attribute of each name, the last.
    std::string source;
    bool named = false;
    // `named` is overwritten by every SourceFile attribute. If the last one's index is not a Utf8
    // entry, no line is written even when an earlier one was readable.
    for (const AttributeNode& attribute : attributesUnder(parts.attributes)) {
        if (attribute.kind && attribute.kind->getType() == T::ATTR_SOURCE_FILE)
            named = pool.utf8At(shortValue(attribute.kind), source);
    }
    if (named)
        out << "Compiled from \"" << source << "\"\n";
    // When writeJavapModuleDeclaration answers false, the class declaration is written in its
    // place.
    if (!writeJavapModuleDeclaration(out, classRoot, pool))
        out << classDeclaration(classRoot, pool) << " {\n";
    // The interface bit is passed to each method declaration.
    const bool isInterface = (shortValue(childOfType(parts.header, T::ACCESS_FLAGS)) & kAccInterface) != 0;

    // javap ends each field with a blank line, and puts one between methods.
    if (selector.all()) {
        for (const RefAST& field : childrenOfType(parts.fields, T::FIELD_INFO))
            out << "  " << fieldDeclaration(field, pool) << ";\n\n";
    }
    ListingSummary summary;
    for (const RefAST& method : childrenOfType(parts.methods, T::METHOD_INFO)) {
        const MemberNodes member(method);
        std::string name, descriptor;
        pool.utf8At(member.nameIndex, name);
        pool.utf8At(member.descriptorIndex, descriptor);
        if (!selector.matches(name, descriptor))
            continue;
        // The post-increment is 0 for the first method, so the blank line goes only between
        // methods.
        if (summary.methods++)
            out << '\n';
        out << "  " << methodDeclaration(method, pool, isInterface) << ";\n";
        // A method without a Code attribute gets only its declaration line.
        if (member.code && !writeJavapCode(out, member.code, pool))
            ++summary.faultyCodeArrays;
    }
    out << "}\n";
    return summary;
}
