// Two trees of compared items side by side: one row for each pair of
// counterparts and for each item that one side has alone, nested as the
// items nest, so that a viewer can show paired items on the same line and a
// blank line opposite an item the other side lacks.
//
// The rows follow the pairing of compareItems (ItemPairing.hpp). Items with
// an empty label (the top item, a method's instructions) add no row: their
// children stand in their place. The rows of keyed children come in the
// left side's order; an item only the right side has comes after the row
// of the item it follows on the right.
#ifndef QUILLON_INSPECT_ALIGNEDCOMPARISON_HPP
#define QUILLON_INSPECT_ALIGNEDCOMPARISON_HPP

#include "ComparedItem.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AlignedRow {
    enum class Status : std::uint8_t {
        Same,      // both sides, their own content equal
        Changed,   // both sides, their own content differs
        OnlyLeft,  // the right side lacks the item (or an item above it)
        OnlyRight, // the left side lacks it
    };

    const ComparedItem* left = nullptr;  // null where only the right side has the item
    const ComparedItem* right = nullptr; // null where only the left side has it
    Status status = Status::Same;
    // The row differs (its status is not Same) or a row below it does.
    bool holdsDifference = false;
    std::vector<AlignedRow> children;

    // A difference of its own: a changed row, or the top of an item one side
    // has alone (the rows below it are part of that difference).
    bool isDifference() const { return status != Status::Same; }
};

// The rows of `left` and `right` (a pair themselves) under one top row that
// stands for both. The rows point into the two trees, which must outlive them.
AlignedRow alignItems(const ComparedItem& left, const ComparedItem& right);

// The differences in the order the rows show them, top down: each changed
// row and each topmost row of an item one side has alone.
std::vector<const AlignedRow*> differenceRows(const AlignedRow& top);

// How many rows of each kind differenceRows lists.
struct DifferenceCounts {
    std::size_t changed = 0, onlyLeft = 0, onlyRight = 0;
    std::size_t total() const { return changed + onlyLeft + onlyRight; }
};
DifferenceCounts countDifferences(const AlignedRow& top);

#endif
