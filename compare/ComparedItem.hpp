// Two trees of comparable items, and the differences between them.
//
// A class is turned into such a tree once per side (ClassComparison.hpp):
// each item carries what identifies it among its siblings and what is
// compared, already resolved through the class's own constant pool, so the
// comparison below needs neither pool and sees no pool index.
#ifndef QUILLON_INSPECT_COMPAREDITEM_HPP
#define QUILLON_INSPECT_COMPAREDITEM_HPP

#include <cstdint>
#include <string>
#include <vector>

struct ComparedItem {
    // How the children of an item are paired with their counterparts.
    enum class Order : std::uint8_t {
        Keyed,        // by key: the n-th child of a key pairs with the n-th of the same key; order is no difference
        Sequence,     // in order, aligned on their whole content; a pair in a changed stretch is compared further
        Instructions, // in order, the longest run of equal keys; then the code references of each pair must agree
    };

    std::string label;  // the item's step in a difference's path; "" adds no step
    std::string key;    // what pairs it with its counterpart among its siblings
    // Instructions only: among equally long pairings of the two sides, the
    // one that pairs the most instructions of equal hints is taken, so that
    // an instruction code jumps to pairs with one code jumps to when it can.
    std::string pairingHint;
    std::string value;  // compared and shown after the label; "" for none
    // Instruction numbers in the enclosing code that the item points at (a
    // branch target, the start of a line or of an exception range). They are
    // compared through the pairing of the two sides' instructions, not as
    // numbers, so that code moved by an insertion elsewhere compares equal.
    // An offset that is no instruction's start is kept as -(offset + 1).
    std::vector<std::int64_t> codeRefs;
    Order order = Order::Keyed;
    // Set on a method's code: its Instructions child is paired first, and the
    // codeRefs of every item below translate through that pairing.
    bool codeScope = false;
    // Set on the items of the raw comparison: the label is compared too.
    bool labelCompared = false;
    std::vector<ComparedItem> children;

    ComparedItem() = default;
    ComparedItem(std::string itemLabel, std::string itemValue = {})
        : label(itemLabel), key(std::move(itemLabel)), value(std::move(itemValue)) {}
};

// One line of the comparison: an item (or its value) that the left side has
// and the right side has not in that form, or the other way round.
struct Difference {
    enum class Side : std::uint8_t { Left, Right };
    Side side;
    std::string path;  // the labels from the top, joined by " / "
    std::string value; // the item's value on that side, or ""

    // "- PATH = VALUE" or "+ PATH", as a line of quillon-cli diff.
    std::string text() const;
};

// The differences between two trees, in the left tree's order with the
// items only the right side has after those of the left at each level. An
// item found on one side only is one line; its children are not listed.
std::vector<Difference> compareItems(const ComparedItem& left, const ComparedItem& right);

#endif
