// What the Code and Details tabs show, without widgets: the listing of one
// method with its instructions' bytes, source lines and exception ranges,
// the method and attribute around a tree item, and an attribute's details.
#include "AttributeDetails.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "CodeClass.hpp"
#include "CodeListing.hpp"
#include "ItemContext.hpp"
#include "NodeAccess.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using T = ClassFileTokenTypes;

// The child indexes from the top item down to the first node, in the
// tree's order, that `matches` (empty when none does).
bool findPath(RefAST node, const std::function<bool(const RefAST&)>& matches, std::vector<std::size_t>& path)
{
    // Walks the siblings from node on, depth first. Each sibling's index is pushed before it is
    // tested, so a match leaves its own index last. A subtree that holds no match pops its index
    // again, so when false is returned the path is as the caller passed it.
    for (std::size_t index = 0; node; node = node->getNextSibling(), ++index) {
        path.push_back(index);
        // A node is tested before its children, so when an item and one of its descendants both
        // match, the item wins. The first match in tree order ends every level of the recursion at
        // once.
        if (matches(node) || findPath(node->getFirstChild(), matches, path))
            return true;
        path.pop_back();
    }
    return false;
}

// The first index is the root's own position among its siblings (0 for the root itself), and each
// later one is a child index below it. So path.size() is the depth the context lookup is asked to
// descend.
std::vector<std::size_t> pathTo(const RefAST& root, const std::function<bool(const RefAST&)>& matches)
{
    std::vector<std::size_t> path;
    findPath(root, matches, path);
    return path;
}

class CodeTabsLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Method 0 is the listed code, method 1 has no code and method 2 holds malformed code. The
        // tests below index m_methods by these positions, which is why exactly three are required.
        m_parsed = parseBytes(codeClass());
        ASSERT_TRUE(m_parsed.ok()) << m_parsed.error;
        // Built once the tree exists. Every CodeListing and attributeDetails call below borrows it
        // by reference, and it lives for the whole test.
        m_pool = std::make_unique<ConstantPoolView>(m_parsed.tree);
        const ClassNodes nodes(m_parsed.tree);
        m_methods = childrenOfType(nodes.methods, T::METHOD_INFO);
        ASSERT_EQ(m_methods.size(), 3u);
    }

    // The Code attribute node of the given method, or nullAST for the method without code.
    RefAST codeOf(std::size_t method) const { return MemberNodes(m_methods[method]).code; }

    // Feeds locateItem the path one level at a time. When deepestAsked is given, it must start at
    // the smallest level of interest, since only std::max raises it. Afterwards it shows how far
    // down locateItem actually asked.
    ItemContext contextOf(const std::vector<std::size_t>& path, std::size_t* deepestAsked = nullptr) const
    {
        return locateItem(m_parsed.tree, path.size(), [&](std::size_t level) {
            if (deepestAsked)
                *deepestAsked = std::max(*deepestAsked, level);
            return path[level];
        });
    }

    // The kind node of the first class-level attribute whose unknownName equals name, or nullAST
    // when none does.
    RefAST classAttribute(const std::string& name) const
    {
        for (const AttributeNode& attribute : attributesUnder(ClassNodes(m_parsed.tree).attributes))
            if (attribute.unknownName == name)
                return attribute.kind;
        return nullAST;
    }

    ParseOutcome m_parsed;
    std::unique_ptr<ConstantPoolView> m_pool;
    std::vector<RefAST> m_methods;
};

TEST_F(CodeTabsLogic, ListsTheMethodAsJavapWithTheLinesOfEachInstruction)
{
    const CodeListing listing(codeOf(0), *m_pool);
    // A faulted listing would make the counts and lines below meaningless, hence the fatal
    // asserts.
    ASSERT_FALSE(listing.faulted());
    ASSERT_EQ(listing.instructionCount(), 4u);
    const std::vector<std::string> expected = {
        "   0: iload_1",
        "   1: tableswitch   { // 0 to 1",
        "                 0: 24",
        "                 1: 30",
        "           default: 30",
        "      }",
        "  24: iinc_w        1, 5",
        "  30: return",
    };
    // Four instructions take eight lines because the tableswitch adds one line per case, one for
    // default and one for its closing brace.
    EXPECT_EQ(listing.lines(), expected);
    // The switch owns its five lines; the others one each.
    EXPECT_EQ(listing.firstLineOf(1), 1u);
    EXPECT_EQ(listing.lineCountOf(1), 5u);
    EXPECT_EQ(listing.firstLineOf(2), 6u);
    for (std::size_t line = 1; line <= 5; ++line)
        EXPECT_EQ(listing.instructionOfLine(line), std::optional<std::size_t>(1)) << line;
    EXPECT_EQ(listing.instructionOfLine(8), std::nullopt);
}

TEST_F(CodeTabsLogic, EveryByteOfTheCodeBelongsToTheInstructionThatHoldsIt)
{
    const CodeListing listing(codeOf(0), *m_pool);
    const ByteRange code = listing.codeRange();
    // Worked size: iload_1 is 1 byte. The tableswitch at 1 pads to offset 4, then default, low and
    // high take 12 bytes and its two jump entries 8, ending at 24. iinc_w (wide prefix, opcode,
    // two-byte index, two-byte constant) takes 6, ending at 30. Return takes 1, for 31.
    ASSERT_EQ(code.size(), 31u);
    // Code offset -> instruction: the opcodes, the tableswitch's padding
    // (2, 3) and table, the wide prefix and operands of iinc_w.
    const struct {
        std::uint32_t offset;
        std::size_t instruction;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {23, 1}, {24, 2}, {25, 2}, {29, 2}, {30, 3}};
    for (const auto& c : cases) {
        // Each offset must map to the same instruction whether it is counted from the start of the
        // code array or from the start of the file.
        EXPECT_EQ(listing.instructionAtCodeOffset(c.offset), std::optional<std::size_t>(c.instruction)) << c.offset;
        EXPECT_EQ(listing.instructionAtFileOffset(code.start + c.offset), std::optional<std::size_t>(c.instruction))
            << c.offset;
    }
    // Outside the code array nothing is chosen.
    EXPECT_EQ(listing.instructionAtCodeOffset(31), std::nullopt);
    EXPECT_EQ(listing.instructionAtFileOffset(code.start - 1), std::nullopt);
    // Ranges are half-open, so code.end is the first byte after the code and lies outside it, like
    // the byte before code.start.
    EXPECT_EQ(listing.instructionAtFileOffset(code.end), std::nullopt);
    // And each instruction's bytes are exactly its own.
    EXPECT_EQ(listing.fileRangeOf(1), (ByteRange{code.start + 1, code.start + 24}));
    EXPECT_EQ(listing.fileRangeOf(2), (ByteRange{code.start + 24, code.start + 30}));
    // The last instruction's range ends exactly at the end of the code array, so no byte is left
    // without an owner.
    EXPECT_EQ(listing.fileRangeOf(3), (ByteRange{code.start + 30, code.end}));
}

TEST_F(CodeTabsLogic, TheMarginShowsSourceLinesAndExceptionRangesInLanes)
{
    const CodeListing listing(codeOf(0), *m_pool);
    // A source line that starts inside an instruction shows at it, on its
    // first line only.
    const std::vector<std::string> margin = {"10", "12", "", "", "", "", "11", ""};
    for (std::size_t line = 0; line < margin.size(); ++line)
        EXPECT_EQ(listing.sourceLineAt(line), margin[line]) << line;

    const std::vector<ExceptionRange>& ranges = listing.exceptionRanges();
    // The ranges come in exception-table order: ranges[1] is the [24,30) entry with catch type
    // any.
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].catchType, "c/Failure");
    EXPECT_EQ(ranges[1].catchType, "any");
    // [0,24) is instructions 0 and 1, [24,30) instruction 2, [1,30) 1 and 2.
    EXPECT_EQ(ranges[0].firstInstruction, 0u);
    // endInstruction is exclusive: [0,24) stops before instruction 2, which starts at offset 24.
    EXPECT_EQ(ranges[0].endInstruction, 2u);
    EXPECT_EQ(ranges[2].firstInstruction, 1u);
    EXPECT_EQ(ranges[2].endInstruction, 3u);
    // The handler pc 30 is the start of instruction 3, the return.
    EXPECT_EQ(ranges[0].handlerInstruction, std::optional<std::size_t>(3));
    // Ranges that share an instruction stand in different lanes; the others share.
    EXPECT_EQ(ranges[0].lane, 0);
    // ranges[1] covers only instruction 2, which ranges[0] does not reach, so it shares lane 0
    // even though it overlaps ranges[2].
    EXPECT_EQ(ranges[1].lane, 0);
    EXPECT_EQ(ranges[2].lane, 1);
    EXPECT_EQ(listing.laneCount(), 2);

    EXPECT_EQ(listing.exceptionToolTipAt(0), "In 0 to 24: catch c/Failure at 30");
    EXPECT_EQ(listing.exceptionToolTipAt(7),
              "Handler at 30: catches c/Failure thrown in 0 to 24\n"
              "Handler at 30: catches any thrown in 24 to 30\n"
              "Handler at 30: catches any thrown in 1 to 30");
}

TEST_F(CodeTabsLogic, MalformedCodeListsUpToTheFaultAndItsLine)
{
    // Method 2's code holds a byte at offset 1 that is no opcode.
    const CodeListing listing(codeOf(2), *m_pool);
    EXPECT_TRUE(listing.faulted());
    // Listing stops at the fault: the instruction before it is listed, and the error takes the
    // next line.
    EXPECT_EQ(listing.lines(), (std::vector<std::string>{"   0: iload_1", "error: offset 1: unknown opcode 0xcb"}));
    // The error line belongs to no instruction and offset 1 maps to none, so neither margin text
    // nor a tip is shown for it.
    EXPECT_EQ(listing.instructionOfLine(1), std::nullopt);
    EXPECT_EQ(listing.instructionAtCodeOffset(1), std::nullopt);
    EXPECT_EQ(listing.sourceLineAt(1), "");
    EXPECT_EQ(listing.exceptionToolTipAt(1), "");
}

TEST_F(CodeTabsLogic, ATreeItemLiesInItsMethodAndAttribute)
{
    const RefAST run = m_methods[0];
    const RefAST runCode = codeOf(0);
    // Searches only the Code attribute's own attributes and runs at once, giving nullAST when no
    // StackMapTable is there; the assert below then stops the test.
    const RefAST stackMap = [&] {
        for (const AttributeNode& attribute : attributesUnder(childOfType(runCode, T::DEBUG_ATTRIBUTES)))
            if (attribute.unknownName == "StackMapTable")
                return attribute.kind;
        return nullAST;
    }();
    ASSERT_TRUE(stackMap);
    const RefAST nestMembers = classAttribute("NestMembers");
    // Each case picks an item with a predicate over nodes and gives the method, Code attribute and
    // attribute it must lie in; nullAST means none. Inside the Code attribute, the Code attribute
    // itself is the attribute unless a raw attribute nested in it holds the item.
    const struct Case {
        const char* name;
        std::function<bool(const RefAST&)> item;
        RefAST method, code, attribute;
    } cases[] = {
        {"the method's name", [&](const RefAST& n) { return n == childAt(run, 1); }, run, runCode, nullAST},
        {"the method itself", [&](const RefAST& n) { return n == run; }, run, runCode, nullAST},
        {"its code bytes", [&](const RefAST& n) { return n == childOfType(runCode, T::CODE_BYTES); }, run, runCode,
         runCode},
        {"an exception entry's handler",
         [&](const RefAST& n) { return n->getType() == T::HANDLER_PC; }, run, runCode, runCode},
        {"a raw attribute in the code", [&](const RefAST& n) { return n == stackMap->getFirstChild(); }, run, runCode,
         stackMap},
        {"an abstract method", [&](const RefAST& n) { return n == m_methods[1]; }, m_methods[1], nullAST, nullAST},
        {"a class attribute's name", [&](const RefAST& n) { return n == nestMembers->getFirstChild(); }, nullAST,
         nullAST, nestMembers},
        {"a class attribute's length", [&](const RefAST& n) { return n->getFirstChild() == nestMembers; }, nullAST,
         nullAST, nestMembers},
        {"the version", [&](const RefAST& n) { return n->getType() == T::MAJOR; }, nullAST, nullAST, nullAST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item's path from the top. An empty path would mean the predicate matched nothing,
        // which the assert turns into a fatal failure.
        const std::vector<std::size_t> path = pathTo(m_parsed.tree, c.item);
        ASSERT_FALSE(path.empty());
        // In the length case the item is the node whose first child is nestMembers, that is its
        // parent, and the context still reports nestMembers.
        const ItemContext context = contextOf(path);
        EXPECT_EQ(context.method, c.method);
        EXPECT_EQ(context.code, c.code);
        EXPECT_EQ(context.attribute, c.attribute);
    }
    // The top item lies in nothing.
    const ItemContext top = contextOf({});
    // With an empty path the callback is never asked and all three fields stay null.
    EXPECT_FALSE(top.method || top.code || top.attribute);
}

TEST_F(CodeTabsLogic, APoolEntryIsNotWalkedInto)
{
    const std::vector<std::size_t> path =
        pathTo(m_parsed.tree, [](const RefAST& n) { return n->getType() == T::CONSTANT_UTF8; });
    // At least two levels, so locateItem could descend past the pool if it tried.
    ASSERT_GE(path.size(), 2u);
    std::size_t deepestAsked = 0;
    // deepestAsked starts at 0 because contextOf only raises it. Had locateItem asked for the
    // entry's index, it would be above 0.
    const ItemContext context = contextOf(path, &deepestAsked);
    EXPECT_FALSE(context.method || context.attribute);
    EXPECT_EQ(deepestAsked, 0u); // CONSTANT_POOL itself, never the index of its entry
}

TEST_F(CodeTabsLogic, DetailsDecodeRawAttributesAndSayWhyOthersHaveNone)
{
    // A class attribute found by name and decoded from its raw bytes, listing its one nest member.
    const AttributeDetails nest = attributeDetails(classAttribute("NestMembers"), *m_pool);
    EXPECT_TRUE(nest.decoded);
    EXPECT_EQ(nest.text, "NestMembers:\n  c/Code$Inner\n");

    // This NestHost is malformed: it still counts as decoded, and the decoder's error, at offset 2
    // of the attribute, appears in the text.
    const AttributeDetails broken = attributeDetails(classAttribute("NestHost"), *m_pool);
    EXPECT_TRUE(broken.decoded);
    EXPECT_NE(broken.text.find("error: offset 2: "), std::string::npos) << broken.text;

    // An attribute the decoder does not know is not decoded, and its name appears in the
    // explanation.
    const AttributeDetails quirk = attributeDetails(classAttribute("Quirk"), *m_pool);
    EXPECT_FALSE(quirk.decoded);
    EXPECT_NE(quirk.text.find("Quirk"), std::string::npos) << quirk.text;

    // Neither a null node nor a Code attribute is a raw attribute, so both get the explanation
    // instead of a decoding.
    for (const RefAST& notRaw : {nullAST, codeOf(0)}) {
        const AttributeDetails none = attributeDetails(notRaw, *m_pool);
        EXPECT_FALSE(none.decoded);
        EXPECT_NE(none.text.find("has no decoded form"), std::string::npos) << none.text;
    }
}

// The parts of a listing that lead somewhere, and those that only look so.
TEST(CodeListingLinks, OperandsThatLeadSomewhereAreLinksOverTheirOwnText)
{
    const ParseOutcome parsed = parseBytes(linkClass());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const ConstantPoolView pool(parsed.tree);
    const std::vector<RefAST> methods = childrenOfType(ClassNodes(parsed.tree).methods, T::METHOD_INFO);
    ASSERT_EQ(methods.size(), 3u);
    const CodeListing listing{MemberNodes(methods[0]).code, pool};
    ASSERT_FALSE(listing.faulted());
    ASSERT_EQ(listing.lines().size(), 13u);
    ASSERT_EQ(listing.lines()[4], "   9: lookupswitch  { // 2");

    using Kind = OperandLink::Kind;
    // The operand text as the listing prints it: "#" followed by the instruction's pool index.
    const auto operand = [&listing](std::size_t i) { return "#" + std::to_string(listing.instructions()[i].poolIndex); };
    const struct {
        std::size_t line;
        std::string text; // what the link covers
        Kind kind;
        std::size_t target; // Instruction: the instruction it leads to
    } expected[] = {
        {0, operand(0), Kind::PoolEntry, 0},
        {0, "String h\xc3\xa9llo", Kind::PoolEntry, 0},
        {1, operand(1), Kind::PoolEntry, 0},
        {1, "Method c/Links.helper:()V", Kind::PoolEntry, 0},
        {2, "8", Kind::Instruction, 3},  // goto 8
        {5, "37", Kind::Instruction, 6}, // case 1
        {6, "36", Kind::Instruction, 5}, // case 5
        {7, "36", Kind::Instruction, 5}, // default
    };
    // Not links: goto 3 (inside an instruction), ldc #99 (no entry), and
    // everything without an operand.
    ASSERT_EQ(listing.links().size(), std::size(expected));
    // Links come in line order. A pool operand gives two links on its line, the #index and the
    // comment text after it, both leading to the same entry.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const OperandLink& link = listing.links()[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.text);
        EXPECT_EQ(link.line, want.line);
        // begin and end are half-open columns of the line, so the cut text must equal exactly what
        // the link covers.
        EXPECT_EQ(listing.lines()[link.line].substr(link.begin, link.end - link.begin), want.text);
        EXPECT_EQ(link.kind, want.kind);
        if (want.kind == Kind::Instruction) {
            EXPECT_EQ(link.targetInstruction, want.target);
        }
        // Each link's instruction is the one that owns its line.
        EXPECT_EQ(listing.instructionOfLine(link.line), std::optional<std::size_t>(link.instruction));
    }
    // The comment link carries the operand's pool index too.
    EXPECT_EQ(listing.links()[1].poolIndex, listing.instructions()[0].poolIndex);

    // What Go to Declaration follows from each line: a case line its case;
    // the switch's head and closing brace its default; a line without a
    // link nothing.
    const struct {
        std::size_t line;
        std::optional<std::size_t> followedLine; // the line of the link followed
    } followed[] = {{0, 0}, {1, 1}, {3, std::nullopt}, {4, 7}, {5, 5}, {6, 6}, {7, 7}, {8, 7},
                    {10, std::nullopt}, {11, std::nullopt}, {13, std::nullopt}};
    for (const auto& c : followed) {
        const std::optional<OperandLink> link = listing.linkFollowedFrom(c.line);
        EXPECT_EQ(link ? std::optional<std::size_t>(link->line) : std::nullopt, c.followedLine) << c.line;
    }
    EXPECT_EQ(listing.linkFollowedFrom(0)->begin, listing.links()[0].begin); // the operand, not its comment

    // A branch to an offset past the fault of malformed code leads nowhere.
    const CodeListing broken{MemberNodes(methods[1]).code, pool};
    ASSERT_TRUE(broken.faulted());
    // Beyond the branch past the fault, the faulted listing offers no link at all.
    EXPECT_TRUE(broken.links().empty());
}

} // namespace
