// The classes of another file than the one the window has open, for a
// comparison. The class sources (class path and class cache) serve one file
// at a time: they are set up for the other file while its classes are
// listed and loaded, and set up again for the window's own file when the
// object goes. Trees loaded meanwhile stay valid; the window's classes are
// parsed again when they are next chosen.
#ifndef QUILLON_APP_OTHERFILECLASSES_HPP
#define QUILLON_APP_OTHERFILECLASSES_HPP

#include <antlr/AST.hpp>

#include <string>
#include <vector>

class OtherFileClasses {
public:
    // Lists the classes of `otherPath` (a class file, an archive or a
    // folder) as File > Open lists them. `ownPath` is the window's file
    // ("" for none), whose class sources are set up again at the end.
    OtherFileClasses(const std::string& otherPath, std::string ownPath);
    ~OtherFileClasses();
    OtherFileClasses(const OtherFileClasses&) = delete;
    OtherFileClasses& operator=(const OtherFileClasses&) = delete;

    // The dotted class names, in the class list's order.
    const std::vector<std::string>& names() const { return m_names; }
    // Why a class file listed no class (its parse error), or "".
    const std::string& openProblem() const { return m_openProblem; }

    // Loads a listed class as choosing it in the class list does. On
    // failure the tree is null and `problem` says why.
    antlr::RefAST load(const std::string& dottedName, std::string& problem) const;

private:
    std::string m_ownPath;
    std::vector<std::string> m_names;
    std::string m_openProblem;
};

// Loads a class of the class sources as they are set up, as choosing it in
// the class list does; on failure the tree is null and `problem` says why.
antlr::RefAST loadClassForComparison(const std::string& dottedName, std::string& problem);

#endif
