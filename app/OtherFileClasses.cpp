/*
 * Lists the classes of a folder, a single class file, or an archive with its nested archives, as
 * dotted names paired with where their bytes lie, and parses one on request. The constructor
 * collects name and place pairs, sorts them by name and splits them into two parallel vectors, so
 * m_names[i] and m_places[i] belong together and load can binary-search the names. For a single
 * class file, load hands back the tree parsed while listing. loadClassForComparison instead goes
 * through a class record and the load problem it leaves behind.
 */
#include "OtherFileClasses.hpp"

#include "ArchiveClassEntries.hpp"
#include "ArchiveReader.hpp"
#include "CJClassRecord.hpp"
#include "ConstantPoolView.hpp"
#include "DetachedParse.hpp"
#include "FileOpening.hpp"
#include "FolderListing.hpp"
#include "LoadDiagnostics.hpp"
#include "NestedArchive.hpp"
#include "Text.hpp"

#include <algorithm>

OtherFileClasses::OtherFileClasses(const std::string& otherPath)
{
    std::vector<std::pair<std::string, Place>> listed;
    if (isFolderPath(otherPath)) {
        const std::string root = folderRootOf(otherPath);
        // Joins without a doubled slash: root "/" and file "a/B.class" give "/a/B.class".
        for (const std::string& file : listFolderClassFiles(root))
            listed.push_back({dottedNameOfClassFile(file), Place{root == "/" ? "/" + file : root + "/" + file, ""}});
    } else if (isClassFilePath(otherPath)) {
        std::vector<unsigned char> bytes;
        if (!readClassFileBytes(otherPath, bytes)) {
            m_openProblem = "cannot be read";
            return;
        }
        const DetachedParse parsed = parseDetached(bytes);
        if (!parsed.tree) {
            m_openProblem = parsed.error;
            return;
        }
        m_classFileTree = parsed.tree;
        // The name comes from the class's own this_class entry, not from the file name.
        listed.push_back({replaceChar(ConstantPoolView(parsed.tree).thisClassName(), '/', '.'), Place{otherPath, ""}});
    } else {
        listArchive(otherPath, "", listed);
    }
    // std::string compares bytes as unsigned values: the list's order.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The split keeps each pair at one index. The stable sort above leaves a class listed twice in
    // listing order, and load's lower_bound relies on that order.
    for (auto& [name, place] : listed) {
        m_names.push_back(std::move(name));
        m_places.push_back(std::move(place));
    }
}

void OtherFileClasses::listArchive(const std::string& archivePath, const std::string& shownPrefix,
                                   std::vector<std::pair<std::string, Place>>& listed)
{
    const ArchiveClassEntries entries = listClassEntries(archivePath);
    for (std::size_t i = 0; i < entries.names.size(); ++i)
        listed.push_back({shownPrefix + entries.names[i], Place{archivePath, entries.locations[i]}});
    // Nested archives are named as the class list names them, and opened
    // for reading only: nothing goes on the class path.
    for (const std::string& entry : entries.archives) {
        std::string nestedPath, problem;
        // An archive that cannot be opened is skipped and its problem dropped.
        if (openNestedArchive(archivePath, entry, nestedPath, problem))
            listArchive(nestedPath, shownPrefix + entry + kNestedSeparator, listed);
    }
}

bool OtherFileClasses::readBytes(const Place& place, std::vector<unsigned char>& bytes) const
{
    return place.entry.empty() ? readClassFileBytes(place.archive, bytes)
                               : readArchiveEntryBytes(place.archive, place.entry, bytes);
}

antlr::RefAST OtherFileClasses::load(const std::string& dottedName, std::string& problem) const
{
    problem.clear();
    const auto found = std::lower_bound(m_names.begin(), m_names.end(), dottedName);
    if (found == m_names.end() || *found != dottedName) {
        problem = dottedName + " is not listed";
        return antlr::nullAST;
    }
    // A class file lists only one class, so a name that passed the check above is that class.
    if (m_classFileTree)
        return m_classFileTree;
    std::vector<unsigned char> bytes;
    if (!readBytes(m_places[static_cast<std::size_t>(found - m_names.begin())], bytes)) {
        problem = "its bytes cannot be read";
        return antlr::nullAST;
    }
    DetachedParse parsed = parseDetached(bytes);
    if (!parsed.tree)
        problem = parsed.error;
    return parsed.tree;
}

antlr::RefAST loadClassForComparison(const std::string& dottedName, std::string& problem)
{
    // Cleared first, so that lastLoadProblem names only this load's problem.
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
