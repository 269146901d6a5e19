// How the items of two trees of comparable items pair up (ComparedItem.hpp
// says by what), walked for whoever reads the pairing: the list of
// differences of compareItems, and the side-by-side rows of
// AlignedComparison.hpp.
#ifndef QUILLON_INSPECT_ITEMPAIRING_HPP
#define QUILLON_INSPECT_ITEMPAIRING_HPP

#include "ComparedItem.hpp"

class ItemPairingVisitor {
public:
    virtual ~ItemPairingVisitor() = default;
    // Two items that are counterparts. `sameContent` says whether what they
    // hold themselves agrees (the value, or the code references through the
    // pairing of their code, and the label where it is compared); their
    // children are walked after this call, then leavePair is called.
    virtual void enterPair(const ComparedItem& left, const ComparedItem& right, bool sameContent) = 0;
    virtual void leavePair(const ComparedItem& left, const ComparedItem& right) = 0;
    // Two items of a sequence equal in all they hold, their children
    // included; they are not walked further (their children pair in order).
    virtual void identical(const ComparedItem& left, const ComparedItem& right) = 0;
    // An item that has no counterpart on the other side; its children are
    // not walked.
    virtual void only(Difference::Side side, const ComparedItem& item) = 0;
};

// Walks the pairing of `left` and `right`, themselves a pair, top down. At
// each level the pairs and the items of one side come in the left tree's
// order: keyed children in the left's order with the right's unpaired ones
// after them, sequences in order, with the unpaired items of a changed
// stretch after its pairs (the left side's before the right side's).
void walkItemPairing(const ComparedItem& left, const ComparedItem& right, ItemPairingVisitor& visitor);

#endif
