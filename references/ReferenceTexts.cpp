/*
 * Turns a ClassReference into three display strings. place names the code offset, the pool index
 * or the kind of place. member renders the declaration of the field or method holding the
 * reference and caches it by member index, so each member is rendered once per instance. text
 * either disassembles the instruction at the reference's code offset or asks ClassMeanings for the
 * item's meaning, falling back to the pool entry's description.
 */
#include "ReferenceTexts.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Declarations.hpp"
#include "Disassembler.hpp"
#include "JavapCode.hpp"

using T = ClassFileTokenTypes;

ReferenceTexts::ReferenceTexts(const RefAST& classRoot) : m_meanings(classRoot)
{
    // Method declarations are rendered differently in an interface, so this is worked out once
    // here for member.
    m_isInterface = static_cast<bool>(siblingOfType(classRoot, T::THIS_INTERFACE));
}

std::string ReferenceTexts::place(const ClassReference& ref) const
{
    if (ref.place == ReferencePlace::Code)
        return "code " + std::to_string(ref.codeOffset);
    if (ref.place == ReferencePlace::ConstantPool)
        return "constant pool #" + std::to_string(ref.poolIndex);
    return placeName(ref.place);
}

std::string ReferenceTexts::member(const ClassReference& ref) const
{
    if (!ref.member)
        return "-";
    auto found = m_members.find(ref.memberIndex);
    if (found != m_members.end())
        return found->second;
    const std::string text = ref.member->getType() == T::FIELD_INFO
        ? fieldDeclaration(ref.member, m_meanings.pool())
        : methodDeclaration(ref.member, m_meanings.pool(), m_isInterface);
    // emplace hands back the stored copy, so the first and later calls return the same text.
    return m_members.emplace(ref.memberIndex, text).first->second;
}

std::string ReferenceTexts::text(const ClassReference& ref) const
{
    const ConstantPoolView& pool = m_meanings.pool();
    if (ref.place == ReferencePlace::Code) {
        const std::vector<unsigned char>* code = byteArrayValue(ref.node);
        if (!code)
            return std::string();
        CodeReader reader(code->data(), code->size());
        Instruction in;
        // Decoding from the start is how offsets are found, since instructions vary in length; an
        // offset no instruction starts at yields an empty string.
        while (reader.next(in)) {
            if (in.offset != ref.codeOffset)
                continue;
            const std::string line =
                javapInstruction(in, [&pool](std::uint32_t index) { return pool.instructionComment(index); }, 0);
            // Drops the offset javap puts first, e.g. "  12: invokevirtual #7" becomes
            // "invokevirtual #7".
            const std::size_t colon = line.find(": ");
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
        return std::string();
    }
    if (ref.place == ReferencePlace::ConstantPool) {
        const std::string meaning = m_meanings.meaningOf(ref.node, ref.parent, ref.poolIndex);
        return meaning.empty() ? pool.describe(ref.poolIndex) : meaning;
    }
    // Attributes kept as raw bytes have no items of their own: the entry
    // the reference goes through says what it is.
    if (ref.node && ref.node->getType() == T::ATTR_UNKNOWN)
        return pool.describe(ref.poolIndex);
    const std::string meaning = m_meanings.meaningOf(ref.node, ref.parent, -1);
    // A pool index of 0 means no entry to fall back on, so an empty meaning stays empty.
    return meaning.empty() && ref.poolIndex ? pool.describe(ref.poolIndex) : meaning;
}
