// Checks the byte ranges of a parsed class: the top-level nodes tile the
// file, every child lies inside its parent, and siblings follow one another
// in file order without overlap.
#ifndef QUILLON_TESTS_RANGEINVARIANTS_HPP
#define QUILLON_TESTS_RANGEINVARIANTS_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <string>

// "" when the ranges of `first` and its siblings hold for a file of
// `fileSize` bytes; otherwise the first break found, naming the node by its
// path of type names and the offset where the break is.
std::string rangeInvariantBreak(RefAST first, std::uint32_t fileSize);

// `node` and its first `siblings - 1` following siblings with their
// descendants as "TYPE[start,end)(children)", the offsets counted from the
// start of `node`, so that a case reads the same wherever the node lies.
std::string dumpRanges(RefAST node, int siblings = 1);

#endif
