// What the window reports of a class: the rules of the format it breaks
// (ClassChecks.hpp) and the types of its code (TypeChecks.hpp), over the
// class hierarchy of what is open and then the JDK's.
#ifndef QUILLON_APP_CLASSPROBLEMS_HPP
#define QUILLON_APP_CLASSPROBLEMS_HPP

#include "ClassChecks.hpp"
#include "OpenClassHierarchy.hpp"

#include <memory>
#include <optional>

class ClassProblems {
public:
    // The problems of the class whose tree starts at `tree`: a listed class
    // (`ref`) looks up the classes it needs as loading it does, another one
    // over the class path.
    std::vector<Problem> of(const RefAST& tree, const std::optional<ListedClassRef>& ref);

    // What is open changed: the hierarchy is read anew when next asked.
    void reset() { m_hierarchies.reset(); }

private:
    std::unique_ptr<OpenClassHierarchies> m_hierarchies;
};

#endif
