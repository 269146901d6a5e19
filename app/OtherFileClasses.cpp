#include "OtherFileClasses.hpp"

#include "CJClassRecord.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "LoadDiagnostics.hpp"

#include <algorithm>

namespace {

// The window's own file, set up again: a folder without listing it anew.
void openSources(const std::string& path)
{
    if (path.empty())
        resetClassSources();
    else if (isFolderPath(path))
        openFolderSources(path);
    else
        openClassSources(path);
}

} // namespace

OtherFileClasses::OtherFileClasses(const std::string& otherPath, std::string ownPath) : m_ownPath(std::move(ownPath))
{
    clearLastLoadProblem();
    m_names = openClassSources(otherPath);
    // A class file that does not parse lists one empty name.
    m_names.erase(std::remove(m_names.begin(), m_names.end(), std::string()), m_names.end());
    m_openProblem = lastLoadProblem();
    // std::string compares bytes as unsigned values: the list's order.
    std::sort(m_names.begin(), m_names.end());
}

OtherFileClasses::~OtherFileClasses()
{
    openSources(m_ownPath);
}

antlr::RefAST OtherFileClasses::load(const std::string& dottedName, std::string& problem) const
{
    return loadClassForComparison(dottedName, problem);
}

antlr::RefAST loadClassForComparison(const std::string& dottedName, std::string& problem)
{
    clearLastLoadProblem();
    CJClassRecord record;
    record.load(dottedName);
    antlr::RefAST tree = record.syntaxTree();
    problem.clear();
    if (!tree) {
        problem = lastLoadProblem();
        if (problem.empty())
            problem = dottedName + " was not found (or its class file declares another name)";
    }
    return tree;
}
