// The hex pane's logic without a widget: rows and columns of the dump, hit
// testing, the copied text, and finding the item that holds a byte.
#include "ByteRangeLookup.hpp"
#include "HexLayout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace HexLayout;

TEST(HexLayout, RowCountRoundsUpAndMakesRoomForACellPastTheEnd)
{
    struct Case {
        std::size_t bytes, extra, rows;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {16, 0, 1}, {17, 0, 2}, {16, 1, 2}, {15, 1, 1}, {0, 1, 1},
                 {16u << 20, 0, 1u << 20}};
    for (const Case& c : cases)
        EXPECT_EQ(rowCount(c.bytes, c.extra), c.rows) << c.bytes << " bytes, " << c.extra << " extra";
}

TEST(HexLayout, ColumnsHitTheirByteAndGapsHitNothing)
{
    // "00000010  CA FE BA BE 00 00 00 34  00 1D 0A 00 06 00 0F 09  ...4........"
    //  0         10                      35                      60
    struct Case {
        int textColumn;
        std::optional<int> byte;
    } cases[] = {
        {0, std::nullopt},  {9, std::nullopt},  // the offset column and the gap after it
        {10, 0},  {11, 0},  {12, 0},            // a pair and the blank after it
        {13, 1},  {31, 7},  {33, 7},
        {34, std::nullopt},                      // the extra blank after the eighth pair
        {35, 8},  {56, 15}, {58, 15},
        {59, std::nullopt},                      // between hex and ASCII
        {60, 0},  {75, 15}, {76, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteColumnAt(c.textColumn), c.byte) << "text column " << c.textColumn;
    // Every byte's own columns lead back to it.
    for (int column = 0; column < kBytesPerRow; ++column) {
        EXPECT_EQ(byteColumnAt(hexColumnOf(column)), column);
        EXPECT_EQ(byteColumnAt(hexColumnOf(column) + 1), column);
        EXPECT_EQ(byteColumnAt(asciiColumnOf(column)), column);
    }
}

TEST(HexLayout, RowTextShowsOffsetHexAndPrintableAscii)
{
    std::vector<unsigned char> bytes = {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x34, 'A', ' ', '~', 0x7F, 0x1F, 0x80, 0xFF, 'z',
                                        'q', 0x0A};
    EXPECT_EQ(rowText(bytes.data(), bytes.size(), 0),
              "00000000  CA FE BA BE 00 00 00 34  41 20 7E 7F 1F 80 FF 7A  .......4A ~....z");
    // The last row is blank where the bytes end, at full width.
    const std::string last = rowText(bytes.data(), bytes.size(), 1);
    EXPECT_EQ(last, "00000010  71 0A" + std::string(45, ' ') + "q." + std::string(14, ' '));
    EXPECT_EQ(last.size(), static_cast<std::size_t>(kRowColumns));
}

TEST(HexLayout, HexTextIsTheRangeCutToTheBytesSixteenALine)
{
    std::vector<unsigned char> bytes(40);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    struct Case {
        ByteRange range;
        std::string text;
    } cases[] = {
        {{6, 8}, "06 07\n"},
        {{39, 40}, "27\n"},
        {{2, 19}, "02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11\n12\n"},
        {{36, 99}, "24 25 26 27\n"}, // cut at the end of the bytes
        {{5, 5}, ""},
        {{50, 60}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexText(bytes.data(), bytes.size(), c.range), c.text) << c.range.start << ".." << c.range.end;
}

TEST(HexLayout, StatusTextGivesTheOffsetInHexAndDecimalAndTheLength)
{
    EXPECT_EQ(byteStatusText(26, 4), "Offset 0x1A (26)  Length 4");
    EXPECT_EQ(byteStatusText(0, 0), "Offset 0x0 (0)  Length 0");
}

// ---- The deepest item holding a byte ---------------------------------------------

// A tree of ranges shaped like a class's: items with bytes of their own
// beside their children, items read from no bytes (empty ranges), and gaps.
struct Node {
    std::string name;
    ByteRange range;
    std::vector<Node> children;
};

const Node* deepest(const Node& top, std::uint32_t offset)
{
    return deepestItemHolding(
        &top, offset, [](const Node* n) { return n->children.size(); },
        [](const Node* n, std::size_t i) { return &n->children[i]; }, [](const Node* n) { return n->range; });
}

TEST(ByteRangeLookup, FindsTheDeepestItemHoldingEachByte)
{
    const Node top{"class", {0, 40}, {
        {"magic", {0, 4}, {}},
        {"pool", {4, 20}, {
            {"count", {4, 6}, {}},
            {"long", {6, 15}, {{"value", {7, 15}, {}}}},
            {"continued", {15, 15}, {}},
            {"class", {15, 18}, {{"index", {16, 18}, {}}}},
            {"empty-at-end", {18, 18}, {}},
        }},
        {"wrapper", {20, 20}, {}},
        {"methods", {20, 40}, {{"code", {30, 34}, {}}}},
    }};
    struct Case {
        std::uint32_t offset;
        const char* item;
    } cases[] = {
        {0, "magic"}, {3, "magic"}, {4, "count"}, {6, "long"}, {7, "value"}, {14, "value"},
        {15, "class"},  // not the empty slot before it
        {16, "index"}, {18, "pool"}, {19, "pool"}, // pool bytes that no entry holds
        {20, "methods"}, {29, "methods"}, {30, "code"}, {33, "code"}, {34, "methods"},
        {40, "class"}, {1000, "class"}, // past the end: the top item
    };
    for (const Case& c : cases)
        EXPECT_EQ(deepest(top, c.offset)->name, c.item) << "offset " << c.offset;
}

TEST(ByteRangeLookup, SiblingsWithoutRangesHoldNothing)
{
    // A tree whose ranges were never filled: every click lands on the top item.
    const Node top{"class", {}, {{"a", {}, {}}, {"b", {}, {}}}};
    EXPECT_EQ(deepest(top, 0)->name, "class");
    EXPECT_EQ(siblingHolding(0, [](std::size_t) { return ByteRange{}; }, 0), std::nullopt);
}

TEST(ByteRangeLookup, ABinarySearchFindsEveryEntryOfALargePool)
{
    // 65535 two-byte entries, each followed by an empty slot.
    std::vector<ByteRange> ranges;
    for (std::uint32_t i = 0; i < 65535; ++i) {
        ranges.push_back({10 + 2 * i, 12 + 2 * i});
        ranges.push_back({12 + 2 * i, 12 + 2 * i});
    }
    std::size_t looks = 0;
    auto rangeOf = [&](std::size_t i) {
        ++looks;
        return ranges[i];
    };
    for (std::uint32_t entry : {0u, 1u, 32767u, 65534u}) {
        EXPECT_EQ(siblingHolding(ranges.size(), rangeOf, 10 + 2 * entry + 1), 2 * entry);
    }
    EXPECT_EQ(siblingHolding(ranges.size(), rangeOf, 9), std::nullopt);
    EXPECT_EQ(siblingHolding(ranges.size(), rangeOf, 10 + 2 * 65535), std::nullopt);
    EXPECT_LT(looks, 6u * 20u); // a few dozen per search, not one per entry
}

} // namespace
