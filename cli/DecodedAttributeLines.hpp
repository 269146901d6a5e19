// For `quillon-cli tree --decode`: the decoded contents of every attribute
// the grammar keeps as raw bytes, placed under its item of the tree.
#ifndef QUILLON_CLI_DECODEDATTRIBUTELINES_HPP
#define QUILLON_CLI_DECODEDATTRIBUTELINES_HPP

#include "InMemoryClassTree.hpp"
#include "ValueAST.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Writes `rows` (the class tree of `classRoot` as ShowClass made it) one
// item a line as `rowText` gives it, and under each raw attribute that has
// a decoder, after the attribute's own children, its decoded lines one
// level in, each starting with "| " so that none reads as an item.
void printTreeWithDecodedAttributes(std::ostream& out, const std::vector<InMemoryClassTree::Row>& rows,
                                    const RefAST& classRoot,
                                    const std::function<std::string(const InMemoryClassTree::Row&)>& rowText);

#endif
