// What refs and search share: every listed class of the FILEs read and
// parsed once, on its own, its references matched against a query, and one
// line printed per use: CLASS<TAB>MEMBER<TAB>PLACE<TAB>TEXT.
#ifndef QUILLON_CLI_REFERENCELISTING_HPP
#define QUILLON_CLI_REFERENCELISTING_HPP

#include "ReferenceQuery.hpp"

#include <string>
#include <vector>

// `readings`: the queries a target may mean, in order of preference; the
// lines of the first reading that finds something are printed. With
// `hierarchy`, a member query also counts references that name a subclass
// of its class (within the files) that does not declare the member itself.
// Returns grep's exit status: 0 found, 1 none, 2 trouble (a class that
// could not be read or parsed, reported on the standard error stream).
int listMatchingReferences(const std::vector<std::string>& files, std::vector<ReferenceQuery> readings,
                           bool hierarchy);

#endif
