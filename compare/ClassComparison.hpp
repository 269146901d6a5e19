// The comparison of two parsed classes.
//
// By meaning (the default): fields and methods pair by name and
// descriptor, attributes by name within their owner, interfaces by name;
// every pool index is compared as what it resolves to, so a pool in another
// order is no difference, and the pool itself is not listed (what refers
// to it is). Code pairs instruction by instruction with operands by
// meaning, and branch targets, exception ranges, line and local-variable
// ranges agree when they point at paired instructions.
//
// Raw: the class trees item by item, as their labels read, in order.
#ifndef QUILLON_INSPECT_CLASSCOMPARISON_HPP
#define QUILLON_INSPECT_CLASSCOMPARISON_HPP

#include "ComparedItem.hpp"
#include "ValueAST.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The label of one node of the class tree as the tree shows it, with the
// pool number in front for entries of the pool (-1 for none).
using NodeLabel = std::function<std::string(int poolNumber, const RefAST& node)>;

struct ComparisonOptions {
    bool raw = false;
    NodeLabel rawLabel;                      // required when raw
    std::set<std::string> ignoredAttributes; // attribute names left out on both sides ("LineNumberTable")
};

// The items compared for the class whose tree starts at `classRoot` (the
// tree a parse returns). A null root gives an empty item.
ComparedItem meaningItems(const RefAST& classRoot, const std::set<std::string>& ignoredAttributes);
ComparedItem rawItems(const RefAST& classRoot, const NodeLabel& label, const std::set<std::string>& ignoredAttributes);

// The differences between two classes; empty when they compare equal.
std::vector<Difference> compareClasses(const RefAST& left, const RefAST& right, const ComparisonOptions& options);

#endif
