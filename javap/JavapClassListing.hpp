// A whole class as javap -c -p (JDK 17) writes it: "Compiled from" when the
// class names its source file, the class declaration, each field and
// method declaration, and under each method with code its instructions and
// exception table.
#ifndef QUILLON_INSPECT_JAVAPCLASSLISTING_HPP
#define QUILLON_INSPECT_JAVAPCLASSLISTING_HPP

#include "ValueAST.hpp"

#include <ostream>
#include <string>

// Which methods to list: all (an empty selector), those of a name
// ("<init>"), or the one of a name and descriptor ("<init>(CCZ)V").
struct MethodSelector {
    MethodSelector() = default;
    explicit MethodSelector(const std::string& text);
    bool all() const { return name.empty(); }
    bool matches(const std::string& methodName, const std::string& methodDescriptor) const;

    std::string name;
    std::string descriptor; // "" matches every descriptor
};

struct ListingSummary {
    std::size_t methods = 0;         // methods written
    std::size_t faultyCodeArrays = 0; // of which the code did not decode to its end
};

// Writes the listing of the class whose tree starts at `classRoot`. With a
// selector that is not all(), only the chosen methods are written (and no
// fields). A code array that does not decode is listed up to its fault,
// which the listing names.
ListingSummary writeJavapClass(std::ostream& out, const RefAST& classRoot, const MethodSelector& selector = {});

#endif
