/*
 * Format checks come first and type checks are appended to the same list; the hierarchies are
 * built on first use and kept until reset.
 */
#include "ClassProblems.hpp"

#include "TypeChecks.hpp"

std::vector<Problem> ClassProblems::of(const RefAST& tree, const std::optional<ListedClassRef>& ref)
{
    std::vector<Problem> problems = checkClass(tree);
    if (!m_hierarchies)
        m_hierarchies = std::make_unique<OpenClassHierarchies>("");
    addTypeProblems(tree, ref ? m_hierarchies->forClass(*ref) : m_hierarchies->overClassPath(), problems);
    return problems;
}
