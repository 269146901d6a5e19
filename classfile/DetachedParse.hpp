// Parsing class bytes on their own: no class path, no class cache, no
// loading of super classes. For work over every class of what is open
// (references, searching), which needs each tree once and lets it go.
// The parse keeps the parser's bounds (nesting, nodes per class).
#ifndef QUILLON_CLASSPATH_DETACHEDPARSE_HPP
#define QUILLON_CLASSPATH_DETACHEDPARSE_HPP

#include "ValueAST.hpp"

#include <string>
#include <vector>

struct DetachedParse {
    RefAST tree;       // null when the parse failed
    std::string error; // the parser's text, on failure
};

DetachedParse parseDetached(const std::vector<unsigned char>& bytes);

#endif
