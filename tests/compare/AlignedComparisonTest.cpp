// The side-by-side rows of two trees of compared items, on trees built by
// hand: which items share a row, the status of each row, which rows hold a
// difference below them, and the order of the differences.
#include "AlignedComparison.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Order = ComparedItem::Order;
using Lines = std::vector<std::string>;

// Builds a test item whose children are compared by key unless `order` says otherwise; the "keyed
// children reordered" case shows keyed children pairing whatever their position.
ComparedItem item(const std::string& label, const std::string& value = {}, std::vector<ComparedItem> children = {},
                  Order order = Order::Keyed)
{
    ComparedItem made(label, value);
    made.children = std::move(children);
    made.order = order;
    return made;
}

// A root item with empty label and value. Only its children get rows in rowsOf. Nested inside
// another item, its children show at that item's level, as the "an item without a label adds no
// row" case shows.
ComparedItem top(std::vector<ComparedItem> children, Order order = Order::Keyed)
{
    return item("", "", std::move(children), order);
}

// Gives the blank side of a row when `side` is null, "label=value" when there is a value and the
// bare label otherwise: item("B", "2") gives "B=2", item("M") gives "M".
std::string text(const ComparedItem* side)
{
    if (!side)
        return "";
    return side->value.empty() ? side->label : side->label + "=" + side->value;
}

// One line a row: indent, status (= same, ~ changed, < only left, > only
// right), the two sides, and * when the row holds a difference.
void dump(const AlignedRow& row, int depth, Lines& out)
{
    // Indexed by the row status as an integer, so this relies on the four statuses being numbered
    // 0 to 3 in the order that the comment above lists them.
    static const char marks[] = {'=', '~', '<', '>'};
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += marks[static_cast<int>(row.status)];
    // A row only on the right with B reads ">  | B". The double space comes from the empty left
    // side.
    line += ' ' + text(row.left) + " | " + text(row.right);
    if (row.holdsDifference)
        line += " *";
    out.push_back(line);
    for (const AlignedRow& child : row.children)
        dump(child, depth + 1, out);
}

// Dumps only the rows under the root that alignItems returns, so the expected lines in the tests
// never include a row for the root itself.
Lines rowsOf(const ComparedItem& left, const ComparedItem& right)
{
    Lines out;
    for (const AlignedRow& row : alignItems(left, right).children)
        dump(row, 0, out);
    return out;
}

struct Case {
    const char* name;
    ComparedItem left, right;
    Lines rows;
};

TEST(AlignedComparison, RowsPairCounterpartsAndLeaveBlanksOppositeWhatOneSideLacks)
{
    // Each case reads as a name, then the left and right trees, then the expected dump. In "only
    // right before every paired item", X (left only) and B (right only) share no key, so they get
    // two rows rather than one changed row, and both come before A.
    const std::vector<Case> cases = {
        {"same", top({item("A", "1"), item("B", "2")}), top({item("A", "1"), item("B", "2")}),
         {"= A=1 | A=1", "= B=2 | B=2"}},
        {"changed value", top({item("A", "1"), item("B", "2")}), top({item("A", "1"), item("B", "3")}),
         {"= A=1 | A=1", "~ B=2 | B=3 *"}},
        {"only left, its children with it", top({item("A"), item("M", "", {item("X", "1")})}), top({item("A")}),
         {"= A | A", "< M |  *", "  < X=1 |  *"}},
        {"only right, after the row it follows on the right", top({item("A"), item("C")}),
         top({item("A"), item("B"), item("C")}), {"= A | A", ">  | B *", "= C | C"}},
        {"only right before every paired item", top({item("X"), item("A")}), top({item("B"), item("A")}),
         {"< X |  *", ">  | B *", "= A | A"}},
        {"keyed children reordered", top({item("A", "1"), item("B", "2"), item("C", "3")}),
         top({item("C", "3"), item("A", "1"), item("B", "2")}), {"= A=1 | A=1", "= B=2 | B=2", "= C=3 | C=3"}},
        {"nested difference marks its ancestors",
         top({item("M", "", {item("N", "", {item("X", "1"), item("Y")})}), item("Q", "", {item("Z")})}),
         top({item("M", "", {item("N", "", {item("X", "2"), item("Y")})}), item("Q", "", {item("Z")})}),
         {"= M | M *", "  = N | N *", "    ~ X=1 | X=2 *", "    = Y | Y", "= Q | Q", "  = Z | Z"}},
        {"a sequence with an insertion", top({item("a"), item("b"), item("c")}, Order::Sequence),
         top({item("a"), item("x"), item("b"), item("c")}, Order::Sequence),
         {"= a | a", ">  | x *", "= b | b", "= c | c"}},
        {"a changed stretch of a sequence pairs items of one key",
         top({item("a"), item("k", "1"), item("c")}, Order::Sequence),
         top({item("a"), item("k", "2"), item("c")}, Order::Sequence), {"= a | a", "~ k=1 | k=2 *", "= c | c"}},
        {"equal items of a sequence keep their children",
         top({item("S", "", {item("x", "1")}, Order::Sequence)}, Order::Sequence),
         top({item("S", "", {item("x", "1")}, Order::Sequence)}, Order::Sequence), {"= S | S", "  = x=1 | x=1"}},
        {"an item without a label adds no row", top({item("Code", "", {item("MAX", "1"), top({item("0: nop")})})}),
         top({item("Code", "", {item("MAX", "1"), top({item("0: nop"), item("1: return")})})}),
         {"= Code | Code *", "  = MAX=1 | MAX=1", "  = 0: nop | 0: nop", "  >  | 1: return *"}},
    };
    // The streamed name tells which case of the table failed.
    for (const Case& each : cases)
        EXPECT_EQ(rowsOf(each.left, each.right), each.rows) << each.name;
}

TEST(AlignedComparison, DifferencesAreListedTopDownOncePerItemOneSideHasAlone)
{
    // A changes value, M with X and Y exists only on the left, Z under N changes, and P exists
    // only on the right.
    const ComparedItem left = top({item("A", "1"), item("M", "", {item("X"), item("Y")}), item("N", "", {item("Z", "1")})});
    const ComparedItem right = top({item("A", "2"), item("N", "", {item("Z", "2")}), item("P")});
    const AlignedRow rows = alignItems(left, right);
    Lines listed;
    // M is listed once, and its children X and Y are not. N is not listed, because only its child
    // Z differs.
    for (const AlignedRow* row : differenceRows(rows))
        listed.push_back(text(row->left) + " | " + text(row->right));
    EXPECT_EQ(listed, (Lines{"A=1 | A=2", "M | ", "Z=1 | Z=2", " | P"}));
    const DifferenceCounts counts = countDifferences(rows);
    // Worked from the listing: two changed rows (A and Z), one only-left row (M, its children not
    // counted) and one only-right row (P).
    EXPECT_EQ(counts.changed, 2u);
    EXPECT_EQ(counts.onlyLeft, 1u);
    EXPECT_EQ(counts.onlyRight, 1u);
    // A tree aligned with itself yields no difference rows.
    EXPECT_TRUE(differenceRows(alignItems(left, left)).empty());
}

TEST(AlignedComparison, InstructionsOfCodePairThroughTheAlignmentOfTheirCode)
{
    // A method's code: one instruction inserted before a branch; the branch
    // still points at the same instruction, so only the insertion differs.
    auto code = [](bool inserted) {
        ComparedItem instructions;
        instructions.key = "\x01instructions";
        instructions.order = Order::Instructions;
        auto add = [&](const std::string& key, std::vector<std::int64_t> refs = {}) {
            // The label carries the index, such as "1: goto", but the key is the mnemonic alone,
            // so the same instruction at a shifted index can still pair.
            ComparedItem instruction = item(std::to_string(instructions.children.size()) + ": " + key);
            instruction.key = key;
            instruction.codeRefs = std::move(refs);
            instructions.children.push_back(std::move(instruction));
        };
        if (inserted)
            add("nop");
        // The reference is the index of the return in each listing: 1 without the inserted nop and
        // 2 with it. Both gotos therefore point at the same instruction.
        add("goto", {inserted ? 2 : 1});
        add("return");
        ComparedItem codeItem = item("Code", "", {std::move(instructions)});
        codeItem.codeScope = true;
        return top({std::move(codeItem)});
    };
    // The gotos and returns pair as same rows despite labels that differ by index. Only the nop,
    // and the Code row above it, are marked.
    EXPECT_EQ(rowsOf(code(false), code(true)),
              (Lines{"= Code | Code *", "  >  | 0: nop *", "  = 0: goto | 1: goto", "  = 1: return | 2: return"}));
    // One difference in all: the inserted nop.
    EXPECT_EQ(compareItems(code(false), code(true)).size(), 1u);
}

} // namespace
