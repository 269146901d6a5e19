// The class structure tree's projection, driven into the in-memory tree:
// labels, numbering of the constant pool, order, nesting and expansion.
#include "ClassFileBuilder.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassTreeProjection.hpp"
#include "InMemoryClassTree.hpp"
#include "ParseBytes.hpp"
#include "SmallStack.hpp"
#include "TreeBuilding.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using T = ClassFileTokenTypes;
using Row = InMemoryClassTree::Row;

class Projection : public ::testing::Test {
protected:
    void SetUp() override { installParserVocabulary(); }

    InMemoryClassTree m_tree;
};

// A pool of three entries; the class entry has a child of its own.
RefAST smallPool()
{
    // The pool node's value 4 is one more than its three entries, as the class-file
    // constant_pool_count is. The listing shows that value as given.
    return withChildren(shortNode(T::CONSTANT_POOL, 4),
                        {stringNode(T::CONSTANT_UTF8, "java/lang/Object"),
                         withChildren(shortNode(T::CONSTANT_CLASS, 1), {shortNode(T::NAME, 1)}),
                         intNode(T::CONSTANT_INTEGER, -7)});
}

TEST_F(Projection, NullRootEmptiesTheTreeEvenAfterAClass)
{
    ShowClass(m_tree, smallPool(), "a.A");
    ASSERT_GT(m_tree.itemCount(), 0u);

    // A null root clears everything, including the top item.
    ShowClass(m_tree, nullAST, "b.B");
    EXPECT_EQ(m_tree.itemCount(), 0u);
    EXPECT_EQ(m_tree.listing(), "");
}

TEST_F(Projection, NumbersOnlyTheDirectChildrenOfThePool)
{
    // NAME, the child of the class entry, gets no number. Only the pool's direct children are
    // numbered.
    ShowClass(m_tree, smallPool(), "p.Q");
    EXPECT_EQ(m_tree.listing(),
              "Byte Code of Class \"p.Q\"\n"
              "  CONSTANT_POOL:4\n"
              "    [000001]:CONSTANT_UTF8:java/lang/Object\n"
              "    [000002]:CONSTANT_CLASS:1\n"
              "      NAME:1\n"
              "    [000003]:CONSTANT_INTEGER:-7\n");
}

TEST_F(Projection, NumberingRestartsForEveryPoolAndFollowsTheTypeNameOnly)
{
    // A CONSTANT_POOL node anywhere numbers its own children, from 1 again;
    // a node of any other type numbers nothing, however it is nested.
    RefAST root = withChildren(stringNode(T::VERSION, "v"),
                               {withChildren(shortNode(T::CONSTANT_POOL, 2), {stringNode(T::CONSTANT_UTF8, "x")}),
                                withChildren(shortNode(T::FIELDS, 1), {stringNode(T::FIELD_INFO, "f")})});
    RefAST second = withChildren(shortNode(T::CONSTANT_POOL, 3),
                                 {stringNode(T::CONSTANT_UTF8, "y"), stringNode(T::CONSTANT_CONTINUED)});
    // The second pool starts again from [000001], and its CONSTANT_CONTINUED entry with empty text
    // is still numbered.
    root->setNextSibling(second);

    ShowClass(m_tree, root, "");
    EXPECT_EQ(m_tree.listing(),
              "Byte Code of Class \"\"\n"
              "  VERSION:v\n"
              "    CONSTANT_POOL:2\n"
              "      [000001]:CONSTANT_UTF8:x\n"
              "    FIELDS:1\n"
              "      FIELD_INFO:f\n"
              "  CONSTANT_POOL:3\n"
              "    [000001]:CONSTANT_UTF8:y\n"
              "    [000002]:CONSTANT_CONTINUED:\n");
}

TEST_F(Projection, SiblingsOfTheRootBecomeItemsUnderTheTopItemInOrder)
{
    RefAST root = shortNode(T::MAJOR, 49);
    root->setNextSibling(shortNode(T::MINOR, 3));
    root->getNextSibling()->setNextSibling(stringNode(T::ATTR_SYNTHETIC));

    // The top item sits at depth 0 and is expanded, while the root and its siblings hang below it
    // at depth 1 in chain order.
    ShowClass(m_tree, root, "java.lang.String");
    const std::vector<Row> expected = {
        {0, "Byte Code of Class \"java.lang.String\"", true},
        {1, "MAJOR:49", false},
        {1, "MINOR:3", false},
        {1, "ATTR_SYNTHETIC:", false}, // empty text: the label ends in the colon
    };
    EXPECT_EQ(m_tree.rows(), expected);
}

TEST_F(Projection, OnlyTheTopItemIsExpanded)
{
    ShowClass(m_tree, smallPool(), "p.Q");
    const std::vector<Row> rows = m_tree.rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front().expanded);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_FALSE(rows[i].expanded) << rows[i].label;
}

TEST_F(Projection, ASecondClassLeavesNothingOfTheFirst)
{
    ChildList pool(shortNode(T::CONSTANT_POOL, 501));
    for (int i = 0; i < 500; ++i)
        pool.append(stringNode(T::CONSTANT_UTF8, "first" + std::to_string(i)));
    // 502 items are the top item, the pool and its 500 entries.
    ShowClass(m_tree, pool.parent(), "first.Big");
    ASSERT_EQ(m_tree.itemCount(), 502u);

    // The second call must clear all 502 items from the first before it builds its own.
    ShowClass(m_tree, shortNode(T::MAJOR, 52), "second.Small");
    EXPECT_EQ(m_tree.listing(), "Byte Code of Class \"second.Small\"\n  MAJOR:52\n");
}

TEST_F(Projection, InsertNodeAloneUsesTheGivenNumberAndParent)
{
    const auto top = m_tree.insertItem(m_tree.rootHandle(), {"top"});
    // The given 42 numbers the pool node itself, and its children are numbered from 1. The six
    // rows are top, pool, three entries and NAME. A null node inserts nothing, whatever the
    // number.
    InsertNode(m_tree, 42, top, smallPool());
    InsertNode(m_tree, -1, top, nullAST); // nothing to insert
    const std::vector<Row> rows = m_tree.rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].label, "[000042]:CONSTANT_POOL:4");
    EXPECT_EQ(rows[1].depth, 1);
    EXPECT_EQ(rows[2].label, "[000001]:CONSTANT_UTF8:java/lang/Object");
}

TEST(InMemoryClassTree, RejectsHandlesItDidNotHandOut)
{
    InMemoryClassTree tree;
    const auto item = tree.insertItem(tree.rootHandle(), {"a"});
    // After deleteAllItems, both the earlier item handle and the root handle are refused with
    // std::out_of_range.
    tree.deleteAllItems();
    EXPECT_THROW(tree.insertItem(item, {"b"}), std::out_of_range);
    EXPECT_THROW(tree.expandItem(tree.rootHandle()), std::out_of_range);
}

// ---- A whole class -------------------------------------------------------------

ByteVector smallClass()
{
    ClassFileBuilder b;
    // Access flags 0x0021 are public and super, which the listing prints in decimal as 33.
    b.version(0, 49).accessFlags(0x0021).thisClass("p/Small").superClass("java/lang/Object");
    // A long takes two pool slots, so it occupies 5 and 6 and pushes the pool count to 14.
    b.longConstant(-2);
    b.addField(0x0002, "count", "I");
    const Bytes code = Bytes().u2(1).u2(1)           // max_stack, max_locals
                           .u4(1).u1(0xB1)             // code: return
                           .u2(0)                      // exception table
                           .u2(0);                     // attributes
    b.addMethod(0x0001, "run", "()V", {b.attribute("Code", code)});
    // The attribute's u2 is the pool index of "Small.java", which shows as ATTR_SOURCE_FILE:12.
    b.addAttribute(b.attribute("SourceFile", Bytes().u2(b.nameIndex("Small.java"))));
    return b.build();
}

TEST_F(Projection, WholeSmallClass)
{
    const ParseOutcome parsed = parseBytes(smallClass());
    ASSERT_TRUE(parsed.ok()) << parsed.error;

    ShowClass(m_tree, parsed.tree, "p.Small");
    // The long takes two pool slots, so the entries after it keep numbers
    // equal to their pool indexes (NAME:7 names [000007]).
    const char* const expected = R"(Byte Code of Class "p.Small"
  MAGIC_NUMBER:[Value Size:4]CAFEBABE
  VERSION:
    MINOR:0
    MAJOR:49
  CONSTANT_POOL:14
    [000001]:CONSTANT_UTF8:p/Small
    [000002]:CONSTANT_CLASS:1
    [000003]:CONSTANT_UTF8:java/lang/Object
    [000004]:CONSTANT_CLASS:3
    [000005]:CONSTANT_LONG:-2l
    [000006]:CONSTANT_CONTINUED:
    [000007]:CONSTANT_UTF8:count
    [000008]:CONSTANT_UTF8:I
    [000009]:CONSTANT_UTF8:Code
    [000010]:CONSTANT_UTF8:run
    [000011]:CONSTANT_UTF8:()V
    [000012]:CONSTANT_UTF8:Small.java
    [000013]:CONSTANT_UTF8:SourceFile
  THIS_CLASS:
    ACCESS_FLAGS:33
    CLASS_INFO:2
    EXTENDS:
      CLASS_INFO:4
    IMPLEMENTS:
  FIELDS:1
    FIELD_INFO:
      ACCESS_FLAGS:2
      NAME:7
      TYPE:8
      FIELD_ATTRIBUTES:0
  METHODS:1
    METHOD_INFO:
      ACCESS_FLAGS:1
      NAME:10
      SIGNATURE:11
      METHOD_ATTRIBUTES:1
        ATTRIBUTE_INFO_LENGTH:13
          ATTR_CODE:
            MAXSTACK:1
            MAXLOCALS:1
            CODE_BYTES:[Value Size:1]B1
            ATTR_EXCEPTIONS:0
            DEBUG_ATTRIBUTES:0
  ATTRIBUTES:1
    ATTRIBUTE_INFO_LENGTH:2
      ATTR_SOURCE_FILE:12
)";
    EXPECT_EQ(m_tree.listing(), expected);
    EXPECT_EQ(m_tree.rows().front().expanded, true);

    // The top item stands for the whole file; the others carry their node's bytes.
    const std::vector<Row> rows = m_tree.rows();
    const std::uint32_t size = static_cast<std::uint32_t>(smallClass().size());
    // The top row spans the whole file. MAJOR spans bytes 6 to 8, after 4 bytes of magic and 2 of
    // minor version. The SourceFile index is the last two bytes.
    EXPECT_EQ(rows[0].range, (ByteRange{0, size}));
    EXPECT_EQ(rows[1].range, (ByteRange{0, 4}));   // MAGIC_NUMBER
    EXPECT_EQ(rows[4].range, (ByteRange{6, 8}));   // MAJOR
    EXPECT_EQ(rows.back().range, (ByteRange{size - 2, size})); // ATTR_SOURCE_FILE
}

// ---- The widest pool on a small stack ------------------------------------------------

TEST_F(Projection, WidestPoolOnASmallStack)
{
    // Numbers are printed with six digits, so the last entry reads [065535].
    constexpr int kEntries = 65535;
    std::size_t itemCount = 0;
    std::string lastLabel;
    std::string lastChildLabel;
    // 1 MiB, as small as the stacks some platforms give their threads; the
    // sanitizers make every frame bigger still.
    runWithStack(1024 * 1024, [&] {
        ChildList pool(shortNode(T::CONSTANT_POOL, 0));
        for (int i = 1; i <= kEntries; ++i)
            pool.append(withChildren(shortNode(T::CONSTANT_CLASS, 1), {shortNode(T::NAME, 1)}));
        InMemoryClassTree tree;
        ShowClass(tree, pool.parent(), "wide.Pool");
        itemCount = tree.itemCount();
        const std::vector<Row> rows = tree.rows();
        lastLabel = rows[rows.size() - 2].label;
        lastChildLabel = rows.back().label;
    });
    // The count is the top item and the pool node, plus each entry and its NAME child.
    EXPECT_EQ(itemCount, 2u + 2u * kEntries);
    EXPECT_EQ(lastLabel, "[065535]:CONSTANT_CLASS:1");
    EXPECT_EQ(lastChildLabel, "NAME:1");
}

} // namespace
