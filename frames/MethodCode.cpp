/*
 * Turns a parsed class tree into what the frame engine reads. TreeCodePool::entry resolves a pool
 * index into a CodePoolEntry. methodsWithCode gathers, for each method with a Code node, its class
 * context, code bytes, exception table and first StackMapTable. The resulting MethodCode values
 * point into the tree's byte arrays and hold the pool by address, so both must outlive them.
 */
#include "MethodCode.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "NodeAccess.hpp"

using T = ClassFileTokenTypes;

CodePoolEntry TreeCodePool::entry(std::uint32_t index) const
{
    CodePoolEntry out;
    const RefAST node = m_pool.entry(index);
    // An index with no entry keeps the default kind Missing, as does any reference whose class or
    // NameAndType fails to resolve, since the kind is set only after every look-up succeeds.
    if (!node)
        return out;
    // NameAndType's name and descriptor, read through the checked look-ups.
    auto nameAndType = [&](std::uint32_t natIndex) {
        const RefAST nat = m_pool.entry(natIndex);
        return nat && nat->getType() == T::CONSTANT_NAMEANDTYPE && m_pool.utf8At(shortChild(nat, 0), out.name) &&
               m_pool.utf8At(shortChild(nat, 1), out.descriptor);
    };
    switch (node->getType()) {
    case T::CONSTANT_INTEGER: out.kind = PoolKind::Integer; break;
    case T::CONSTANT_FLOAT: out.kind = PoolKind::Float; break;
    case T::CONSTANT_LONG: out.kind = PoolKind::Long; break;
    case T::CONSTANT_DOUBLE: out.kind = PoolKind::Double; break;
    case T::CONSTANT_STRING: out.kind = PoolKind::String; break;
    case T::CONSTANT_METHODHANDLE: out.kind = PoolKind::MethodHandle; break;
    case T::CONSTANT_METHODTYPE: out.kind = PoolKind::MethodType; break;
    // A class entry is resolved through the pool's class-name look-up at this same index rather
    // than through its child.
    case T::CONSTANT_CLASS:
        if (m_pool.classNameAt(index, out.className))
            out.kind = PoolKind::Class;
        break;
    case T::CONSTANT_FIELDREF:
    case T::CONSTANT_METHODREF:
    case T::CONSTANT_INTERFACEMETHODREF:
        // A member reference needs both parts to resolve: child 0 is the owner class index, child
        // 1 the NameAndType.
        if (m_pool.classNameAt(shortChild(node, 0), out.className) && nameAndType(shortChild(node, 1)))
            out.kind = node->getType() == T::CONSTANT_FIELDREF    ? PoolKind::Fieldref
                       : node->getType() == T::CONSTANT_METHODREF ? PoolKind::Methodref
                                                                  : PoolKind::InterfaceMethodref;
        break;
    case T::CONSTANT_DYNAMIC:
    case T::CONSTANT_INVOKEDYNAMIC:
        // Dynamic entries name no class; only child 1, the NameAndType, is read, so className
        // stays empty.
        if (nameAndType(shortChild(node, 1)))
            out.kind = node->getType() == T::CONSTANT_DYNAMIC ? PoolKind::Dynamic : PoolKind::InvokeDynamic;
        break;
    // Any other entry type becomes Other rather than Missing, which keeps it apart from an index
    // with nothing behind it.
    default:
        out.kind = PoolKind::Other;
        break;
    }
    return out;
}

std::vector<ClassMethod> methodsWithCode(const RefAST& classRoot, const TreeCodePool& pool)
{
    std::vector<ClassMethod> methods;
    const ConstantPoolView& view = pool.view();
    const ClassNodes nodes(classRoot);
    // superName is filled only when the extends node's class index resolves.
    std::string className = view.thisClassName(), superName;
    const RefAST extends = childOfType(nodes.header, T::EXTENDS);
    view.classNameAt(shortValue(childOfType(extends, T::CLASS_INFO)), superName);
    // The version node sits beside the class root, not under it. Without one, major stays 0, which
    // analyseMethod treats as a pre-50 class and infers.
    std::uint16_t major = 0;
    if (const RefAST version = siblingOfType(classRoot, T::VERSION))
        major = shortValue(childOfType(version, T::MAJOR));
    // An interface is told by the type of the header node itself.
    const bool isInterface = nodes.header && nodes.header->getType() == T::THIS_INTERFACE;

    for (const RefAST& info : childrenOfType(nodes.methods, T::METHOD_INFO)) {
        const MemberNodes member(info);
        // A method without a Code node is not returned at all.
        if (!member.code)
            continue;
        ClassMethod method;
        method.info = info;
        MethodCode& code = method.code;
        code.className = className;
        code.superName = superName;
        code.classIsInterface = isInterface;
        view.utf8At(member.nameIndex, code.name);
        view.utf8At(member.descriptorIndex, code.descriptor);
        code.accessFlags = member.accessFlags;
        code.major = major;
        code.maxStack = shortValue(childOfType(member.code, T::MAXSTACK));
        code.maxLocals = shortValue(childOfType(member.code, T::MAXLOCALS));
        method.codeBytes = childOfType(member.code, T::CODE_BYTES);
        // When the code bytes node holds no array, code stays null and its length 0.
        if (const std::vector<unsigned char>* bytes = byteArrayValue(method.codeBytes)) {
            code.code = bytes->data();
            code.codeLength = bytes->size();
        }
        // Exception table entries keep class-file order, which decides which handler matches
        // first.
        for (const RefAST& entry : childrenOfType(childOfType(member.code, T::ATTR_EXCEPTIONS), T::EXCEPTION_INFO))
            code.handlers.push_back(HandlerEntry{shortValue(childOfType(entry, T::START_PC)),
                                                 shortValue(childOfType(entry, T::END_PC)),
                                                 shortValue(childOfType(entry, T::HANDLER_PC)),
                                                 shortValue(childOfType(entry, T::CATCH_TYPE))});
        for (const AttributeNode& attribute : attributesUnder(childOfType(member.code, T::DEBUG_ATTRIBUTES))) {
            // Only an attribute whose name the tree does not know, and whose raw bytes were kept,
            // counts. The first StackMapTable is the one used, and the count still goes up for
            // each later one.
            if (attribute.raw && attribute.unknownName == "StackMapTable") {
                if (code.stackMapTableCount++ == 0)
                    code.stackMapTable = attribute.raw;
            }
        }
        // The pool is stored by address, which is why it must outlive the result.
        code.pool = &pool;
        methods.push_back(std::move(method));
    }
    return methods;
}
