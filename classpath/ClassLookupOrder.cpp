/*
 * Keeps the lookup order class sources consult: a pointer to the installed groups and a stack of
 * roots whose classes are being parsed. ScopedClassLookup installs groups and pushes a root.
 * ReadingFromRoot pushes only while groups are installed. Both undo this in their destructors, so
 * they must end in reverse order of construction.
 */
#include "ClassLookupOrder.hpp"

#include "NestedArchive.hpp"

namespace {

// Each ScopedClassLookup puts back the pointer it found, so nested scopes unwind to the outer
// groups.
const LookupGroups* g_groups = nullptr;

// The roots of the classes being parsed, innermost last.
std::vector<std::string>& rootsBeingRead()
{
    static std::vector<std::string> s_roots;
    return s_roots;
}

} // namespace

void LookupGroups::clear()
{
    m_groups.clear();
    m_groupOf.clear();
}

void LookupGroups::addGroup(const std::vector<std::string>& roots)
{
    std::vector<std::string> group;
    for (const std::string& root : roots)
        if (!root.empty() && m_groupOf.emplace(root, m_groups.size()).second)
            group.push_back(root);
    m_groups.push_back(std::move(group));
}

std::optional<std::string> LookupGroups::firstFrom(const std::string& from,
                                                   const std::function<bool(const std::string&)>& visit) const
{
    // `from` is tried first even when it is in no group; such a root is then the only one visited.
    if (visit(from))
        return from;
    const auto own = m_groupOf.find(from);
    if (own == m_groupOf.end())
        return std::nullopt;
    const std::size_t ownGroup = own->second;
    // Skips `from`, already visited above.
    for (const std::string& root : m_groups[ownGroup])
        if (root != from && visit(root))
            return root;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        if (g == ownGroup)
            continue;
        for (const std::string& root : m_groups[g])
            if (visit(root))
                return root;
    }
    return std::nullopt;
}

ScopedClassLookup::ScopedClassLookup(const LookupGroups& groups, const std::string& root) : m_pPrevious(g_groups)
{
    g_groups = &groups;
    rootsBeingRead().push_back(root);
}

ScopedClassLookup::~ScopedClassLookup()
{
    rootsBeingRead().pop_back();
    g_groups = m_pPrevious;
}

ReadingFromRoot::ReadingFromRoot(const std::string& root) : m_pushed(g_groups != nullptr)
{
    if (m_pushed)
        rootsBeingRead().push_back(root);
}

ReadingFromRoot::~ReadingFromRoot()
{
    if (m_pushed)
        rootsBeingRead().pop_back();
}

const LookupGroups* scopedLookupGroups() { return g_groups; }

const std::string& scopedLookupRoot()
{
    static const std::string none;
    // Nothing pushed yields the empty string.
    return rootsBeingRead().empty() ? none : rootsBeingRead().back();
}

std::string qualifiedCacheKey(const std::string& root, const std::string& internalName)
{
    return root + kNestedSeparator + internalName;
}
