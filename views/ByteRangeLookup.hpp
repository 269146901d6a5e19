// Finding the item of a class tree that a byte belongs to, over any tree
// whose items carry byte ranges (the Qt tree of the viewer, a test's tree).
//
// Siblings lie in file order and do not overlap, so each level is a binary
// search: a click in a constant pool of 65535 entries looks at a few dozen
// of them, not all.
#ifndef QUILLON_VIEWS_BYTERANGELOOKUP_HPP
#define QUILLON_VIEWS_BYTERANGELOOKUP_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <functional>
#include <optional>

// Among `count` siblings in file order, the index of the one whose range
// holds `offset`, or none. Siblings with empty ranges (items read from no
// bytes of their own) hold nothing.
std::optional<std::size_t> siblingHolding(std::size_t count, const std::function<ByteRange(std::size_t)>& rangeOf,
                                          std::uint32_t offset);

// From `top` down, at each level the child whose range holds `offset`: the
// deepest item holding it, or `top` itself when no child does. `top` is
// taken to hold every offset (the class item stands for the whole file).
template <class Item, class ChildCount, class ChildAt, class RangeOf>
Item deepestItemHolding(Item top, std::uint32_t offset, ChildCount childCount, ChildAt childAt, RangeOf rangeOf)
{
    Item item = top;
    for (;;) {
        const std::optional<std::size_t> index = siblingHolding(
            childCount(item), [&](std::size_t i) { return rangeOf(childAt(item, i)); }, offset);
        if (!index)
            return item;
        item = childAt(item, *index);
    }
}

#endif
