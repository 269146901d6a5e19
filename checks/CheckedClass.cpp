/*
 * Builds the CheckedClass from the parsed root: the major version, each pool entry's node and
 * token type in arrays by pool index, and whether it is an interface or a module; AreaCheck holds
 * references to these, so every area shares them.
 */
#include "CheckedClass.hpp"

namespace formatcheck {

CheckedClass::CheckedClass(const RefAST& root) : pool(root), nodes(root)
{
    if (RefAST version = siblingOfType(root, T::VERSION))
        major = shortValue(childOfType(version, T::MAJOR));
    // Index 0 is never filled, so it keeps type 0 and null, which typeAt reads as no entry.
    types.assign(pool.count(), 0);
    entries.assign(pool.count(), nullptr);
    for (std::uint32_t index = 1; index < pool.count(); ++index) {
        const RefAST entry = pool.entry(index);
        entries[index] = entry.get();
        types[index] = entry ? entry->getType() : 0;
    }
    isInterface = nodes.header && nodes.header->getType() == T::THIS_INTERFACE;
    const std::uint16_t flags = shortValue(childOfType(nodes.header, T::ACCESS_FLAGS));
    // The module bit counts only from version 53 on, so major 52 with 0x8000 set gives false.
    isModule = major >= kJava9 && (flags & kModule);
}

AreaCheck::AreaCheck(CheckedClass& checked)
    : m_checked(checked), m_pool(checked.pool), m_nodes(checked.nodes), m_major(checked.major), m_isInterface(checked.isInterface),
      m_isModule(checked.isModule), m_problems(checked.problems), m_types(checked.types), m_entries(checked.entries)
{
}

} // namespace formatcheck
