// The classes of another file than those the window has open, for a
// comparison. They are listed and read without the class sources (class
// path and class cache), each class parsed on its own from its bytes, so
// that what the window has open stays exactly as it is.
#ifndef QUILLON_APP_OTHERFILECLASSES_HPP
#define QUILLON_APP_OTHERFILECLASSES_HPP

#include <antlr/AST.hpp>

#include <string>
#include <vector>

class OtherFileClasses {
public:
    // Lists the classes of `otherPath` (a class file, an archive with the
    // archives nested in it, or a folder) as File > Open lists them.
    explicit OtherFileClasses(const std::string& otherPath);

    // The dotted class names, in the class list's order.
    const std::vector<std::string>& names() const { return m_names; }
    // Why a class file listed no class (its parse error), or "".
    const std::string& openProblem() const { return m_openProblem; }

    // Parses a listed class from its bytes. On failure the tree is null and
    // `problem` says why.
    antlr::RefAST load(const std::string& dottedName, std::string& problem) const;

private:
    // Where a listed class's bytes are: an entry of an archive (nested or
    // not), or a file when `entry` is empty.
    struct Place {
        std::string archive;
        std::string entry;
    };
    void listArchive(const std::string& archivePath, const std::string& shownPrefix,
                     std::vector<std::pair<std::string, Place>>& listed);
    bool readBytes(const Place& place, std::vector<unsigned char>& bytes) const;

    std::vector<std::string> m_names;
    std::vector<Place> m_places;
    std::string m_openProblem;
    // A class file's tree, parsed while it was listed.
    antlr::RefAST m_classFileTree;
};

// Loads a class of the class sources as they are set up, as choosing it in
// the class list does; on failure the tree is null and `problem` says why.
antlr::RefAST loadClassForComparison(const std::string& dottedName, std::string& problem);

#endif
