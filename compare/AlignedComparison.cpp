/*
 * Builds the side-by-side row tree from the pairing walk, then reads the differences out of it.
 * alignItems lets walkItemPairing drive a RowBuilder, which keeps a stack of open rows across
 * matched enter and leave calls. Paired-equal subtrees and one-sided items are expanded into rows
 * by addRowsInOrder. When a keyed row is left, its right-only children move next to their
 * right-side neighbours. markDifferences then sets holdsDifference bottom-up, which differenceRows
 * and countDifferences use to skip subtrees that hold no difference.
 */
#include "AlignedComparison.hpp"

#include "ItemPairing.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

using Status = AlignedRow::Status;

// Items with an empty label on both sides stand for their children.
bool addsNoRow(const ComparedItem* left, const ComparedItem* right)
{
    // An absent side counts as unlabelled, so a one-sided item with an empty label also adds no
    // row.
    return (!left || left->label.empty()) && (!right || right->label.empty());
}

// Rows for `left` and `right` and everything below them, paired in order:
// either one side alone, or two items equal in all they hold.
void addRowsInOrder(std::vector<AlignedRow>& rows, const ComparedItem* left, const ComparedItem* right, Status status)
{
    // Children go into the new row when one is added; otherwise they go into the same vector as
    // the skipped item and take its place.
    std::vector<AlignedRow>* into = &rows;
    if (!addsNoRow(left, right)) {
        AlignedRow row;
        row.left = left;
        row.right = right;
        row.status = status;
        rows.push_back(std::move(row));
        // Taken after push_back; the recursive calls below grow only this row's children vector,
        // never rows itself.
        into = &rows.back().children;
    }
    // The count comes from whichever side is present; when both are, the two are paired child by
    // child by index.
    const std::size_t count = left ? left->children.size() : right->children.size();
    for (std::size_t i = 0; i < count; ++i)
        addRowsInOrder(*into, left ? &left->children[i] : nullptr, right ? &right->children[i] : nullptr, status);
}

// The place of a row's right item among `right`'s children, or -1.
std::ptrdiff_t rightPlace(const AlignedRow& row, const ComparedItem& right)
{
    // The right item's address is tested against the storage of right's own children, so rows
    // pointing anywhere else get -1.
    if (!row.right || right.children.empty())
        return -1;
    const ComparedItem* first = right.children.data();
    if (row.right < first || row.right >= first + right.children.size())
        return -1;
    return row.right - first;
}

// Keyed children come in the left side's order with the right side's
// unpaired ones at the end; each of those moves to after the row of the item
// it follows on the right side.
void placeRightOnlyRows(std::vector<AlignedRow>& rows, const ComparedItem& right)
{
    std::vector<AlignedRow> placed, rightOnly;
    for (AlignedRow& row : rows)
        (row.status == Status::OnlyRight && rightPlace(row, right) >= 0 ? rightOnly : placed).push_back(std::move(row));
    if (rightOnly.empty()) {
        rows = std::move(placed);
        return;
    }
    for (AlignedRow& row : rightOnly) {
        const std::ptrdiff_t place = rightPlace(row, right);
        std::ptrdiff_t after = -1, before = -1;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const std::ptrdiff_t other = rightPlace(placed[i], right);
            if (other < 0)
                continue;
            // after tracks the row with the largest right place still below this one: its closest
            // predecessor on the right side. Example: right has A(0) X(1) B(2) and left has B then
            // A, so placed is [B, A] and X has place 1. Only A is below 1, so X goes after A: [B,
            // A, X].
            if (other < place && (after < 0 || other > rightPlace(placed[static_cast<std::size_t>(after)], right)))
                after = static_cast<std::ptrdiff_t>(i);
            if (before < 0)
                before = static_cast<std::ptrdiff_t>(i);
        }
        // With no predecessor, the row goes before the first placed row that has a right place at
        // all; with none, it goes at the end.
        const std::ptrdiff_t at = after >= 0 ? after + 1 : before >= 0 ? before : static_cast<std::ptrdiff_t>(placed.size());
        // Each insertion is visible to the next search, so a run of unpaired items keeps its
        // right-side order, as each finds the one before it.
        placed.insert(placed.begin() + at, std::move(row));
    }
    rows = std::move(placed);
}

// Turns the visitor calls into rows. m_open has one entry per entered pair not yet left, so each
// enterPair must be matched by a leavePair; the first pair entered fills the top row itself.
class RowBuilder : public ItemPairingVisitor {
public:
    explicit RowBuilder(AlignedRow& top) : m_top(top) {}

    void enterPair(const ComparedItem& left, const ComparedItem& right, bool sameContent) override
    {
        if (m_open.empty()) {
            m_top.left = &left;
            m_top.right = &right;
            m_top.status = sameContent ? Status::Same : Status::Changed;
            m_open.push_back(&m_top);
            return;
        }
        AlignedRow* parent = m_open.back();
        // An unlabelled pair adds no row but pushes its parent again, so its leavePair still pops
        // one entry and its children land in the parent.
        if (addsNoRow(&left, &right)) {
            m_open.push_back(parent);
            return;
        }
        AlignedRow row;
        row.left = &left;
        row.right = &right;
        row.status = sameContent ? Status::Same : Status::Changed;
        parent->children.push_back(std::move(row));
        // No sibling is added until this row is left, so the pointer holds.
        m_open.push_back(&parent->children.back());
    }

    void leavePair(const ComparedItem& left, const ComparedItem& right) override
    {
        AlignedRow* row = m_open.back();
        m_open.pop_back();
        // The check on row->left skips pairs that added no row, whose stack entry is their parent;
        // that parent is reordered when its own pair is left.
        if (left.order == ComparedItem::Order::Keyed && row->left == &left)
            placeRightOnlyRows(row->children, right);
    }

    void identical(const ComparedItem& left, const ComparedItem& right) override
    {
        addRowsInOrder(m_open.back()->children, &left, &right, Status::Same);
    }

    void only(Difference::Side side, const ComparedItem& item) override
    {
        const bool left = side == Difference::Side::Left;
        // The one-sided status is given to the whole subtree below the item as well.
        addRowsInOrder(m_open.back()->children, left ? &item : nullptr, left ? nullptr : &item,
                       left ? Status::OnlyLeft : Status::OnlyRight);
    }

private:
    AlignedRow& m_top;
    std::vector<AlignedRow*> m_open; // the rows whose children are being added
};

bool markDifferences(AlignedRow& row)
{
    bool below = false;
    for (AlignedRow& child : row.children)
        below = markDifferences(child) || below;
    row.holdsDifference = row.isDifference() || below;
    return row.holdsDifference;
}

void collectDifferences(const AlignedRow& row, std::vector<const AlignedRow*>& out)
{
    for (const AlignedRow& child : row.children) {
        if (!child.holdsDifference)
            continue;
        if (child.isDifference())
            out.push_back(&child);
        // Rows of a one-sided item are not descended into, because its top row stands for all of
        // them.
        if (child.status == Status::Same || child.status == Status::Changed)
            collectDifferences(child, out);
    }
}

} // namespace

AlignedRow alignItems(const ComparedItem& left, const ComparedItem& right)
{
    AlignedRow top;
    RowBuilder builder(top);
    walkItemPairing(left, right, builder);
    // Must follow the walk: differenceRows and countDifferences read holdsDifference.
    markDifferences(top);
    return top;
}

std::vector<const AlignedRow*> differenceRows(const AlignedRow& top)
{
    std::vector<const AlignedRow*> rows;
    // The top row is itself a difference when the two roots' own content differs.
    if (top.isDifference())
        rows.push_back(&top);
    collectDifferences(top, rows);
    return rows;
}

DifferenceCounts countDifferences(const AlignedRow& top)
{
    DifferenceCounts counts;
    // Example: a changed method that holds an instruction only the left side has, plus a
    // right-only field with two children, counts changed 1, onlyLeft 1 and onlyRight 1. The
    // field's children are not counted.
    for (const AlignedRow* row : differenceRows(top)) {
        switch (row->status) {
        case Status::Changed: ++counts.changed; break;
        case Status::OnlyLeft: ++counts.onlyLeft; break;
        case Status::OnlyRight: ++counts.onlyRight; break;
        case Status::Same: break;
        }
    }
    return counts;
}
