// The widest lists a u2 count allows and the deepest nesting the grammar
// follows, parsed and released on a thread with a 1 MiB stack.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"
#include "SmallStack.hpp"
#include "TreeDump.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kStack = 1 << 20;

ParseOutcome parseOnSmallStack(const ByteVector& bytes)
{
    ParseOutcome outcome;
    runWithStack(kStack, [&] { outcome = parseBytes(bytes); });
    return outcome;
}

// Drops the last reference to the tree on the small stack too.
void releaseOnSmallStack(ParseOutcome& outcome)
{
    runWithStack(kStack, [&] { outcome = ParseOutcome(); });
}

TEST(WideAndDeepInput, FullConstantPool)
{
    ClassFileBuilder b;
    b.thisClass("C");
    while (b.utf8("x") < 0xFFFE) {
    }
    ParseOutcome r = parseOnSmallStack(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(childCount(r.tree->getNextSibling()->getNextSibling()), 0xFFFE);
    releaseOnSmallStack(r);
}

// The number of nodes in `node`, its descendants and its following siblings.
std::size_t treeSize(RefAST node)
{
    std::size_t size = 0;
    for (; node; node = node->getNextSibling())
        size += 1 + treeSize(node->getFirstChild());
    return size;
}

TEST(WideAndDeepInput, ParseCountsEveryNodeOfItsTree)
{
    ClassFileBuilder b;
    b.thisClass("C").superClass("java/lang/Object");
    Bytes frames = Bytes().u2(1).u2(0).u2(3).u1(1).u1(7).u2(1).u1(9).u2(1).u1(8).u2(0);
    b.addMethod(0x0001, "m", "()V",
                {b.attribute("Code", Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(1).raw(b.attribute("StackMap", frames)))});
    const ParseOutcome r = parseBytes(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.nodeCount, treeSize(r.tree));
}

TEST(WideAndDeepInput, WidestAnnotationArray)
{
    ClassFileBuilder b;
    b.thisClass("C");
    Bytes value = Bytes().u1('[').u2(0xFFFF);
    for (int i = 0; i < 0xFFFF; ++i)
        value.u1('I').u2(1);
    b.addAttribute(b.attribute("AnnotationDefault", value));
    ParseOutcome r = parseOnSmallStack(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    releaseOnSmallStack(r);
}

TEST(WideAndDeepInput, DeepestNestingWithinTheBounds)
{
    ClassFileBuilder b;
    b.thisClass("C");
    // 64 element values: 63 arrays, each inside an annotation's pair.
    Bytes value = Bytes().u1('I').u2(1);
    for (int i = 1; i < 64; ++i)
        value = (i % 2) ? Bytes().u1('[').u2(1).raw(value) : Bytes().u1('@').u2(1).u2(1).u2(1).raw(value);
    b.addAttribute(b.attribute("AnnotationDefault", value));
    // 16 Code attributes, each inside the one before.
    const std::uint16_t code = b.nameIndex("Code");
    Bytes info = Bytes().u2(1).u2(1).u4(0).u2(0).u2(0);
    for (int i = 1; i < 16; ++i)
        info = Bytes().u2(1).u2(1).u4(0).u2(0).u2(1).raw(attributeBytes(code, info));
    b.addMethod(0, "m", "()V", {attributeBytes(code, info)});

    ParseOutcome r = parseOnSmallStack(b.build());
    ASSERT_TRUE(r.ok()) << r.error;
    releaseOnSmallStack(r);
}

} // namespace
