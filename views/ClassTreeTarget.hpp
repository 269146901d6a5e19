// The four operations of a tree widget that the class structure tree needs.
//
// The projection (ClassTreeProjection.hpp) drives any implementation of this
// interface: the Qt tree of the viewer, the in-memory tree of the tests and
// the command-line printer all get the same items with the same labels.
#ifndef QUILLON_VIEWS_CLASSTREETARGET_HPP
#define QUILLON_VIEWS_CLASSTREETARGET_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <string>
#include <utility>

// What the projection hands a target for one item; each target shows the
// parts it needs.
struct ClassTreeItem {
    ClassTreeItem() = default;
    ClassTreeItem(std::string itemLabel, std::string itemMeaning = {}, ByteRange itemRange = {})
        : label(std::move(itemLabel)), meaning(std::move(itemMeaning)), range(itemRange) {}

    std::string label;   // the item's text (a byte string), as the tree shows it
    std::string meaning; // what the item means to a reader; "" when it has none
    ByteRange range;     // the bytes of the class file that the item stands for
};

class ClassTreeTarget {
public:
    // An item of the tree, opaque to the projection. rootHandle() stands for
    // the invisible parent of the top-level items.
    using ItemHandle = std::uintptr_t;

    virtual ~ClassTreeTarget() = default;

    // Empties the tree; handles handed out before are invalid afterwards.
    virtual void deleteAllItems() = 0;
    // Appends `item` as the last child of `parent`, or as the last top-level
    // item when `parent` is rootHandle().
    virtual ItemHandle insertItem(ItemHandle parent, const ClassTreeItem& item) = 0;
    // Shows the children of `item`.
    virtual void expandItem(ItemHandle item) = 0;
    virtual ItemHandle rootHandle() const = 0;
};

#endif
